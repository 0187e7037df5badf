// The subject as the engine sees it: the GBK text decoded to UTF-16 by the program's GBK
// converter (the one behind gbk_to_utf16), in a buffer that is neither zero-filled nor faulted
// in page by page: for a page of tens of MiB those two cost more than the decoding itself.
#pragma once

#include <cstdlib>
#include <memory>
#include <string_view>

namespace tolvaren {

class Utf16Subject {
 public:
  Utf16Subject() = default;
  // `gbk` decoded to UTF-16 exactly as gbk_to_utf16 decodes it; empty when the converter is
  // missing. A GBK character never yields a surrogate, so the result is always valid UTF-16.
  static Utf16Subject decode(std::string_view gbk);

  std::u16string_view view() const { return {units_.get(), size_}; }
  size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(char16_t* p) const { std::free(p); }
  };
  std::unique_ptr<char16_t[], Free> units_;
  size_t size_ = 0;
};

}  // namespace tolvaren
