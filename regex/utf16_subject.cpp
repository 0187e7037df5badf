// Decoding the subject into an uninitialised buffer backed by huge pages where the kernel allows.
#include "regex/utf16_subject.h"

#include <sys/mman.h>
#include <unicode/ucnv.h>

#include <cstdint>

#include "text/icu_converter.h"
#include "text/text.h"

namespace tolvaren {

namespace {

constexpr size_t kHugePageThreshold = size_t{8} << 20;

char16_t* allocate_units(size_t count) {
  const size_t bytes = count * sizeof(char16_t);
  auto* units = static_cast<char16_t*>(std::malloc(bytes));
  if (units == nullptr) fatal_error("out of memory while preparing a regular-expression subject");
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugePageThreshold) {
    // The block is still untouched, so the hint applies before the first fault.
    constexpr uintptr_t kPage = 4096;
    const auto first = reinterpret_cast<uintptr_t>(units);
    const uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (first + bytes) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#endif
  return units;
}

}  // namespace

Utf16Subject Utf16Subject::decode(std::string_view gbk) {
  Utf16Subject subject;
  icu::Converter converter = icu::open_gbk();
  if (!converter) return subject;
  // A GBK byte yields at most one UTF-16 unit (a double-byte character one, an invalid byte at
  // most one substitute), so the first buffer is normally the last.
  size_t capacity = gbk.size() + 16;
  subject.units_.reset(allocate_units(capacity));
  const char* source = gbk.data();
  const char* const source_end = gbk.data() + gbk.size();
  size_t written = 0;
  for (;;) {
    auto* base = reinterpret_cast<UChar*>(subject.units_.get());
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
    auto* grown = static_cast<char16_t*>(
        std::realloc(subject.units_.get(), capacity * sizeof(char16_t)));
    if (grown == nullptr) fatal_error("out of memory while preparing a regular-expression subject");
    subject.units_.release();
    subject.units_.reset(grown);
  }
}

}  // namespace tolvaren
