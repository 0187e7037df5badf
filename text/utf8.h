// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. The one walk over
// UTF-8 bytes that the download names, the folder index, a page's title and what tolvaren-cli
// prints share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaren {

// What a lead byte asks of the sequence it starts: its length (1 to 4; 0 when no well-formed
// sequence starts with it) and the range of the byte after it, which rules out overlong forms,
// surrogates and code points past U+10FFFF. Every later byte is 0x80-0xBF.
struct Utf8Lead {
  size_t length;
  unsigned char second_low;
  unsigned char second_high;
};
Utf8Lead utf8_lead(unsigned char lead);

// The length of the well-formed sequence at text[pos] (1 to 4); 0 when the bytes there are not
// one. REQUIRES: pos < text.size().
size_t utf8_sequence_length(std::string_view text, size_t pos);

// The code point of the well-formed sequence of `length` bytes at text[pos].
// REQUIRES: length == utf8_sequence_length(text, pos) and length > 0.
char32_t utf8_code_point(std::string_view text, size_t pos, size_t length);

// True when every byte of `text` belongs to a well-formed sequence (also for an empty text).
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of `code`; U+FFFD in its place for NUL, a surrogate or anything past
// U+10FFFF.
void append_utf8(std::string& out, char32_t code);

}  // namespace tolvaren
