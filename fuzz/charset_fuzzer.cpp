// convert_charset on arbitrary bytes. The page conversion (UTF-8 to GBK) takes a one-pass path;
// the same bytes sent through UTF-16LE take the chunked path twice, and both must give the same
// GBK. Other charset names, unknown ones and skips must never fail loudly.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "text/charset.h"

using namespace tolvaren;

namespace {

constexpr const char* kNames[] = {"utf-8", "GBK", "gb2312", "UTF-16LE", "utf-16", "big5",
                                  "iso-8859-1", "windows-1252", "no-such-charset", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const char* source = in.PickValueInArray(kNames);
  const char* target = in.PickValueInArray(kNames);
  const int32_t skip = in.ConsumeIntegralInRange<int32_t>(-2, 8);
  const Bytes page(in.ConsumeRemainingBytesAsString());

  const Bytes direct = convert_charset(page, "utf-8", "GBK");
  const Bytes utf16 = convert_charset(page, "utf-8", "UTF-16LE");
  const Bytes round = convert_charset(utf16, "UTF-16LE", "GBK");
  FUZZ_CHECK(direct == round);
  FUZZ_CHECK(direct.data().find('\0') == std::string::npos);

  const Bytes skipped = convert_charset(page, "utf-8", "GBK", skip);
  FUZZ_CHECK(skipped.data() == direct.data().substr(std::min<size_t>(skip < 0 ? 0 : skip, direct.data().size())));

  (void)convert_charset(page, source, target, skip);
  return 0;
}
