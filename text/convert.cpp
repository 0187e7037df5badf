// Conversions between Text, Bytes, integers and single bytes.
#include <cstdint>
#include <string>

#include "text/char_search.h"
#include "text/text.h"

namespace tolvaren {

namespace {

// The ASCII byte a full-width double-byte character stands for, or 0 when it has none.
char ascii_counterpart(unsigned char lead, unsigned char trail) {
  // Only these few double-byte pairs map to ASCII. Any other pair gives 0, and the caller then
  // copies it unchanged.
  if (lead == 0xA1) {
    if (trail == 0xA1) return ' ';
    if (trail == 0xAB) return '~';
    if (trail == 0xEE || trail == 0xEF) return '*';
  }
  // Row 0xA3 maps by a fixed offset, so the result always falls in 0x21..0x7E: 0xA3 0xB5 gives
  // 0x35, the digit '5'.
  if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) return static_cast<char>(trail - 0x80);
  return 0;
}

std::string normalise_full_width(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // A lead byte in the last position has no trail byte, so it is copied as a single byte.
    if (char_search::is_lead_byte(text[i]) && i + 1 < text.size()) {
      const char ascii = ascii_counterpart(static_cast<unsigned char>(text[i]),
                                           static_cast<unsigned char>(text[i + 1]));
      if (ascii != 0) {
        out.push_back(ascii);
      } else {
        out.append(text, i, 2);
      }
      // Both branches step over two bytes, so the scan stays aligned on character boundaries.
      i += 2;
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace

int32_t to_integer(const Text& text) {
  const std::string s = normalise_full_width(text.view());
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // Unsigned arithmetic gives the 32-bit wrap-around without undefined behaviour.
  uint32_t value = 0;
  // Digits stop at the first non-digit, and a text with no digits gives 0: "-12x" reads 12 and is
  // then negated to -12.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(s[i] - '0');
  }
  // "-2147483648" accumulates 0x80000000, and negating it leaves the same bit pattern, the int32
  // minimum.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

Bytes to_bytes(const Text& text) { return Bytes(text.bytes()); }

Text to_text(const Bytes& bytes) { return Text(bytes.view()); }  // Text stops at a zero byte

Text to_text(const Text& text) { return text; }

Text char_from_code(int code) {
  // Only the low byte counts: 0x141 gives 'A', and any code whose low byte is zero gives an absent
  // Text.
  const char byte = static_cast<char>(code & 0xFF);
  if (byte == 0) return Text::absent();
  return Text(std::string(1, byte));
}

Text blank_text(int32_t n) {
  if (n <= 0) return Text("");
  return Text(std::string(static_cast<size_t>(n), ' '));
}

}  // namespace tolvaren
