// convert_charset on arbitrary bytes. The page conversion (UTF-8 to GBK) takes a one-pass path;
// the same bytes sent through UTF-16LE take the chunked path twice, and both must give the same
// GBK. Other charset names, unknown ones and skips must never fail loudly. The exact GBK steps:
// text made of ASCII and mapped double-byte characters survives GBK -> UTF-16 -> GBK unchanged,
// and the UTF-8 and UTF-16 routes agree.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "fuzz_check.h"
#include "text/charset.h"

using namespace tolvaren;

namespace {

constexpr const char* kNames[] = {"utf-8", "GBK", "gb2312", "UTF-16LE", "utf-16", "big5",
                                  "iso-8859-1", "windows-1252", "no-such-charset", ""};

// UTF-16 without surrogates (all that GBK decodes to) as UTF-8.
std::string utf8_of(const std::u16string& units) {
  std::string out;
  for (const char16_t u : units) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The characters of `bytes` that GBK maps: ASCII but NUL, and double-byte characters that
// decode to one code unit other than U+FFFD.
std::string mapped_gbk(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0) continue;
    if (byte < 0x80) {
      out += bytes[i];
    } else if (i + 1 < bytes.size()) {
      const std::string pair = bytes.substr(i, 2);
      const std::u16string unit = gbk_to_utf16(pair);
      if (unit.size() == 1 && unit[0] != u'\uFFFD' && unit[0] >= 0x80) out += pair;
      ++i;
    }
  }
  return out;
}

void check_exact_gbk(const std::string& bytes) {
  const std::string gbk = mapped_gbk(bytes);
  const std::u16string units = gbk_to_utf16(gbk);
  FUZZ_CHECK(utf16_to_gbk(units).bytes() == gbk);
  FUZZ_CHECK(gbk_to_utf8(gbk) == utf8_of(units));
  FUZZ_CHECK(utf8_to_gbk(utf8_of(units)).bytes() == gbk);
  // Any bytes: one trip through UTF-16 reaches text that then stays as it is.
  const Text once = utf16_to_gbk(gbk_to_utf16(bytes));
  FUZZ_CHECK(utf16_to_gbk(gbk_to_utf16(once.bytes())) == once);
}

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
  check_exact_gbk(page.data());
  return 0;
}
