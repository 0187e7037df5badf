// RegexMatcher: the results at every edge (empty matcher, invalid pattern, indexes out of range),
// the ECMAScript readings over GBK subjects, match offsets, replacement, copies and work limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "regex/regex_matcher.h"

namespace tolvaren {
namespace {

// GBK bytes used below.
const std::string kZhong = "\xD6\xD0";         // 中
const std::string kWen = "\xCE\xC4";           // 文
const std::string kBackslashTrail = "\x81\x5C";  // a character whose trail byte is '\'
const std::string kBracketTrail = "\x81\x5B";    // ... whose trail byte is '['
const std::string kBarTrail = "\x81\x7C";        // ... whose trail byte is '|'

std::vector<std::string> all_matches(const RegexMatcher& m) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= m.match_count(); ++i) out.push_back(m.match_text(i).bytes());
  return out;
}

TEST(RegexMatcher, NewMatcherGivesEmptyResults) {
  const RegexMatcher m;
  EXPECT_EQ(m.pattern(), Text(""));
  EXPECT_EQ(m.match_count(), 0);
  EXPECT_EQ(m.submatch_count(), 0);
  EXPECT_EQ(m.match_text(1), Text(""));
  EXPECT_EQ(m.submatch_text(1, 1), Text(""));
  EXPECT_EQ(m.replace("x"), Text(""));
  m.no_op();
}

TEST(RegexMatcher, FindsEveryMatchAndItsOffset) {
  RegexMatcher m;
  ASSERT_TRUE(m.execute("a", "banana"));
  EXPECT_EQ(m.pattern(), Text("a"));
  EXPECT_EQ(m.match_count(), 3);
  int32_t offset = 99;
  EXPECT_EQ(m.match_text(2, &offset), Text("a"));
  EXPECT_EQ(offset, 3);
  // Out of range: empty texts.
  EXPECT_EQ(m.match_text(0), Text(""));
  EXPECT_EQ(m.match_text(4), Text(""));
  EXPECT_EQ(m.submatch_text(1, 1), Text(""));
  EXPECT_EQ(m.submatch_count(), 0);
}

TEST(RegexMatcher, OffsetSearchStartsOneByteEarly) {
  RegexMatcher m;
  ASSERT_TRUE(m.execute("a", "aa"));
  int32_t offset = 99;
  EXPECT_EQ(m.match_text(2, &offset), Text("a"));
  EXPECT_EQ(offset, 0);  // the search from byte 1 finds the first a
}

TEST(RegexMatcher, OffsetsCountUtf16UnitsAgainstGbkBytes) {
  // 中 a 文 a: the engine puts the two a's at UTF-16 positions 1 and 3, the bytes at 2 and 5.
  RegexMatcher m;
  ASSERT_TRUE(m.execute("a", Text(kZhong + "a" + kWen + "a")));
  ASSERT_EQ(m.match_count(), 2);
  int32_t first = 99, second = 99;
  m.match_text(1, &first);
  m.match_text(2, &second);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);  // from byte 3 the first a found is still the one at offset 2

  // With only one occurrence the offset is its byte offset, Chinese before it or not.
  ASSERT_TRUE(m.execute(Text(kWen + "a"), Text(kZhong + kZhong + "x" + kWen + "a")));
  int32_t offset = 99;
  EXPECT_EQ(m.match_text(1, &offset), Text(kWen + "a"));
  EXPECT_EQ(offset, 5);
}

TEST(RegexMatcher, OffsetNotFoundIsMinusTwo) {
  RegexMatcher m;
  ASSERT_TRUE(m.execute("a", ""));
  int32_t offset = 99;
  EXPECT_EQ(m.match_text(1, &offset), Text(""));
  EXPECT_EQ(offset, -2);

  // 0x80 is one character (the euro sign) to the engine but a lead byte to the text walk, so
  // the "a" after it is a trail byte that the offset search steps over: a real match, -2.
  ASSERT_TRUE(m.execute("(a)", "x\x80" "a"));
  ASSERT_EQ(m.match_count(), 1);
  offset = 99;
  EXPECT_EQ(m.match_text(1, &offset), Text("a"));
  EXPECT_EQ(offset, -2);
  offset = 99;
  EXPECT_EQ(m.submatch_text(1, 1, &offset), Text("a"));
  EXPECT_EQ(offset, -2);
}

TEST(RegexMatcher, OffsetSearchFoldsCaseExactlyWithIgnoreCase) {
  RegexMatcher m;
  int32_t offset = 99;
  ASSERT_TRUE(m.execute("b", "bB", true));
  EXPECT_EQ(m.match_text(2, &offset), Text("B"));
  EXPECT_EQ(offset, 0);  // the folded search from byte 1 meets the lower-case b first
  ASSERT_TRUE(m.execute("B", "bB", false));
  EXPECT_EQ(m.match_text(1, &offset), Text("B"));
  EXPECT_EQ(offset, 1);
}

TEST(RegexMatcher, NoMatchAndInvalidPattern) {
  RegexMatcher m;
  EXPECT_TRUE(m.execute("x", "banana"));
  EXPECT_EQ(m.match_count(), 0);
  EXPECT_EQ(m.replace("o"), Text("banana"));

  EXPECT_FALSE(m.execute("(", "banana"));
  EXPECT_EQ(m.match_count(), 0);
  EXPECT_EQ(m.submatch_count(), 0);
  EXPECT_EQ(m.match_text(1), Text(""));
  EXPECT_EQ(m.replace("o"), Text(""));
  EXPECT_EQ(m.pattern(), Text("("));  // the pattern is kept even though it failed
}

TEST(RegexMatcher, FlagsDefaultToTrue) {
  RegexMatcher m;
  ASSERT_TRUE(m.execute("A", "banana", false));
  EXPECT_EQ(m.match_count(), 0);
  ASSERT_TRUE(m.execute("A", "banana"));
  EXPECT_EQ(m.match_count(), 3);
  ASSERT_TRUE(m.execute("^b", "a\nb"));
  EXPECT_EQ(m.match_count(), 1);
  ASSERT_TRUE(m.execute("a", "banana", true, true, false));
  EXPECT_EQ(m.match_count(), 1);
  EXPECT_EQ(m.replace("o"), Text("bonana"));
}

TEST(RegexMatcher, Groups) {
  RegexMatcher m;
  ASSERT_TRUE(m.execute("(b)(x)?", "abc"));
  EXPECT_EQ(m.submatch_count(), 2);
  EXPECT_EQ(m.submatch_text(1, 1), Text("b"));
  EXPECT_EQ(m.submatch_text(1, 2), Text(""));  // took no part
  EXPECT_EQ(m.submatch_text(1, 3), Text(""));
  EXPECT_EQ(m.submatch_text(1, 0), Text(""));
  EXPECT_EQ(m.submatch_text(2, 1), Text(""));

  ASSERT_TRUE(m.execute("(a)(n)", "banana"));
  int32_t offset = 99;
  EXPECT_EQ(m.submatch_text(2, 2, &offset), Text("n"));
  EXPECT_EQ(offset, 2);  // searched from the match's position 3, one byte early

  ASSERT_TRUE(m.execute("(b)", "xyz"));
  EXPECT_EQ(m.submatch_count(), 0);  // counted on the first match, and there is none
}

struct DialectCase {
  const char* name;
  std::string pattern;
  std::string subject;
  bool ignore_case;
  bool multiline;
  std::vector<std::string> matches;
};

TEST(RegexMatcher, EcmaScriptReadings) {
  const DialectCase cases[] = {
      {"lazy star", "<.*?>", "<a><b>", false, true, {"<a>", "<b>"}},
      {"greedy star", "<.*>", "<a><b>", false, true, {"<a><b>"}},
      {"dot stops at line feed", "a.b", "a\nb", false, true, {}},
      {"dot takes carriage return", "a.b", "a\rb", false, true, {"a\rb"}},
      {"multiline caret", "^b", "a\nb", false, true, {"b"}},
      {"caret without multiline", "^b", "a\nb", false, false, {}},
      {"multiline dollar", "a$", "a\nb", false, true, {"a"}},
      {"dollar only at the very end", "b$", "a\nb\n", false, false, {}},
      {"dollar at the end", "b$", "a\nb", false, false, {"b"}},
      {"ignore case", "B", "abB", true, true, {"b", "B"}},
      {"unicode escape", "\\u4E2D", kZhong + "x", false, true, {kZhong}},
      {"unset back-reference", "(a)?\\1b", "b", false, true, {"b"}},
      {"empty class matches nothing", "a[]", "a", false, true, {}},
      {"negated empty class matches all", "[^]", "\n", false, true, {"\n"}},
      {"class of Chinese", "[" + kZhong + kWen + "]+", "x" + kWen + kZhong + "y", false, true,
       {kWen + kZhong}},
      {"trail byte is not a backslash", "\\\\", kBackslashTrail, false, true, {}},
      {"trail byte is not a class", kBracketTrail, "x" + kBracketTrail, false, true,
       {kBracketTrail}},
      {"trail byte is not an alternation", kBarTrail, "ab" + kBarTrail, false, true,
       {kBarTrail}},
      {"empty matches move on by one", "x*", "ab", false, true, {"", "", ""}},
      {"lazy empty matches", "a*?", "aa", false, true, {"", "", ""}},
      {"empty match after a match", "a*", "baa", false, true, {"", "aa", ""}},
  };
  for (const DialectCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegexMatcher m;
    ASSERT_TRUE(m.execute(Text(c.pattern), Text(c.subject), c.ignore_case, c.multiline));
    EXPECT_EQ(all_matches(m), c.matches);
  }
}

TEST(RegexMatcher, Replace) {
  struct Case {
    const char* pattern;
    std::string subject;
    std::string replacement;
    std::string result;
  };
  const Case cases[] = {
      {"a", "banana", "o", "bonono"},
      {"a", "banana", "", "bnn"},
      {"a", "banana", "[$&]", "b[a]n[a]n[a]"},
      {"(a)(n)", "banana", "$2$1", "bnanaa"},
      {"n", "ana", "[$`|$']", "a[a|a]a"},
      {"a", "ba", "$$", "b$"},
      {"(a)", "ba", "$3$0$", "b$3$0$"},           // no such group: literal
      {"(a)", "ba", "$10", "ba0"},                // one group: $1 then 0
      {"(a)(b)?", "a", "[$2]", "[]"},             // unset group: empty
      {"a", kZhong + "a", kWen, kZhong + kWen},   // GBK in and out
      {"x*", "ab", "-", "-a-b-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + (" -> " + c.replacement));
    RegexMatcher m;
    ASSERT_TRUE(m.execute(c.pattern, Text(c.subject)));
    EXPECT_EQ(m.replace(Text(c.replacement)).bytes(), c.result);
  }
  RegexMatcher m;
  ASSERT_TRUE(m.execute("(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)", "aaaaaaaaaa"));
  EXPECT_EQ(m.replace("$10$1"), Text("aa"));  // two digits win when the group exists
}

TEST(RegexMatcher, CopySharesResultsAndKeepsItsSubject) {
  RegexMatcher original;
  ASSERT_TRUE(original.execute("a", "banana"));
  RegexMatcher copied = original.copy();
  ASSERT_TRUE(original.execute("z", "zz", false));
  EXPECT_EQ(original.match_count(), 2);

  EXPECT_EQ(copied.pattern(), Text("a"));
  EXPECT_EQ(copied.match_count(), 3);
  EXPECT_EQ(copied.replace("o"), Text("bonono"));
  int32_t offset = 99;
  EXPECT_EQ(copied.match_text(3, &offset), Text("a"));
  EXPECT_EQ(offset, 5);

  {
    RegexMatcher short_lived;
    ASSERT_TRUE(short_lived.execute("n", "banana"));
    copied = short_lived.copy();
  }
  EXPECT_EQ(all_matches(copied), (std::vector<std::string>{"n", "n"}));
}

TEST(RegexMatcher, RunawayPatternStopsAndKeepsEarlierMatches) {
  // Nested quantifiers over a long run of a's backtrack exponentially; the work limit ends
  // the run and the matches found before it stay.
  const std::string subject = "x x " + std::string(5000, 'a');
  RegexMatcher m;
  ASSERT_TRUE(m.execute("x|(a+)+b", Text(subject)));
  EXPECT_EQ(all_matches(m), (std::vector<std::string>{"x", "x"}));
}

TEST(RegexMatcher, MatchLimitKeepsTheFirstMatches) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* subject;
    int32_t limit;
    std::vector<std::string> matches;
  };
  const Case cases[] = {
      {"engine", "a", "banana", 2, {"a", "a"}},
      {"engine, limit above the matches", "a", "banana", 4, {"a", "a", "a"}},
      {"engine, no limit", "a", "banana", 0, {"a", "a", "a"}},
      {"engine, groups", "(n)(x)?a", "banana", 1, {"na"}},
      {"lazy literals", "<.*?>", "<a><b><c>", 2, {"<a>", "<b>"}},
      {"lazy literals, no limit", "<.*?>", "<a><b><c>", -1, {"<a>", "<b>", "<c>"}},
  };
  for (const Case& c : cases) {
    RegexMatcher m;
    m.set_match_limit(c.limit);
    ASSERT_TRUE(m.execute(c.pattern, c.subject, false)) << c.name;
    EXPECT_EQ(all_matches(m), c.matches) << c.name;
    EXPECT_EQ(m.match_text(static_cast<int32_t>(c.matches.size()) + 1), Text("")) << c.name;
  }
}

TEST(RegexMatcher, MatchLimitHoldsForLaterRunsAndCopies) {
  RegexMatcher m;
  m.set_match_limit(1);
  ASSERT_TRUE(m.execute("n", "banana"));
  EXPECT_EQ(m.match_count(), 1);
  EXPECT_EQ(m.submatch_count(), 0);
  EXPECT_EQ(m.replace("N"), Text("baNana"));  // only the kept match is replaced
  RegexMatcher copied = m.copy();
  ASSERT_TRUE(copied.execute("a", "banana"));
  EXPECT_EQ(copied.match_count(), 1);
  m.set_match_limit(0);
  ASSERT_TRUE(m.execute("a", "banana"));
  EXPECT_EQ(m.match_count(), 3);
}

}  // namespace
}  // namespace tolvaren
