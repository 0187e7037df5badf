// A cheap check of a byte stream, for learning that a file holds the bytes written into it: the
// writer checks what it appends, a reader what it reads back, and the two must agree. Any one
// changed 8-byte word changes the result; it is no digest (a deliberate forgery can match), only
// fast enough to run on the writer's thread beside a download.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvaren {

class StreamCheck {
 public:
  // Adds `bytes`; the result depends only on the whole stream, not on how it is cut.
  void update(std::string_view bytes);
  // The check of every byte added so far (the object stays usable).
  uint64_t value() const;

 private:
  void add_word(uint64_t word);

  // Four lanes (words 0, 4, 8, ... in the first) so that the multiplications do not wait on
  // each other.
  std::array<uint64_t, 4> lanes_{1, 2, 3, 4};
  uint64_t words_ = 0;
  std::array<unsigned char, 8> pending_{};  // the start of a word not yet complete
  size_t pending_bytes_ = 0;
};

}  // namespace tolvaren
