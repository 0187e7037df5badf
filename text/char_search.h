// The search core behind the character-aware primitives: finds a sub-text that starts at a GBK
// character start. Internal to text/; offsets here are 0-based, npos means "not found".
#pragma once

#include <cstddef>
#include <string_view>

namespace tolvaren::char_search {

inline constexpr size_t npos = std::string_view::npos;

inline bool is_lead_byte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Width of the character starting at offset i: 2 at a lead byte, else 1. A cut lead byte at the
// end still reports 2, so callers bound their walk by the text length.
inline size_t char_width(std::string_view text, size_t i) { return is_lead_byte(text[i]) ? 2 : 1; }

inline unsigned char fold_ascii(unsigned char c) {
  return static_cast<unsigned char>(c - 'A') < 26u ? static_cast<unsigned char>(c + 0x20) : c;
}

// Start of the run of bytes >= 0x80 that ends just before `end`; never goes below `floor`.
size_t high_run_start(const char* p, size_t floor, size_t end);

// Whether offset c starts a character of a walk that started at `known` (known <= c).
// A byte below 0x80 always ends a character and a run of lead bytes pairs up, so only the run
// of bytes >= 0x80 just before c is looked at: c starts a character iff that run is even.
inline bool is_char_start(const char* p, size_t known, size_t c) {
  return ((c - high_run_start(p, known, c)) & 1) == 0;
}

// Length of the text without a lead byte that stands last, cut off from its trail byte.
inline size_t length_without_cut_lead(std::string_view text) {
  const size_t n = text.size();
  return ((n - high_run_start(text.data(), 0, n)) & 1) == 0 ? n : n - 1;
}

// True when the n bytes at a and b match, ASCII letters folded when `fold`.
bool bytes_match(const char* a, const char* b, size_t n, bool fold);

// First offset p >= from at which `sub` matches, as met by the character walk that treats
// `from` as a character start. REQUIRES: sub not empty. npos when none.
size_t find_at_char_start(std::string_view text, std::string_view sub, size_t from, bool fold);

// The plain character walk doing the same; the reference the fast search must agree with.
size_t find_by_walk(std::string_view text, std::string_view sub, size_t from, bool fold);

}  // namespace tolvaren::char_search
