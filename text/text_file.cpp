#include "text/text_file.h"

#include <algorithm>
#include <optional>

#include "text/charset.h"
#include "text/utf8.h"

namespace tolvaren {

namespace {

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  constexpr char32_t kReplacement = 0xFFFD;
  const auto unit_at = [&](size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (first << 8) | second : (second << 8) | first;
  };
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = unit_at(i);
    if (unit == 0) continue;  // a NUL is no character of the text
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, unit);  // a lone surrogate becomes U+FFFD
  }
  if (i < bytes.size()) append_utf8(out, kReplacement);
  return out;
}

// Whether `bytes` are UTF-16 without a byte-order mark, and in which order: the text of a list
// has ASCII in it (digits, codes), whose units carry a zero byte, always on the same side. Looks
// at the first 4 KiB: a quarter of its units with a zero byte on one side and hardly any on the
// other. UTF-8 or GBK text has no zero bytes but stray ones.
std::optional<bool> bare_utf16_is_big_endian(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4096);
  const size_t units = head.size() / 2;
  if (units == 0) return std::nullopt;
  size_t zero_first = 0;
  size_t zero_second = 0;
  for (size_t i = 0; i + 1 < head.size(); i += 2) {
    zero_first += head[i] == '\0';
    zero_second += head[i + 1] == '\0';
  }
  const size_t needed = std::max<size_t>(units / 4, 1);
  if (zero_second >= needed && zero_first * 8 <= zero_second) return false;
  if (zero_first >= needed && zero_second * 8 <= zero_first) return true;
  return std::nullopt;
}

}  // namespace

std::string text_file_to_utf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  else if (bytes.starts_with("\xFF\xFE")) return utf16_to_utf8(bytes.substr(2), false);
  else if (bytes.starts_with("\xFE\xFF")) return utf16_to_utf8(bytes.substr(2), true);
  else if (const std::optional<bool> big_endian = bare_utf16_is_big_endian(bytes)) {
    return utf16_to_utf8(bytes, *big_endian);
  }
  std::string text;
  if (bytes.find('\0') != std::string_view::npos) {
    text.reserve(bytes.size());
    for (const char c : bytes) {
      if (c != '\0') text += c;
    }
    bytes = text;
  }
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return gbk_to_utf8(bytes);
}

}  // namespace tolvaren
