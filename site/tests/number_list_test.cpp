// parse_number_list: what a pasted or loaded list of numbers gives.
#include "site/number_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvaren {
namespace {

std::vector<std::string> normalised(const NumberList& list) {
  std::vector<std::string> texts;
  for (const StandardNumber& number : list.numbers) texts.push_back(number.normalised());
  return texts;
}

TEST(NumberList, ReadsOneNumberALineAndSkipsBlankAndCommentLines) {
  struct Case {
    std::string text;
    std::vector<std::string> numbers;
    size_t bad_line;
    std::string bad_text;
  };
  const Case cases[] = {
      {"", {}, 0, ""},
      {"\xEF\xBB\xBFGB 50016-2014\r\n\r\n# 防火\r\n  jgj3  \r\n", {"GB 50016-2014", "JGJ 3"}, 0, ""},
      {"ＧＢ／Ｔ　５０００１－２０１７\nGBJ 16-87", {"GB/T 50001-2017", "GBJ 16-1987"}, 0, ""},
      {"GB 50016\ngb50016\nGB 50016-2014", {"GB 50016", "GB 50016-2014"}, 0, ""},
      {"GB 50016\n\n建筑设计防火规范\nJGJ 3", {"GB 50016"}, 3, "建筑设计防火规范"},
      {"GB 50016-", {}, 1, "GB 50016-"},
  };
  for (const Case& c : cases) {
    const NumberList list = parse_number_list(c.text);
    EXPECT_EQ(normalised(list), c.numbers) << c.text;
    EXPECT_EQ(list.bad_line, c.bad_line) << c.text;
    EXPECT_EQ(list.bad_text, c.bad_text) << c.text;
    EXPECT_EQ(list.ok(), c.bad_line == 0) << c.text;
  }
}

TEST(NumberList, StopsAfterTheMostNumbersAListMayHold) {
  std::string text;
  for (size_t i = 0; i <= kMaxListedNumbers; ++i) text += "GB " + std::to_string(i + 1) + "\n";
  const NumberList list = parse_number_list(text);
  EXPECT_TRUE(list.too_many);
  EXPECT_FALSE(list.ok());
  EXPECT_EQ(list.numbers.size(), kMaxListedNumbers);
}

}  // namespace
}  // namespace tolvaren
