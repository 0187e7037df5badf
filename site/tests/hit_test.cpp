// Scraping a results page: which stretches the hit pattern takes as hits, and the row cut out
// of each hit. Runs the matcher exactly as the search does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/hit.h"
#include "site/page_fetch.h"
#include "regex/regex_matcher.h"

namespace tolvaren {
namespace {

const std::string kTitle = "\xB1\xEA\xCC\xE2\xA3\xBA";  // 标题：
const std::string kGuojia = "\xB9\xFA\xBC\xD2";         // 国家
const std::string kZhongwen = "\xD6\xD0\xCE\xC4";       // 中文
const Text kHost("std.example");

// A result entry as the site writes it: link, then the title up to "&#xD".
std::string entry(const std::string& link, const std::string& title) {
  return "<a href=\"" + link + "\" target=\"_blank\" title=\"" + kTitle + title +
         "&#xD;&#xA;\">x</a>";
}

struct Row {
  std::string title;
  std::string link_cell;
  bool operator==(const Row&) const = default;
};

std::vector<Row> rows_of(const std::string& page) {
  RegexMatcher matcher;
  EXPECT_TRUE(matcher.execute(Text(kHitPattern), Text(page), false, true, true));
  std::vector<Row> rows;
  for (int32_t i = 1; i <= matcher.match_count(); ++i) {
    const HitRow row = cut_hit(matcher.match_text(i), kHost);
    rows.push_back({row.title.bytes(), row.link_cell.bytes()});
  }
  return rows;
}

TEST(HitPattern, TwoHitsOnOneLineAndNoneAcrossLines) {
  const std::string page = "<p>" + entry("/d/1.html", "A") + " " + entry("/d/2.html", "B") +
                           "\n<a href=\"/d/3.html\" target=\"_blank\" title=\"" + kTitle +
                           "C\n&#xD;\">\n";
  EXPECT_EQ(rows_of(page), (std::vector<Row>{{"A", "std.example/d/1.html"},
                                             {"B", "std.example/d/2.html"}}));
}

TEST(HitPattern, UpperCaseHrefStartsNoHit) {
  EXPECT_TRUE(rows_of("<A HREF=\"/d/1\" target=\"_blank\" title=\"" + kTitle + "A&#xD;\n")
                  .empty());
}

TEST(HitPattern, HrefInsideAnEarlierHitBelongsToIt) {
  // The first href runs to the first "&#xD", swallowing the second href.
  const std::string page =
      "href=\"/d/1\" target=\"_self\" href=\"/d/2\" target=\"_blank\" " + kTitle + "A&#xD;";
  EXPECT_EQ(rows_of(page), (std::vector<Row>{{"A", "std.example/d/1"}}));
}

TEST(HitPattern, OnlyLineFeedEndsALine) {
  // Lines ending in CR LF keep their hits; a lone CR inside a hit does not break it.
  const std::string page = entry("/d/1", "A") + "\r\n" + "<a href=\"/d/2\" target=\"x\"\r" +
                           kTitle + "B&#xD;\r\n" + "<a href=\"/d/3\" target=\"x\"\r\n&#xD;\r\n";
  EXPECT_EQ(rows_of(page), (std::vector<Row>{{"A", "std.example/d/1"},
                                             {"B", "std.example/d/2"}}));
}

TEST(HitPattern, ChineseAroundTheMarkers) {
  const std::string first = entry("/d/" + kZhongwen + ".html", kGuojia + "GB 1");
  const std::string page = kZhongwen + kGuojia + first + kZhongwen + entry("/d/2", kGuojia);
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.execute(Text(kHitPattern), Text(page), false, true, true));
  ASSERT_EQ(matcher.match_count(), 2);

  // The engine places the first hit at UTF-16 position 7 (four Chinese characters and "<a ");
  // read as a byte position, the search from there finds it at byte offset 11.
  int32_t offset = 99;
  const Text hit = matcher.match_text(1, &offset);
  EXPECT_EQ(offset, 11);
  EXPECT_EQ(page.substr(11, hit.bytes().size()), hit.bytes());
  const HitRow row = cut_hit(hit, kHost);
  EXPECT_EQ(row.title, Text(kGuojia + "GB 1"));
  EXPECT_EQ(row.link_cell, Text("std.example/d/" + kZhongwen + ".html"));

  // Only one "href" after the second hit's UTF-16 position: the offset is exact.
  matcher.match_text(2, &offset);
  EXPECT_EQ(offset, static_cast<int32_t>(page.rfind("href")));
}

TEST(HitPattern, PathologicalLineEnds) {
  // A long line full of hit starts and no "&#xD" makes a naive engine quadratic; the run must
  // end, and the hit on the next line is still found.
  std::string page;
  for (int i = 0; i < 40000; ++i) page += "<a href=\"/d/" + std::to_string(i) + "\" target>D ";
  page += "\n" + entry("/d/last", "Z") + "\n";
  EXPECT_EQ(rows_of(page), (std::vector<Row>{{"Z", "std.example/d/last"}}));
}

TEST(CutHit, RowsOfIncompleteHits) {
  struct Case {
    const char* name;
    std::string match;
    Row row;
  };
  const Case cases[] = {
      {"complete", "href=\"/a/b.html\" target=\"_blank\" title=\"" + kTitle + "T&#xD",
       {"T", "std.example/a/b.html"}},
      {"no title marker", "href=\"/a\" target=\"_blank\" title=\"T&#xD", {"", "std.example/a"}},
      {"empty link", "href=\"\" target=\"_blank\" " + kTitle + "T&#xD", {"T", ""}},
      {"no link end", "href=\"/a\" " + kTitle + "T&#xD", {"T", ""}},
      {"link with a scheme", "href=\"http://x/y\" target=\"t\" " + kTitle + "T&#xD",
       {"T", "std.example" "http://x/y"}},
      {"markers fold ASCII case", "href=\"/a\" TARGET=\"t\" " + kTitle + "T&#xd",
       {"T", "std.example/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HitRow row = cut_hit(Text(c.match), kHost);
    EXPECT_EQ((Row{row.title.bytes(), row.link_cell.bytes()}), c.row);
  }
}

TEST(PageText, ConvertsUtf8ToGbkUpToTheFirstNul) {
  // 标题：国家 in UTF-8, then a NUL and more.
  const std::string body = "a\xE6\xA0\x87\xE9\xA2\x98\xEF\xBC\x9A\xE5\x9B\xBD\xE5\xAE\xB6" +
                           std::string(1, '\0') + "tail";
  EXPECT_EQ(page_text(Bytes(body)), Text("a" + kTitle + kGuojia));
  EXPECT_EQ(page_text(Bytes()), Text(""));
}

}  // namespace
}  // namespace tolvaren
