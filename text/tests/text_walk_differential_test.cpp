// The character-aware primitives against a plain reference walk written here, on random GBK
// texts rich in traps: double-byte characters whose trail byte is ASCII, full-width spaces,
// letters of both cases and cut lead bytes. Texts are long enough to take the fast search.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/text.h"

namespace tolvaren {
namespace {

using std::string;

bool lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }
size_t width(const string& s, size_t i) { return lead(s[i]) ? 2 : 1; }
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool match_at(const string& s, size_t p, const string& sub, bool fold_case) {
  if (s.size() - p < sub.size()) return false;
  for (size_t k = 0; k < sub.size(); ++k) {
    if (fold_case ? fold(s[p + k]) != fold(sub[k]) : s[p + k] != sub[k]) return false;
  }
  return true;
}

// ---- Reference walks: one character at a time, straight from the contracts ----

position ref_find(const string& s, const string& sub, position start, bool fold_case) {
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= s.size()) return -1;
  if (sub.empty()) return 1;
  for (size_t p = from; p < s.size() && s.size() - p >= sub.size(); p += width(s, p)) {
    if (match_at(s, p, sub, fold_case)) return static_cast<position>(p + 1);
  }
  return -1;
}

position ref_find_reverse(const string& s, const string& sub, bool fold_case) {
  if (s.empty()) return -1;
  if (sub.empty()) return 1;
  position last = -1;
  for (size_t p = 0; p < s.size() && s.size() - p >= sub.size(); p += width(s, p)) {
    if (match_at(s, p, sub, fold_case)) last = static_cast<position>(p + 1);
  }
  return last;
}

string ref_replace(const string& s, const string& sub, const string& repl, position start,
                   int32_t count, bool case_sensitive) {
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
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
      const size_t w = std::min(width(s, p), s.size() - p);
      out += s.substr(p, w);
      p += w;
    }
  }
  return out + s.substr(std::min(p, s.size()));
}

std::vector<string> ref_split(const string& s, const string& delim, int32_t max_count) {
  std::vector<string> out;
  if (s.empty() || max_count == 0) return out;
  if (delim.empty()) return {s};
  size_t piece = 0;
  size_t p = 0;
  while (p < s.size() && s.size() - p >= delim.size()) {
    if (match_at(s, p, delim, false)) {
      out.push_back(s.substr(piece, p - piece));
      p = piece = p + delim.size();
      if (static_cast<int32_t>(out.size()) == max_count) return out;
    } else {
      p += width(s, p);
    }
  }
  if (piece < s.size()) out.push_back(s.substr(piece));
  return out;
}

string ref_to_lower(string s) {
  for (size_t i = 0; i < s.size(); i += width(s, i)) s[i] = fold(s[i]);
  return s;
}

// Characters of s, a cut lead byte at the end dropped.
std::vector<string> ref_chars(const string& s) {
  std::vector<string> out;
  for (size_t i = 0; i < s.size(); i += width(s, i)) {
    if (i + width(s, i) <= s.size()) out.push_back(s.substr(i, width(s, i)));
  }
  return out;
}

bool is_space(const string& ch) { return ch == " " || ch == "\xA1\xA1"; }

string ref_trim(const string& s) {
  const std::vector<string> chars = ref_chars(s);
  size_t begin = 0;
  size_t end = chars.size();
  while (begin < end && is_space(chars[begin])) ++begin;
  while (end > begin && is_space(chars[end - 1])) --end;
  string out;
  for (size_t i = begin; i < end; ++i) out += chars[i];
  return out;
}

string ref_remove_spaces(const string& s) {
  string out;
  for (const string& ch : ref_chars(s)) {
    if (!is_space(ch)) out += ch;
  }
  return out;
}

// ---- Random GBK texts ----

class GbkTexts {
 public:
  explicit GbkTexts(uint32_t seed) : rng_(seed) {}

  string text(size_t max_chars) {
    string s;
    const size_t n = pick(max_chars + 1);
    for (size_t i = 0; i < n; ++i) s += kPieces[pick(std::size(kPieces))];
    if (pick(8) == 0) s += "\xB0";  // a cut lead byte at the end
    return s;
  }

  // A needle: usually bytes cut from the text at any offset (trail bytes included), so
  // byte-level hits at trail positions are common; sometimes random pieces.
  string needle(const string& text) {
    if (!text.empty() && pick(4) != 0) {
      const size_t at = pick(text.size());
      return text.substr(at, 1 + pick(4));
    }
    return this->text(3);
  }

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

 private:
  static constexpr const char* kPieces[] = {
      "a", "A", "b", "B", " ", ";", "@", ",", "x",
      "\xA1\xA1",  // full-width space
      "\xB0\xA1",  // 啊: trail A1 like the full-width space
      "\x81\x40",  // trail '@'
      "\x81\x61",  // trail 'a'
      "\x81\x41",  // trail 'A'
      "\xA1\x3B",  // trail ';'
      "\xB0\xB0",
      "\xA1 ",    // trail ' ': not a space
      "\xA1",     // a lone high byte: shifts the pairing of the bytes after it
  };
  std::mt19937 rng_;
};

constexpr int kCases = 3000;

TEST(CharacterWalk, SearchesAgreeWithTheReferenceWalk) {
  GbkTexts gen(20261212);
  for (int i = 0; i < kCases; ++i) {
    const string s = gen.text(i % 3 == 0 ? 400 : 60);
    const string sub = gen.needle(s);
    const position start = static_cast<position>(gen.pick(s.size() + 4)) - 1;
    const bool fold_case = gen.pick(2) == 0;
    ASSERT_EQ(find_text(Text(s), Text(sub), start, fold_case), ref_find(s, sub, start, fold_case))
        << "case " << i;
    ASSERT_EQ(find_text_reverse(Text(s), Text(sub), fold_case), ref_find_reverse(s, sub, fold_case))
        << "case " << i;
  }
}

TEST(CharacterWalk, TransformsAgreeWithTheReferenceWalk) {
  GbkTexts gen(7);
  for (int i = 0; i < kCases; ++i) {
    const string s = gen.text(i % 3 == 0 ? 400 : 60);
    const string sub = gen.needle(s);
    const string repl = gen.text(2);
    const position start = static_cast<position>(gen.pick(s.size() + 4)) - 1;
    const int32_t count = static_cast<int32_t>(gen.pick(6)) - 1;
    const bool case_sensitive = gen.pick(2) == 0;
    ASSERT_EQ(replace_text(Text(s), Text(sub), Text(repl), start, count, case_sensitive).bytes(),
              ref_replace(s, sub, repl, start, count, case_sensitive))
        << "case " << i;
    const int32_t max_count = static_cast<int32_t>(gen.pick(8)) - 1;
    const TextArray pieces = max_count < 0 ? split_text(Text(s), Text(sub))
                                           : split_text(Text(s), Text(sub), max_count);
    std::vector<string> got;
    for (int32_t k = 1; k <= array_count(pieces); ++k) got.push_back(pieces[k].bytes());
    ASSERT_EQ(got, ref_split(s, sub, max_count < 0 ? -1 : max_count)) << "case " << i;
    ASSERT_EQ(to_lower(Text(s)).bytes(), ref_to_lower(s)) << "case " << i;
    ASSERT_EQ(trim_spaces(Text(s)).bytes(), ref_trim(s)) << "case " << i;
    ASSERT_EQ(remove_spaces(Text(s)).bytes(), ref_remove_spaces(s)) << "case " << i;
  }
}

}  // namespace
}  // namespace tolvaren
