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

TEST(NumberList, TakesEachLinesFirstNumberAndNamesTheLinesWithoutOne) {
  struct Case {
    std::string text;
    std::vector<std::string> numbers;
    std::vector<size_t> skipped_lines;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"\xEF\xBB\xBFGB 50016-2014\r\n\r\n# 防火\r\n  jgj3  \r\n", {"GB 50016-2014", "JGJ 3"}, {}},
      {"ＧＢ／Ｔ　５０００１－２０１７\nGBJ 16-87", {"GB/T 50001-2017", "GBJ 16-1987"}, {}},
      // A number repeated counts once; another edition of it is another number.
      {"GB 50016\ngb50016\nGB 50016-2014", {"GB 50016", "GB 50016-2014"}, {}},
      // A line without a number is skipped and named; the list goes on.
      {"GB 50016\n\n建筑设计防火规范\nJGJ 3", {"GB 50016", "JGJ 3"}, {3}},
      {"GB 50016-", {"GB 50016"}, {}},
      // The rest of the line is ignored: a title, the edition's note, other cells.
      {"GB 50016-2014 建筑设计防火规范（2018年版）\nGB/T 50001-2017\t房屋建筑制图统一标准\t2018",
       {"GB 50016-2014", "GB/T 50001-2017"}, {}},
      {"编号,名称,备注\r\nGB 50016-2014,建筑设计防火规范,\r\n\"GB/T 50001-2017\",\"制图, 统一标准\"\r\n,,\r\n",
       {"GB 50016-2014", "GB/T 50001-2017"}, {1, 4}},
      {"1,GB 50016-2014,代替 GB 50016-2006\n", {"GB 50016-2014"}, {}},
      // A tab typed inside a number splits it into cells; the line still gives it.
      {"GB\t50016-2014\t建筑设计防火规范\nGB/T\t50001 -\t2017\nDB11/\tT 687\n",
       {"GB 50016-2014", "GB/T 50001-2017", "DB11/T 687"}, {}},
      // ... but a number column wins over a number named in the title before it.
      {"混凝土结构设计规范（代替GB 50010-2002）\tGB 50010-2010\n", {"GB 50010-2010"}, {}},
  };
  for (const Case& c : cases) {
    const NumberList list = parse_number_list(c.text);
    EXPECT_EQ(normalised(list), c.numbers) << c.text;
    EXPECT_EQ(list.skipped_lines, c.skipped_lines) << c.text;
    EXPECT_EQ(list.skipped, c.skipped_lines.size()) << c.text;
    EXPECT_TRUE(list.ok()) << c.text;
  }
}

// Lists as people keep them: the line ends of an old Mac editor, a stray NUL, cells of a CSV that
// span lines. Every number arrives, and a line without one is named by its line in the file.
TEST(NumberList, ReadsEachLineEndAndEachCsvRecordAsItsWriterMeantIt) {
  struct Case {
    std::string what;
    std::string text;
    std::vector<std::string> numbers;
    std::vector<size_t> skipped_lines;
  };
  const Case cases[] = {
      {"lone CRs end lines", "GB 50016-2014\rJGJ 3\rGB/T 50001-2017\r标题\rDB11/T 687",
       {"GB 50016-2014", "JGJ 3", "GB/T 50001-2017", "DB11/T 687"}, {4}},
      {"CR LF and lone CR mixed", "GB 1\r\n\rGB 2\n\nGB 3", {"GB 1", "GB 2", "GB 3"}, {}},
      {"a NUL inside a year", std::string("GB 50016-201\0" "4\nJGJ 3-2010\n", 26), {"GB 50016-2014", "JGJ 3-2010"}, {}},
      {"a NUL at the end of a line", std::string("GB 1\0\nGB 2\0\0", 12), {"GB 1", "GB 2"}, {}},
      // Excel's CSV: a title with a line break is one quoted cell; the number column counts, not
      // a number inside the title.
      {"a quoted cell over two lines",
       "编号,名称\r\nGB 50016-2014,\"建筑设计防火规范\r\n代替 GB 50016-2006\"\r\nJGJ 3,高层\r\n",
       {"GB 50016-2014", "JGJ 3"}, {1}},
      {"the title column first", "名称,编号\n\"防火规范\n（代替 GB 50016-2006）\",GB 50016-2014\n\"高层\",JGJ 3\n",
       {"GB 50016-2014", "JGJ 3"}, {1}},
      {"a quoted cell with a quote and a comma", "\"规范 \"\"甲\"\", 乙\",GB 1\n", {"GB 1"}, {}},
      {"a record without a number is named by its first line", "GB 1\n\"标题\n续\",无\nGB 2", {"GB 1", "GB 2"}, {2}},
      {"a line after a multi-line cell keeps its line number", "\"a\nb\nc\",x\n标题\nGB 9", {"GB 9"}, {1, 4}},
      {"tab-separated with a quoted cell", "GB 1\t\"规范\n代替 GB 2\"\nGB 3\tx", {"GB 1", "GB 3"}, {}},
      // A quote that never closes is a character of its line, not the start of a cell that
      // swallows the rest of the list.
      {"an unclosed quote", "\"GB 1 规范\nGB 2\nGB 3", {"GB 1", "GB 2", "GB 3"}, {}},
      {"a quote that closes inside a later line's cell", "\"GB 1 规范\nGB 2 \"x\"", {"GB 1", "GB 2"}, {}},
      {"a quote inside a cell", "GB 50016-2014 \"防火\"\nGB 2", {"GB 50016-2014", "GB 2"}, {}},
  };
  for (const Case& c : cases) {
    const NumberList list = parse_number_list(c.text);
    EXPECT_EQ(normalised(list), c.numbers) << c.what;
    EXPECT_EQ(list.skipped_lines, c.skipped_lines) << c.what;
  }
}

TEST(NumberList, ReadsTheListInEveryEncodingItsEditorsWrite) {
  // "GB 50016-2014 建筑\r\n编号\r\nJGJ 3" as UTF-8, UTF-16 LE and BE after their marks, and GBK.
  const std::string utf16le("\xFF\xFE" "G\0B\0 \0" "5\0" "0\0" "0\0" "1\0" "6\0-\0" "2\0" "0\0" "1\0" "4\0 \0"
                            "\xFA\x5E\x51\x7B\r\0\n\0\x16\x7F\xF7\x53\r\0\n\0J\0G\0J\0 \0" "3\0",
                            56);
  std::string utf16be = utf16le;
  for (size_t i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
  const std::string gbk = "GB 50016-2014 \xBD\xA8\xD6\xFE\r\n\xB1\xE0\xBA\xC5\r\nJGJ 3";
  // Notepad++ and others save UTF-16 without a mark too.
  const std::string utf16le_bare = utf16le.substr(2);
  const std::string utf16be_bare = utf16be.substr(2);
  for (const std::string& bytes : {std::string("GB 50016-2014 建筑\r\n编号\r\nJGJ 3"),
                                   "\xEF\xBB\xBF" + std::string("GB 50016-2014 建筑\r\n编号\r\nJGJ 3"),
                                   utf16le, utf16be, utf16le_bare, utf16be_bare, gbk}) {
    const NumberList list = parse_number_list(bytes);
    EXPECT_EQ(normalised(list), (std::vector<std::string>{"GB 50016-2014", "JGJ 3"})) << bytes;
    EXPECT_EQ(list.skipped_lines, std::vector<size_t>{2}) << bytes;
  }
}

TEST(NumberList, NamesOnlySoManySkippedLinesAndCountsTheRest) {
  std::string text;
  for (size_t i = 0; i < kMaxNamedSkippedLines + 5; ++i) text += "标题\n";
  const NumberList list = parse_number_list(text + "GB 1\n");
  EXPECT_EQ(list.skipped_lines.size(), kMaxNamedSkippedLines);
  EXPECT_EQ(list.skipped, kMaxNamedSkippedLines + 5);
  EXPECT_EQ(normalised(list), std::vector<std::string>{"GB 1"});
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
