// The GBK character walk written out plainly, one character at a time, straight from the
// contracts of text/text.h: the reference the fuzzers hold the fast primitives against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvaren::reference {

using std::string;

// A byte at or above 0x80 starts a two-byte character; every other byte stands alone.
inline bool lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }
inline size_t width(const string& s, size_t i) { return lead(s[i]) ? 2 : 1; }
inline char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline bool match_at(const string& s, size_t p, const string& sub, bool fold_case) {
  // Callers keep p at most s.size(), so the subtraction does not wrap.
  if (s.size() - p < sub.size()) return false;
  for (size_t k = 0; k < sub.size(); ++k) {
    if (fold_case ? fold(s[p + k]) != fold(sub[k]) : s[p + k] != sub[k]) return false;
  }
  return true;
}

inline int32_t find(const string& s, const string& sub, int32_t start, bool fold_case) {
  // Positions are 1-based: a start of 1 or below searches from the first byte, and a hit returns
  // the byte index plus one, or -1 when nothing is found.
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= s.size()) return -1;
  // An empty sub is found at 1 even for a later start, provided that start lies inside s.
  if (sub.empty()) return 1;
  // Matches are tried only at character starts. For s = "\xC1" "A" and sub "A", p jumps from 0 to
  // 2, so the result is -1 although the byte 'A' is present.
  for (size_t p = from; p < s.size() && s.size() - p >= sub.size(); p += width(s, p)) {
    if (match_at(s, p, sub, fold_case)) return static_cast<int32_t>(p + 1);
  }
  return -1;
}

inline int32_t find_reverse(const string& s, const string& sub, bool fold_case) {
  // An empty s returns -1 before the empty-sub rule applies, so ("", "") gives -1, while any
  // nonempty s with an empty sub gives 1.
  if (s.empty()) return -1;
  if (sub.empty()) return 1;
  int32_t last = -1;
  for (size_t p = 0; p < s.size() && s.size() - p >= sub.size(); p += width(s, p)) {
    if (match_at(s, p, sub, fold_case)) last = static_cast<int32_t>(p + 1);
  }
  return last;
}

inline string replace(const string& s, const string& sub, const string& repl, int32_t start,
                      int32_t count, bool case_sensitive) {
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  // A negative count never equals made, so count -1 replaces every match.
  if (s.empty() || sub.empty() || from >= s.size() || count == 0) return s;
  string out = s.substr(0, from);
  size_t p = from;
  int32_t made = 0;
  while (p < s.size() && s.size() - p >= sub.size()) {
    if (match_at(s, p, sub, !case_sensitive)) {
      out += repl;
      p += sub.size();
      if (++made == count) break;
    } else {
      // min handles a lead byte cut off at the end, copying only the one byte left.
      const size_t w = std::min(width(s, p), s.size() - p);
      out += s.substr(p, w);
      p += w;
    }
  }
  // Appends what the loop did not reach: a tail shorter than sub, or the rest after the count-th
  // replacement.
  return out + s.substr(std::min(p, s.size()));
}

inline std::vector<string> split(const string& s, const string& delim, int32_t max_count) {
  std::vector<string> out;
  if (s.empty() || max_count == 0) return out;
  if (delim.empty()) return {s};
  size_t piece = 0;
  size_t p = 0;
  while (p < s.size() && s.size() - p >= delim.size()) {
    if (match_at(s, p, delim, false)) {
      out.push_back(s.substr(piece, p - piece));
      p = piece = p + delim.size();
      // Once max_count pieces are made, the remainder is dropped instead of becoming a last piece.
      if (static_cast<int32_t>(out.size()) == max_count) return out;
    } else {
      p += width(s, p);
    }
  }
  // A trailing delimiter adds no empty piece: "a;" gives {"a"}, while ";a" gives {"", "a"}.
  if (piece < s.size()) out.push_back(s.substr(piece));
  return out;
}

inline string to_lower(string s) {
  // Only the first byte of each character is folded, so trail bytes are left as they are.
  for (size_t i = 0; i < s.size(); i += width(s, i)) s[i] = fold(s[i]);
  return s;
}

// Characters of s, a cut lead byte at the end dropped.
inline std::vector<string> chars(const string& s) {
  std::vector<string> out;
  for (size_t i = 0; i < s.size(); i += width(s, i)) {
    if (i + width(s, i) <= s.size()) out.push_back(s.substr(i, width(s, i)));
  }
  return out;
}

// Only the ASCII space and this two-byte sequence count; tabs and newlines do not.
inline bool is_space(const string& ch) { return ch == " " || ch == "\xA1\xA1"; }

inline string trim(const string& s) {
  const std::vector<string> cs = chars(s);
  size_t begin = 0;
  size_t end = cs.size();
  while (begin < end && is_space(cs[begin])) ++begin;
  while (end > begin && is_space(cs[end - 1])) --end;
  string out;
  // The result is rebuilt from chars, so trim and remove_spaces both drop a cut lead byte at the
  // end.
  for (size_t i = begin; i < end; ++i) out += cs[i];
  return out;
}

inline string remove_spaces(const string& s) {
  string out;
  for (const string& ch : chars(s)) {
    if (!is_space(ch)) out += ch;
  }
  return out;
}

// A Text never holds a zero byte: the bytes up to the first one.
inline string as_text(string s) {
  const size_t zero = s.find('\0');
  if (zero != string::npos) s.resize(zero);
  return s;
}

}  // namespace tolvaren::reference
