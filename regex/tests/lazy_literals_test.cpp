// FIRST.*?SECOND patterns, which the matcher runs without the engine, against the same pattern
// in a form the engine runs (a non-capturing group around FIRST): the same matches, offsets and
// replacements on random subjects full of near misses, line feeds and double-byte characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "regex/compiled_pattern.h"
#include "regex/lazy_literals.h"
#include "regex/regex_matcher.h"

namespace tolvaren {
namespace {

struct Run {
  std::vector<std::string> texts;
  std::vector<int32_t> offsets;
  std::string replaced;
  bool operator==(const Run&) const = default;
};

Run run(const std::string& pattern, const std::string& subject, bool global) {
  RegexMatcher m;
  EXPECT_TRUE(m.execute(Text(pattern), Text(subject), false, true, global));
  Run r;
  for (int32_t i = 1; i <= m.match_count(); ++i) {
    int32_t offset = 0;
    r.texts.push_back(m.match_text(i, &offset).bytes());
    r.offsets.push_back(offset);
  }
  r.replaced = m.replace(Text("[$&]")).bytes();
  return r;
}

TEST(LazyLiterals, RecognisesOnlyTheLiteralForm) {
  struct Case {
    const char* pattern;
    bool ignore_case;
    bool recognised;
  };
  const Case cases[] = {
      {"href=\".*?&#xD", false, true},
      {"\xB1\xEA.*?\xCC\xE2", false, true},  // double-byte literals
      {"href=\".*?&#xD", true, false},       // case folded
      {".*?a", false, false},                // empty FIRST
      {"a.*?", false, false},                // empty SECOND
      {"a.*b", false, false},                // greedy
      {"a\\..*?b", false, false},            // escape
      {"(a).*?b", false, false},             // group
      {"a.*?b.*?c", false, false},
      {"a[b].*?c", false, false},
      {"a.*?b$", false, false},
      {"a\t.*?b", false, false},             // control character
  };
  for (const Case& c : cases) {
    const CompiledPattern pattern(Text(c.pattern), RegexFlags{c.ignore_case, true, true});
    EXPECT_EQ(LazyLiterals::of(pattern).has_value(), c.recognised) << c.pattern;
  }
}

TEST(LazyLiterals, SameMatchesAsTheEngine) {
  struct Pair {
    std::string first;
    std::string second;
  };
  const Pair pairs[] = {{"href=\"", "&#xD"}, {"a", "a"}, {"ab", "b"}, {"\xB1\xEA", "\xCC\xE2"},
                        {"x", "\xCC\xE2"}};
  const std::vector<std::string> pieces = {
      "href=\"", "href", "&#xD", "&#x", "&", "D", "a", "b", "ab", "x", " ", "\n", "\r", "\r\n",
      "\xB1\xEA", "\xCC\xE2", "\xB1\xEA\xCC\xE2", "\xEA\xCC", "\x81\x5C", "\xA1\xA1"};
  std::mt19937 random(1212);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  for (const Pair& pair : pairs) {
    const std::string literal_form = pair.first + ".*?" + pair.second;
    const std::string engine_form = "(?:" + pair.first + ").*?" + pair.second;
    for (int round = 0; round < 300; ++round) {
      std::string subject;
      const int length = 1 + round % 60;
      for (int i = 0; i < length; ++i) subject += pieces[pick(random)];
      for (const bool global : {true, false}) {
        ASSERT_EQ(run(literal_form, subject, global), run(engine_form, subject, global))
            << literal_form << " over \"" << subject << "\" global " << global;
      }
    }
  }
}

// Many starts on one long line without an end, then one on the next line: one pass.
TEST(LazyLiterals, LongLineOfStartsWithoutAnEnd) {
  std::string subject;
  for (int i = 0; i < 50000; ++i) subject += "href=\"/d/" + std::to_string(i) + "\" D ";
  subject += "\nhref=\"/last\" &#xD";
  EXPECT_EQ(run("href=\".*?&#xD", subject, true).texts,
            std::vector<std::string>{"href=\"/last\" &#xD"});
}

}  // namespace
}  // namespace tolvaren
