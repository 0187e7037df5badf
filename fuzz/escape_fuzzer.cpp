// url_escape round trip: an ECMAScript unescape() written here turns the escaped text back into
// exactly the UTF-16 code units of the input (the apostrophe as U+2019), whatever the options;
// the escaped text is plain ASCII from the escape() alphabet.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "reference_walk.h"
#include "text/charset.h"
#include "text/escape.h"

using namespace tolvaren;
namespace ref = tolvaren::reference;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool hex_run(const std::string& s, size_t at, size_t n) {
  if (s.size() - at < n) return false;
  for (size_t k = 0; k < n; ++k) {
    if (hex_value(s[at + k]) < 0) return false;
  }
  return true;
}

// ECMAScript unescape(): "%uXXXX" and "%XX" become the code unit; everything else stays.
std::u16string unescape(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == 'u' && hex_run(s, i + 2, 4)) {
      char16_t unit = 0;
      for (size_t k = 0; k < 4; ++k) unit = static_cast<char16_t>(unit * 16 + hex_value(s[i + 2 + k]));
      out += unit;
      i += 6;
    } else if (s[i] == '%' && hex_run(s, i + 1, 2)) {
      out += static_cast<char16_t>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 3;
    } else {
      out += static_cast<char16_t>(static_cast<unsigned char>(s[i]));
      ++i;
    }
  }
  return out;
}

bool in_escaped_alphabet(char c, bool keep_brackets, bool keep_separators) {
  const std::string plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*_+-./%u";
  if (plain.find(c) != std::string::npos) return true;
  if (keep_brackets && std::string("{}[]()").find(c) != std::string::npos) return true;
  return keep_separators && std::string(":,\"").find(c) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool keep_brackets = in.ConsumeBool();
  const bool keep_separators = in.ConsumeBool();
  const std::string prefix = ref::as_text(in.ConsumeRandomLengthString(4));
  const std::string s = ref::as_text(in.ConsumeRemainingBytesAsString());

  const Text escaped = url_escape(Text(s), keep_brackets, keep_separators);
  for (const char c : escaped.bytes()) {
    FUZZ_CHECK(in_escaped_alphabet(c, keep_brackets, keep_separators));
  }
  const std::string apostrophe_protected = ref::replace(s, "'", "\xA1\xAF", 1, -1, true);
  FUZZ_CHECK(unescape(escaped.bytes()) == gbk_to_utf16(apostrophe_protected));

  // Any prefix: never fails, and a blank or "%u" prefix changes nothing.
  const Text prefixed = url_escape(Text(s), keep_brackets, keep_separators, Text(prefix));
  if (prefix.empty() || prefix == "%u" || ref::trim(prefix).empty()) FUZZ_CHECK(prefixed == escaped);
  return 0;
}
