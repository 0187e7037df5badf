// look_up_number against a loopback site: the search the number makes and the hits it keeps.
#include "site/number_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_site.h"
#include "text/charset.h"

namespace tolvaren {
namespace {

// Builds one item of a results list: the link sits between href=" and the quote before target, and
// the title between "标题：" and the first "&#xD;".
std::string hit_line(const std::string& link, const std::string& title) {
  return "<li><a href=\"" + link + "\" target=\"_blank\" title=\"标题：" + title +
         "&#xD;发布日期：2020-01-01&#xD;\">" + title + "</a></li>\n";
}

// The search keyword drops the year, so "gb50016" asks for "GB 50016" (the space sent as %20). Of
// the five hits only c (2014, written full-width) and a (2006) are GB 50016. b has another code, d
// another number and e is a part. c comes first as the newer edition, and with one title per
// edition nothing is tied.
TEST(NumberLookup, SearchesWithoutTheYearAndKeepsTheNumbersEditionsNewestFirst) {
  testing::TestSite site;
  site.page("/search.aspx?searchtype=0&Keyword=GB%2050016",
            hit_line("/a.html", "GB 50016-2006 建筑设计防火规范") +
                hit_line("/b.html", "GB/T 50016-2020 不同的标准") +
                hit_line("/c.html", "建筑设计防火规范 ＧＢ　５００１６－２０１４") +
                hit_line("/d.html", "GB 500161-2010 另一个") +
                hit_line("/e.html", "GB 50016.1-2018 第1部分"));
  const Text host(site.host());
  const PageFetchLimits limits;

  const NumberLookup any = look_up_number(*parse_standard_number("gb50016"), host, limits, nullptr);
  EXPECT_TRUE(any.whole);
  EXPECT_EQ(any.hits_searched, 5u);
  ASSERT_EQ(any.matches.size(), 2u);
  EXPECT_EQ(any.matches[0].link_cell.view(), site.host() + "/c.html");
  EXPECT_EQ(any.matches[1].link_cell.view(), site.host() + "/a.html");
  EXPECT_FALSE(any.tied);

  // Only the 2006 edition is kept. The title comes back as GBK bytes, so it is converted before it
  // is compared.
  const NumberLookup old =
      look_up_number(*parse_standard_number("GB 50016-2006"), host, limits, nullptr);
  ASSERT_EQ(old.matches.size(), 1u);
  EXPECT_EQ(gbk_to_utf8(old.matches[0].title.view()), "GB 50016-2006 建筑设计防火规范");

  // No 1999 edition is listed, yet the same yearless search ran and all five hits were read.
  const NumberLookup none =
      look_up_number(*parse_standard_number("GB 50016-1999"), host, limits, nullptr);
  EXPECT_TRUE(none.matches.empty());
  EXPECT_EQ(none.hits_searched, 5u);
}

TEST(NumberLookup, ADeadSiteFindsNothing) {
  // Exactly one request is made; a 404 with an empty body gives no hits and no second try.
  testing::TestSite site;  // no results page: a 404 with an empty body
  const NumberLookup lookup = look_up_number(*parse_standard_number("JGJ 3"), Text(site.host()),
                                             PageFetchLimits{}, nullptr);
  EXPECT_TRUE(lookup.matches.empty());
  EXPECT_EQ(lookup.hits_searched, 0u);
  EXPECT_EQ(site.requests(), std::vector<std::string>{"/search.aspx?searchtype=0&Keyword=JGJ%203"});
}

}  // namespace
}  // namespace tolvaren
