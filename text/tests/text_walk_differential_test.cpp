// The character-aware primitives against the plain reference walk that the fuzzers use too
// (fuzz/reference_walk.h), on random GBK texts rich in traps: double-byte characters whose trail
// byte is ASCII, full-width spaces, letters of both cases and cut lead bytes. Texts are long enough to take the fast search.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fuzz/reference_walk.h"
#include "text/text.h"

namespace tolvaren {
namespace {

using std::string;
namespace ref = reference;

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
    ASSERT_EQ(find_text(Text(s), Text(sub), start, fold_case), ref::find(s, sub, start, fold_case))
        << "case " << i;
    ASSERT_EQ(find_text_reverse(Text(s), Text(sub), fold_case), ref::find_reverse(s, sub, fold_case))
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
              ref::replace(s, sub, repl, start, count, case_sensitive))
        << "case " << i;
    const int32_t max_count = static_cast<int32_t>(gen.pick(8)) - 1;
    const TextArray pieces = max_count < 0 ? split_text(Text(s), Text(sub))
                                           : split_text(Text(s), Text(sub), max_count);
    std::vector<string> got;
    for (int32_t k = 1; k <= array_count(pieces); ++k) got.push_back(pieces[k].bytes());
    ASSERT_EQ(got, ref::split(s, sub, max_count < 0 ? -1 : max_count)) << "case " << i;
    ASSERT_EQ(to_lower(Text(s)).bytes(), ref::to_lower(s)) << "case " << i;
    ASSERT_EQ(trim_spaces(Text(s)).bytes(), ref::trim(s)) << "case " << i;
    ASSERT_EQ(remove_spaces(Text(s)).bytes(), ref::remove_spaces(s)) << "case " << i;
  }
}

}  // namespace
}  // namespace tolvaren
