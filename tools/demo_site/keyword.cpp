/*
 * Reads a raw query value out of a request target and decodes escape()-style keywords into UTF-8.
 * query_value finds the first matching parameter without decoding it. decode_keyword walks the
 * text and, at each "%", asks escaped_unit for a %uXXXX or %XX unit. It joins surrogate pairs and
 * writes each code point with append_utf8.
 */
#include "tools/demo_site/keyword.h"

#include <optional>

namespace tolvaren::demo {

// Only "&" separates parameters, and the name must be followed directly by "=". With the name
// "Keyword", "Keywords=1" does not match and "Keyword=&x=1" gives an empty value.
std::string query_value(std::string_view target, std::string_view name) {
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The size check keeps pair[name.size()] in range.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

namespace {

// Any digit count is accepted. Callers always pass 4 or 2 digits, so the value stays at most
// 0xFFFF and cannot overflow.
std::optional<unsigned> hex_value(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// Standard UTF-8 of 1 to 4 bytes. For example, U+56FD becomes E5 9B BD: 0xE0|0x5, then 0x80|0x1B,
// then 0x80|0x3D.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_high_surrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code unit escaped at `pos` ("%uXXXX" or "%XX") and the escape's length.
std::optional<std::pair<unsigned, size_t>> escaped_unit(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '%') return std::nullopt;
  // The %u form is tried first. "%u12" at the end of the text is too short for it, and "u1" is not
  // hex, so the "%" is copied as it stands.
  if (pos + 6 <= text.size() && (text[pos + 1] == 'u' || text[pos + 1] == 'U')) {
    if (auto v = hex_value(text.substr(pos + 2, 4))) return std::make_pair(*v, size_t{6});
  }
  if (pos + 3 <= text.size()) {
    if (auto v = hex_value(text.substr(pos + 1, 2))) return std::make_pair(*v, size_t{3});
  }
  return std::nullopt;
}

}  // namespace

std::string decode_keyword(std::string_view escaped) {
  std::string out;
  size_t pos = 0;
  while (pos < escaped.size()) {
    const auto unit = escaped_unit(escaped, pos);
    if (!unit) {
      out += escaped[pos++];
      continue;
    }
    pos += unit->second;
    unsigned code = unit->first;
    if (is_high_surrogate(code)) {
      const auto low = escaped_unit(escaped, pos);
      if (low && is_low_surrogate(low->first)) {
        pos += low->second;
        // For example, D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((code - 0xD800) << 10) + (low->first - 0xDC00));
        continue;
      }
      // Whatever follows an unpaired high surrogate is not consumed here; the next pass of the
      // loop decodes it.
      code = 0xFFFD;
    } else if (is_low_surrogate(code)) {
      code = 0xFFFD;
    }
    append_utf8(out, code);
  }
  return out;
}

}  // namespace tolvaren::demo
