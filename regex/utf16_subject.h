// The subject as the engine sees it: the GBK text decoded to UTF-16 as the program's GBK
// converter decodes it (the decoding behind gbk_to_utf16), in a buffer that is neither
// zero-filled nor faulted in page by page: for a page of tens of MiB those two cost more than the
// decoding itself.
#pragma once

#include <cstddef>
#include <string_view>

#include "regex/huge_block.h"

namespace tolvaren {

class Utf16Subject {
 public:
  Utf16Subject() = default;
  // `gbk` decoded to UTF-16 exactly as gbk_to_utf16 decodes it; empty when the converter is
  // missing. A GBK character never yields a surrogate, so the result is always valid UTF-16.
  static Utf16Subject decode(std::string_view gbk);

  std::u16string_view view() const {
    return {static_cast<const char16_t*>(block_.data()), size_};
  }
  size_t size() const { return size_; }
  // True when the decoding itself made sure the units are valid UTF-16 (the table path does),
  // so that the engine need not check them again.
  bool known_valid() const { return known_valid_; }

 private:
  HugeBlock block_;
  size_t size_ = 0;
  bool known_valid_ = false;
};

}  // namespace tolvaren
