/*
 * Checks and converts UTF-8 one sequence at a time. utf8_lead says what a lead byte needs.
 * utf8_sequence_length applies that to the bytes at a position, with a bounds check. is_valid_utf8
 * walks a text by those lengths. utf8_code_point decodes a sequence that has already been checked,
 * and append_utf8 encodes in the other direction, putting U+FFFD in place of the code points it
 * will not write.
 */
#include "text/utf8.h"

namespace tolvaren {

// The narrowed second-byte ranges catch the exceptions: E0 80-9F would be overlong, ED A0-BF would
// be surrogates, F0 80-8F overlong, and F4 90-BF past U+10FFFF. C0, C1, F5-FF and a stray 80-BF
// all get length 0.
Utf8Lead utf8_lead(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // overlong below
  if (lead == 0xED) return {3, 0x80, 0x9F};  // surrogates above
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};  // overlong below
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // past U+10FFFF above
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

size_t utf8_sequence_length(std::string_view text, size_t pos) {
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[pos]));
  if (lead.length <= 1) return lead.length;
  // A sequence cut short by the end of the text counts as malformed, which also keeps the reads
  // below in bounds.
  if (text.size() - pos < lead.length) return 0;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (second < lead.second_low || second > lead.second_high) return 0;
  for (size_t i = 2; i < lead.length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return lead.length;
}

char32_t utf8_code_point(std::string_view text, size_t pos, size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The mask keeps the payload bits of the lead byte. For example, E4 B8 AD gives 4, then 4<<6|38
  // = 0x138, then 0x138<<6|2D = U+4E2D.
  char32_t code = static_cast<unsigned char>(text[pos]) & kLeadMask[length];
  for (size_t k = 1; k < length; ++k) {
    code = (code << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
  }
  return code;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = utf8_sequence_length(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t code) {
  // NUL is replaced as well, so the output never holds a zero byte.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace tolvaren
