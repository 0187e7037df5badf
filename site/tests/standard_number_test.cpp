/*
 * Pins down how standard numbers such as "GB/T 50001-2017" are read. standard_numbers_in finds
 * each number in a title, in order, while title_number takes only the first one.
 * parse_standard_number accepts a text only when the whole of it is one number, and search_keyword
 * drops that number's year. matching_titles picks, from one results page, the titles whose first
 * number is an edition of the wanted one and orders them newest first.
 */
#include "site/standard_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvaren {
namespace {

// Turns each found number into its normalised text, so cases compare as plain strings.
std::vector<std::string> normalised_numbers_in(std::string_view title) {
  std::vector<std::string> out;
  for (const StandardNumber& number : standard_numbers_in(title)) out.push_back(number.normalised());
  return out;
}

struct TitleCase {
  const char* title;
  std::vector<std::string> numbers;
};

// Case, full-width forms, every dash, spaces inside the code and "GBT", "GB-T" or "GB_T" all give
// one normalised form. Two-digit years shown here become 19xx: 87 gives 1987 and 90 gives 1990.
// GBZ stays its own code.
TEST(StandardNumbersIn, ReadsEverySpellingOfANumber) {
  const TitleCase cases[] = {
      {"GB 50016-2014 建筑设计防火规范", {"GB 50016-2014"}},
      {"GB/T 50001-2017 房屋建筑制图统一标准", {"GB/T 50001-2017"}},
      {"GB/Z 25320.1-2010", {"GB/Z 25320.1-2010"}},
      {"GB50016-2014", {"GB 50016-2014"}},
      {"gb/t50001-2017", {"GB/T 50001-2017"}},
      {"ＧＢ／Ｔ　５０００１－２０１７", {"GB/T 50001-2017"}},
      {"ｇｂ　５００１６．１", {"GB 50016.1"}},
      {"GB 50016\u20142014", {"GB 50016-2014"}},        // em dash
      {"GB 50016 \u2013 2014", {"GB 50016-2014"}},      // en dash, spaces around it
      {"GB 50016\u22122014", {"GB 50016-2014"}},        // minus sign
      {"GB\u300050016 \uFF0D 2014", {"GB 50016-2014"}},  // ideographic space, full-width dash
      {"GBJ 16-87", {"GBJ 16-1987"}},
      {"JGJ/T 98-2010", {"JGJ/T 98-2010"}},
      {"CJJ 1-2008 城镇道路工程施工与质量验收规范", {"CJJ 1-2008"}},
      {"DB11/T 1234-2015", {"DB11/T 1234-2015"}},
      {"DB11 687-2015", {"DB11 687-2015"}},
      {"T/CECS 24-90", {"T/CECS 24-1990"}},
      {"GB/T 17799.1-2017 电磁兼容", {"GB/T 17799.1-2017"}},
      {"建筑设计防火规范 GB 50016-2014", {"GB 50016-2014"}},
      {"《建筑设计防火规范》GB50016-2014(2018年版)", {"GB 50016-2014"}},
      // Every dash form separates the year.
      {"GB 50016\u20102018", {"GB 50016-2018"}},  // hyphen
      {"GB 50016\u20112018", {"GB 50016-2018"}},  // non-breaking hyphen
      {"GB 50016\u20122018", {"GB 50016-2018"}},  // figure dash
      {"GB 50016\u20152018", {"GB 50016-2018"}},  // horizontal bar
      {"GB 50016\u20432018", {"GB 50016-2018"}},  // hyphen bullet
      {"GB 50016\u2E3A2018", {"GB 50016-2018"}},  // two-em dash
      {"GB 50016\uFE582018", {"GB 50016-2018"}},  // small em dash
      {"GB 50016\uFE632018", {"GB 50016-2018"}},  // small hyphen-minus
      {"GB 50016 \uFE63 2018", {"GB 50016-2018"}},
      // Spaces inside the code, and the "/" written otherwise.
      {"DB 11/T 1234-2015", {"DB11/T 1234-2015"}},
      {"DB11 / T 1234-2015", {"DB11/T 1234-2015"}},
      {"GB / T 50001-2017", {"GB/T 50001-2017"}},
      {"GB\u3000／\u3000T 50001", {"GB/T 50001"}},
      {"GBT 50001-2017", {"GB/T 50001-2017"}},
      {"gbt50001", {"GB/T 50001"}},
      {"GB-T 50001-2017", {"GB/T 50001-2017"}},
      {"GB_T 50001-2017 房屋建筑制图统一标准.pdf", {"GB/T 50001-2017"}},
      {"JGJT 98-2010", {"JGJ/T 98-2010"}},
      {"GBZ 1-2010", {"GBZ 1-2010"}},  // a code of its own, not GB/Z
      {"JT 1234", {"JT 1234"}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalised_numbers_in(c.title), c.numbers) << c.title;
}

// Numbers named as replaced keep their place after the first number, and 95 becomes 1995.
TEST(StandardNumbersIn, KeepsEveryNumberOfATitleInOrder) {
  const TitleCase cases[] = {
      {"GB 50016-2014 建筑设计防火规范（替代GBJ 16-87）", {"GB 50016-2014", "GBJ 16-1987"}},
      {"GB 50016-2014（代替GB 50016-2006、GB 50045-95）", {"GB 50016-2014", "GB 50016-2006", "GB 50045-1995"}},
      {"GB/T 1.1-2020 and GB/T 1.2-2020", {"GB/T 1.1-2020", "GB/T 1.2-2020"}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalised_numbers_in(c.title), c.numbers) << c.title;
}

// A code glued to a letter becomes part of a longer code (XGB), while one glued to a digit or to
// "/" after a digit is no code at all. A year must be two or four digits after a dash with no
// digit following; otherwise only the year is dropped. Invalid UTF-8 and surrogate bytes act as
// separators.
TEST(StandardNumbersIn, StopsWhereTheGrammarStops) {
  const TitleCase cases[] = {
      {"建筑设计防火规范", {}},
      {"", {}},
      {"XGB 50016-2014", {"XGB 50016-2014"}},  // no GB number: the code is glued to the X
      {"2014GB 50016", {}},                    // a code glued to a digit
      {"1/T 50016", {}},                       // nor a code after a "/" glued to one
      {"GB 50016-20145", {"GB 50016"}},        // a year followed by another digit is none
      {"GB 50016-201", {"GB 50016"}},
      {"GB 50016-", {"GB 50016"}},
      {"GB 50016 2014", {"GB 50016"}},
      {"GB 50016.pdf", {"GB 50016"}},
      {"GB 50016a", {"GB 50016"}},
      {"GB/T", {}},
      {"GB/ 50016", {}},
      {"GB-50016", {}},
      {"GB 11/T 50001", {"GB 11"}},  // only a local code has a space before its digits
      {"\xff" "GB 50016-2014\xe6\xa0", {"GB 50016-2014"}},  // invalid UTF-8 around it
      {"\xe6" "GB 1\xc0\xaf" "T 2", {"GB 1", "T 2"}},        // an invalid byte separates
      {"\xed\xa0\x80GB 1", {"GB 1"}},                       // so does a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(normalised_numbers_in(c.title), c.numbers) << c.title;
}

// The count stops at kMaxNumbersPerTitle, and nothing beyond kMaxTitleScanBytes is read. A number
// starting just past that limit is not found, not even by title_number.
TEST(StandardNumbersIn, BoundsWhatAHostileTitleCosts) {
  std::string many;
  while (many.size() < 4 * kMaxTitleScanBytes) many += "GB 1 ";
  EXPECT_EQ(standard_numbers_in(many).size(), kMaxNumbersPerTitle);

  const std::string late = std::string(kMaxTitleScanBytes, ' ') + "GB 50016";
  EXPECT_TRUE(standard_numbers_in(late).empty());
  EXPECT_EQ(title_number(late), std::nullopt);
}

TEST(TitleNumber, IsTheFirstNumberOfTheTitle) {
  EXPECT_EQ(title_number("GB 50016-2014 建筑设计防火规范（替代GBJ 16-87）")->normalised(), "GB 50016-2014");
  EXPECT_EQ(title_number("建筑设计防火规范"), std::nullopt);
}

struct ParseCase {
  const char* typed;
  const char* normalised;  // nullptr: not a number
};

// Surrounding spaces, ideographic spaces included, are allowed. Any other text, a cut-off year or
// an invalid byte gives nullopt, even where a title scan would still find the number.
TEST(ParseStandardNumber, TakesTheWholeTextAsOneNumber) {
  const ParseCase cases[] = {
      {"GB 50016-2014", "GB 50016-2014"},
      {"gb50016-2014", "GB 50016-2014"},
      {"  GB/T 50001 \u3000", "GB/T 50001"},
      {"ＧＢ／Ｔ　５０００１－２０１７", "GB/T 50001-2017"},
      {"GBJ 16-87", "GBJ 16-1987"},
      {"gb/t 17799.1", "GB/T 17799.1"},
      {"DB11/T 1234 - 2015", "DB11/T 1234-2015"},
      {"t/cecs 24-90", "T/CECS 24-1990"},
      {"GB 50016﹣2018", "GB 50016-2018"},
      {"DB 11/T 1234-2015", "DB11/T 1234-2015"},
      {"GB / T 50001-2017", "GB/T 50001-2017"},
      {"GBT 50001", "GB/T 50001"},
      {"GB-T 50001", "GB/T 50001"},
      {"GB_T 50001", "GB/T 50001"},
      {"", nullptr},
      {"   ", nullptr},
      {"GB", nullptr},
      {"GB/T", nullptr},
      {"50016", nullptr},
      {"/T 50001", nullptr},
      {"GB 50016-", nullptr},
      {"GB 50016-201", nullptr},
      {"GB 50016-20145", nullptr},
      {"GB 50016 2014", nullptr},
      {"GB 50016-2014 建筑设计防火规范", nullptr},
      {"建筑 GB 50016", nullptr},
      {"GB 50016\xff", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<StandardNumber> number = parse_standard_number(c.typed);
    if (c.normalised == nullptr) {
      EXPECT_EQ(number, std::nullopt) << c.typed;
    } else {
      ASSERT_TRUE(number) << c.typed;
      EXPECT_EQ(number->normalised(), c.normalised) << c.typed;
    }
  }
}

TEST(ParseStandardNumber, SearchesWithCodeAndNumberOnly) {
  // The code, number and part are kept; the year is dropped.
  EXPECT_EQ(parse_standard_number("gb/t50001-2017")->search_keyword(), "GB/T 50001");
  EXPECT_EQ(parse_standard_number("GBJ 16-87")->search_keyword(), "GBJ 16");
  EXPECT_EQ(parse_standard_number("GB 17799.1")->search_keyword(), "GB 17799.1");
}

// One results page: editions of GB 50016 among neighbours that are other standards.
class MatchingTitles : public ::testing::Test {
 protected:
  // The indices in the tests below refer to these titles.
  const std::vector<std::string> titles_ = {
      "GB 50016-2006 建筑设计防火规范",     // 0
      "GB/T 50016-2014 另一个代号",         // 1: another code
      "GB 500161-2014 另一个编号",          // 2: another number
      "GB 50016.1-2014 第1部分",            // 3: a part
      "建筑设计防火规范 GB 50016-2014",     // 4: newest
      "GB 50016 建筑设计防火规范",          // 5: no year, the oldest
      "gb５００１６－２０１４ 同一版本",     // 6: the same edition as 4
      "XGB 50016-2018 不是 GB",             // 7: no GB number
  };

  // The wanted text is dereferenced unchecked; every text passed here parses.
  TitleMatches match(const char* wanted) { return matching_titles(*parse_standard_number(wanted), titles_); }
};

// With no year wanted, every edition matches. 4 and 6 are both 2014 and keep their page order, so
// tied is true. 0 is 2006, and 5 has no year and counts as oldest.
TEST_F(MatchingTitles, PutsTheNewestEditionFirstAndPageOrderAmongEquals) {
  const TitleMatches matches = match("GB 50016");
  EXPECT_EQ(matches.indices, (std::vector<size_t>{4, 6, 0, 5}));
  EXPECT_TRUE(matches.tied);
}

// A year keeps only that edition. Two titles of the same edition (4 and 6) are tied; one title
// alone is not.
TEST_F(MatchingTitles, TakesOnlyTheEditionOfTheWantedYear) {
  EXPECT_EQ(match("GB 50016-2006").indices, std::vector<size_t>{0});
  EXPECT_FALSE(match("GB 50016-2006").tied);
  EXPECT_EQ(match("GB 50016-2014").indices, (std::vector<size_t>{4, 6}));
  EXPECT_TRUE(match("GB 50016-2014").tied);
  EXPECT_TRUE(match("GB 50016-2010").indices.empty());
}

// Code, number and part must match exactly. Each of titles 1, 2, 3 and 7 matches only its own
// number, and "GB 5001" is no prefix match.
TEST_F(MatchingTitles, NeverTakesAnotherCodeNumberOrPart) {
  EXPECT_EQ(match("GB/T 50016").indices, std::vector<size_t>{1});
  EXPECT_EQ(match("GB 500161").indices, std::vector<size_t>{2});
  EXPECT_EQ(match("GB 50016.1").indices, std::vector<size_t>{3});
  EXPECT_EQ(match("XGB 50016").indices, std::vector<size_t>{7});
  EXPECT_TRUE(match("GB 5001").indices.empty());
  EXPECT_FALSE(match("GB 5001").tied);
}

// The numbers named as replaced in the second title never make it a match for those editions.
TEST(MatchingTitlesOfOneTitle, ATitleIsAboutItsFirstNumberOnly) {
  const std::vector<std::string> titles = {
      "GB 50016-2010 建筑设计防火规范",
      "GB 50016-2014 建筑设计防火规范（代替GB 50016-2006、GBJ 16-87）",
  };
  const TitleMatches newest = matching_titles(*parse_standard_number("GB 50016"), titles);
  EXPECT_EQ(newest.indices, (std::vector<size_t>{1, 0}));
  EXPECT_FALSE(newest.tied);
  EXPECT_TRUE(matching_titles(*parse_standard_number("GB 50016-2006"), titles).indices.empty());
  EXPECT_TRUE(matching_titles(*parse_standard_number("GBJ 16-1987"), titles).indices.empty());
}

// A title is judged only by its first number. A GB/T title naming a GB edition it replaces is no
// GB match, and a title led by GB 50016 naming GB/T 50001 matches neither wanted GB/T 50001 nor
// anything else named later.
TEST(MatchingTitlesOfOneTitle, ANumberNamedLaterNeverMakesAMatch) {
  struct Case {
    const char* wanted;
    std::vector<std::string> titles;
    std::vector<size_t> matches;
  };
  const Case cases[] = {
      // GB never matches GB/T, also when the GB/T title names the GB one as replaced.
      {"GB 8", {"GB/T 8-2023 某标准（代替 GB 8-2019）", "GB 8-2019 某标准"}, {1}},
      {"GB 50016", {"GB 50016.1-2021 代替 GB 50016-2014", "GB 50016-2006 建筑设计防火规范"}, {1}},
      {"GB/T 50001", {"某标准 GB 50016-2014（参照 GB/T 50001-2017）"}, {}},
      {"GB/T 8", {"GB/T 8-2023 某标准（代替 GB 8-2019）", "GB 8-2019 某标准"}, {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matching_titles(*parse_standard_number(c.wanted), c.titles).indices, c.matches)
        << c.wanted << " in " << c.titles.front();
  }
}

TEST(MatchingTitlesOfOneTitle, EveryDashFormGivesTheYear) {
  // With the year lost, "GB 50016﹣2018" counted as the oldest edition.
  const std::vector<std::string> titles = {"GB 50016-2014 建筑设计防火规范", "GB 50016﹣2018 建筑设计防火规范",
                                           "GB 50016‒2020 建筑设计防火规范"};
  // Each dash form yields its year, so 2020, 2018 and 2014 come out in that order.
  EXPECT_EQ(matching_titles(*parse_standard_number("GB 50016"), titles).indices,
            (std::vector<size_t>{2, 1, 0}));
}

}  // namespace
}  // namespace tolvaren
