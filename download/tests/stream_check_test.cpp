/*
 * Checks StreamCheck, a 64-bit value built by update() calls and read with value(). Its value must
 * not depend on where the stream is cut, and it must change with any flipped byte, a run of zeros
 * over the data, or a different length.
 */
#include "download/stream_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

// Feeds the bytes in slices of `piece`, the last one shorter when the size does not divide evenly;
// a piece of the whole size feeds them once.
uint64_t check_in_pieces(const std::string& bytes, size_t piece) {
  StreamCheck check;
  for (size_t at = 0; at < bytes.size(); at += piece) check.update(std::string_view(bytes).substr(at, piece));
  return check.value();
}

TEST(StreamCheck, IsTheSameHoweverTheStreamIsCut) {
  const std::string bytes = testing::file_content(100003);
  const uint64_t whole = check_in_pieces(bytes, bytes.size());
  // Every size but 1 leaves a shorter last piece of the 100003 bytes; for example, 32 leaves 3.
  for (const size_t piece : {1u, 3u, 7u, 8u, 9u, 31u, 32u, 33u, 4096u, 65537u}) {
    EXPECT_EQ(check_in_pieces(bytes, piece), whole) << piece;
  }
}

TEST(StreamCheck, ChangesWithAnyChangedByteAndWithTheLength) {
  const std::string bytes = testing::file_content(4099);
  const uint64_t original = check_in_pieces(bytes, 1000);
  // Positions 7 and 8 lie on either side of an 8-byte boundary, and 4098 is the last byte.
  for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{2048}, size_t{4095}, size_t{4098}}) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_NE(check_in_pieces(changed, 1000), original) << at;
  }
  // A hole of zeros where bytes were, and zeros added or taken away at the end.
  std::string hole = bytes;
  // The length stays 4099, so only the zeroed content can change the value.
  hole.replace(100, 3000, 3000, '\0');
  EXPECT_NE(check_in_pieces(hole, 1000), original);
  EXPECT_NE(check_in_pieces(bytes + '\0', 1000), original);
  // Eight zero bytes must differ from nothing fed at all, so zeros still count toward the value.
  EXPECT_NE(check_in_pieces(std::string(8, '\0'), 8), StreamCheck().value());
  EXPECT_NE(check_in_pieces(std::string(8, '\0'), 8), check_in_pieces(std::string(16, '\0'), 8));
}

}  // namespace
}  // namespace tolvaren
