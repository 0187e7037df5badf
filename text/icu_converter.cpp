// Opening ICU converters by the program's names, the "?" callback of the GBK encoder, and the
// append loops that drive a converter into a growing buffer.
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/ascii_case.h"
#include "text/huge_pages.h"
#include "text/icu_converter.h"

namespace tolvaren::icu {

namespace {

// open_gbk opens this name, and is_gbk compares a converter's reported name against it.
constexpr const char* kGbkConverterName = "windows-936-2000";

// Windows treats these as code page 936 too, while ICU's own "gb2312" is EUC-CN, which lacks
// every GBK extension character.
constexpr std::string_view kCodePage936Names[] = {"gb2312", "csgb2312", "euc-cn", "x-euc-cn",
                                                  "chinese", "gb_2312-80"};

// One "?" per UTF-16 unit that GBK cannot hold. ICU's stock substitution would drop
// default-ignorable characters silently, and a supplementary character takes two units.
void write_question_marks(const void* /*context*/, UConverterFromUnicodeArgs* args,
                          const UChar* /*code_units*/, int32_t length, UChar32 /*code_point*/,
                          UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls this callback to reset, close or clone; for those reasons it writes nothing and
  // leaves the status alone.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static constexpr char kMarks[] = "????????";
  constexpr int32_t kMarksLength = sizeof(kMarks) - 1;
  *status = U_ZERO_ERROR;
  while (length > 0 && U_SUCCESS(*status)) {
    const int32_t n = std::min(length, kMarksLength);
    ucnv_cbFromUWriteBytes(args, kMarks, n, 0, status);
    length -= n;
  }
}

}  // namespace

Converter open_gbk() {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(kGbkConverterName, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setFromUCallBack(converter.get(), write_question_marks, nullptr, nullptr, nullptr,
                        &status);
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

Converter open_by_name(const char* name) {
  for (std::string_view alias : kCodePage936Names) {
    // These aliases are caught before ICU sees them, because ICU would open its EUC-CN converter
    // for them.
    if (equals_ignoring_case(name, alias)) return open_gbk();
  }
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  // Another ICU alias that resolves to the GBK converter is reopened through open_gbk, so it gets
  // the "?" callback too.
  if (is_gbk(converter.get())) return open_gbk();
  // Anything a non-GBK target cannot hold becomes "?" in that target's own encoding.
  static constexpr UChar kQuestionMark[] = {u'?'};
  ucnv_setSubstString(converter.get(), kQuestionMark, 1, &status);
  return converter;
}

bool is_gbk(const UConverter* converter) {
  UErrorCode status = U_ZERO_ERROR;
  const char* name = ucnv_getName(converter, &status);
  return U_SUCCESS(status) && name != nullptr && std::strcmp(name, kGbkConverterName) == 0;
}

bool encode_append(UConverter* encoder, std::u16string_view units, bool flush, std::string& out) {
  const UChar* source = units.data();
  const UChar* const source_end = units.data() + units.size();
  size_t written = out.size();
  // Starts with 1.5 bytes per unit plus 16, kept after what `out` already held: 100 units add 166
  // bytes of room.
  out.resize(written + units.size() + units.size() / 2 + 16);
  for (;;) {
    char* target = out.data() + written;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(encoder, &target, out.data() + out.size(), &source, source_end, nullptr,
                     flush, &status);
    // The written count is kept as an offset, because the resize below may move the buffer.
    written = static_cast<size_t>(target - out.data());
    // Only overflow loops; success or any other error trims `out` to the bytes written and
    // returns.
    if (status != U_BUFFER_OVERFLOW_ERROR) {
      out.resize(written);
      return U_SUCCESS(status);
    }
    // ICU has advanced `source` past what it consumed, so the next pass resumes there with two
    // bytes per unread unit plus 64 more.
    out.resize(out.size() + (source_end - source) * 2 + 64);
  }
}

bool decode_append(UConverter* decoder, std::string_view bytes, bool flush, std::u16string& out) {
  const char* source = bytes.data();
  const char* const source_end = bytes.data() + bytes.size();
  size_t written = out.size();
  // Starts with one unit per byte plus 16.
  out.resize(written + bytes.size() + 16);
  for (;;) {
    UChar* target = out.data() + written;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(decoder, &target, out.data() + out.size(), &source, source_end, nullptr, flush,
                   &status);
    written = static_cast<size_t>(target - out.data());
    if (status != U_BUFFER_OVERFLOW_ERROR) {
      out.resize(written);
      return U_SUCCESS(status);
    }
    out.resize(out.size() + (source_end - source) + 64);
  }
}

std::string transcode(UConverter* encoder, UConverter* decoder, std::string_view bytes,
                      size_t size_hint) {
  // The string already has size_hint + 16 bytes, so the conversion writes straight into it.
  std::string out = buffer_on_huge_pages(size_hint + 16);
  // The pivot and its two cursors outlive an overflow, so units already decoded but not yet
  // encoded are kept for the next pass.
  UChar pivot[4096];
  UChar* pivot_source = pivot;
  UChar* pivot_target = pivot;
  const char* source = bytes.data();
  const char* const source_end = bytes.data() + bytes.size();
  size_t written = 0;
  // Only the first call resets both converters and the pivot; resetting on a retry would lose
  // their state.
  bool reset = true;
  for (;;) {
    char* target = out.data() + written;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(encoder, decoder, &target, out.data() + out.size(), &source, source_end, pivot,
                   &pivot_source, &pivot_target, pivot + std::size(pivot), reset, true, &status);
    written = static_cast<size_t>(target - out.data());
    reset = false;
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // Grows by half plus 64: 1000 bytes become 1564.
      out.resize(out.size() + out.size() / 2 + 64);
      continue;
    }
    // Any other failure discards the partial output.
    if (U_FAILURE(status)) return std::string();
    out.resize(written);
    return out;
  }
}

}  // namespace tolvaren::icu
