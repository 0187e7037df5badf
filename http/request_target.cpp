/*
 * Checks an address's scheme case-blind and percent-encodes, byte by byte with upper-case hex,
 * each byte a request target cannot carry.
 */
#include "http/request_target.h"

#include "text/ascii_case.h"

namespace tolvaren {

bool is_http_address(std::string_view address) {
  return starts_with_ignoring_case(address, "http://") ||
         starts_with_ignoring_case(address, "https://");
}

std::string encode_request_target(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 0xE6 gives "%E6": the high nibble 14 picks "E", the low nibble 6 picks "6".
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tolvaren
