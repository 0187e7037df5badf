// Decoding the subject through the GBK tables, or through the converter alone when they are
// missing.
#include "regex/utf16_subject.h"

#include <unicode/ucnv.h>

#include <cstring>
#include <optional>
#include <utility>

#include "text/charset_table.h"
#include "text/icu_converter.h"
#include "text/text.h"

namespace tolvaren {

Utf16Subject Utf16Subject::decode(std::string_view gbk) {
  Utf16Subject subject;
  // A GBK byte yields at most one UTF-16 unit (a double-byte character one, an invalid byte at
  // most one substitute), so gbk.size() units suffice on the table path, and the converter's
  // first buffer is normally its last.
  if (gbk_table::tables() != nullptr) {
    subject.block_ = HugeBlock((gbk.size() + 1) * sizeof(char16_t));
    auto* units = static_cast<char16_t*>(subject.block_.data());
    if (const std::optional<size_t> written = gbk_table::decode(gbk, units)) {
      subject.size_ = *written;
      subject.known_valid_ = true;
      return subject;
    }
  }
  icu::Converter converter = icu::open_gbk();
  if (!converter) return Utf16Subject();
  size_t capacity = gbk.size() + 16;
  subject.block_ = HugeBlock(capacity * sizeof(char16_t));
  const char* source = gbk.data();
  const char* const source_end = gbk.data() + gbk.size();
  size_t written = 0;
  for (;;) {
    auto* base = static_cast<UChar*>(subject.block_.data());
    UChar* target = base + written;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, base + capacity, &source, source_end, nullptr, true,
                   &status);
    written = static_cast<size_t>(target - base);
    if (status != U_BUFFER_OVERFLOW_ERROR) {
      if (U_FAILURE(status)) return Utf16Subject();
      subject.size_ = written;
      return subject;
    }
    capacity += static_cast<size_t>(source_end - source) + 64;
    HugeBlock grown(capacity * sizeof(char16_t));
    std::memcpy(grown.data(), subject.block_.data(), written * sizeof(char16_t));
    subject.block_ = std::move(grown);
  }
}

}  // namespace tolvaren
