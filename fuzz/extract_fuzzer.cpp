// The extraction helpers of text/extract.h against a reference built on the reference walk:
// the markers (with "#引号" standing for a double quote), the start position and case folding.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "reference_walk.h"
#include "text/extract.h"

using namespace tolvaren;
namespace ref = tolvaren::reference;

namespace {

const std::string kQuotePlaceholder = "\x23\xD2\xFD\xBA\xC5";  // "#引号" in GBK

std::string ref_between(const std::string& s, std::string left, std::string right, int32_t start,
                        bool case_sensitive) {
  left = ref::replace(left, kQuotePlaceholder, "\"", 1, -1, true);
  right = ref::replace(right, kQuotePlaceholder, "\"", 1, -1, true);
  const int32_t l = ref::find(s, left, start, !case_sensitive);
  if (l < 0) return "";
  const int32_t after = l + static_cast<int32_t>(left.size());
  const int32_t r = ref::find(s, right, after, !case_sensitive);
  // An empty right marker is found at position 1, before the left one: nothing between.
  if (r < after) return "";
  return s.substr(static_cast<size_t>(after - 1), static_cast<size_t>(r - after));
}

std::string ref_header_value(const std::string& line) {
  const int32_t colon = ref::find(line, ":", 1, false);
  if (colon < 0) return "";
  return ref::trim(line.substr(static_cast<size_t>(colon)));
}

std::string ref_before(const std::string& s, const std::string& marker, int32_t start, bool fold) {
  const int32_t found = ref::find(s, marker, start < 1 ? 1 : start, fold);
  return found < 0 ? "" : s.substr(0, static_cast<size_t>(found - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool case_sensitive = in.ConsumeBool();
  const int32_t start = in.ConsumeIntegralInRange<int32_t>(-2, 300);
  std::string left = ref::as_text(in.ConsumeRandomLengthString(8));
  std::string right = ref::as_text(in.ConsumeRandomLengthString(8));
  // Bring the quote placeholder into play often; random bytes rarely spell it.
  if (in.ConsumeBool()) left += kQuotePlaceholder;
  if (in.ConsumeBool()) right.insert(0, kQuotePlaceholder);
  const std::string s = ref::as_text(in.ConsumeRemainingBytesAsString());
  const Text text(s);

  const Text between = text_between(text, Text(left), Text(right), start, case_sensitive);
  FUZZ_CHECK(between.bytes() == ref_between(s, left, right, start, case_sensitive));
  FUZZ_CHECK(header_value(text).bytes() == ref_header_value(s));
  FUZZ_CHECK(text_before(text, Text(left), start, !case_sensitive).bytes() ==
             ref_before(s, left, start, !case_sensitive));
  return 0;
}
