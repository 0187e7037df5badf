#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "site/hit.h"
#include "app/tests/app_fixture.h"
#include "app/texts.h"
#include "app/workers.h"

namespace tolvaren::testing {
namespace {

using SearchWorker = AppTest;
using Row = std::pair<Text, Text>;

TEST_F(SearchWorker, KeywordsReachTheSiteEscaped) {
  struct Case {
    const char* keyword_utf8;
    const char* escaped;
  };
  const Case cases[] = {
      {" ", "%20"},
      {"a b", "a%20b"},
      {"国家", "%u56FD%u5BB6"},
      {"GB/T 50001-2017", "GB/T%2050001-2017"},
      {"50%", "50%25"},
  };
  for (const Case& c : cases) search_and_wait(gbk(c.keyword_utf8));
  const auto requests = site_.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i], search_target(cases[i].escaped)) << cases[i].keyword_utf8;
  }
}

TEST_F(SearchWorker, EveryHitBecomesARowInPageOrder) {
  site_.page(search_target("abc"),
             "<html><body><ul>\n" + hit_line("/std/1.html", "GB 1-2001 第一") +
                 // no title marker: the row keeps an empty column 0
                 "<li><a href=\"/std/2.html\" target=\"_blank\" title=\"GB 2&#xD;\">x</a></li>\n" +
                 // an empty link: column 1 stays empty, never the host alone
                 hit_line("", "空链接") +
                 // a link with a scheme is still put behind the host
                 hit_line("http://other.example/3.html", "带协议") + "</ul></body></html>\n");
  search_and_wait(Text("abc"));

  const Text host(site_.host());
  const std::vector<Row> expected = {
      {gbk("GB 1-2001 第一"), Text(site_.host() + "/std/1.html")},
      {Text(""), Text(site_.host() + "/std/2.html")},
      {gbk("空链接"), Text("")},
      {gbk("带协议"), Text(site_.host() + "http://other.example/3.html")},
  };
  EXPECT_EQ(view_.rows(), expected);
  EXPECT_EQ(view_.statuses(),
            (std::vector<Text>{Text(texts::kSearching), Text(texts::kSearchDone)}));
  EXPECT_TRUE(view_.messages().empty());
  EXPECT_EQ(view_.process_events_calls(), 4);
  EXPECT_EQ(view_.enters(), 1);
  EXPECT_EQ(view_.leaves(), 1);

  // Each row is appended and filled before the next one, and the final status comes last.
  const auto effects = view_.effects();
  std::vector<Effect::Kind> kinds;
  for (const Effect& e : effects) kinds.push_back(e.kind);
  const std::vector<Effect::Kind> expected_kinds = {
      Effect::kFocus, Effect::kText, Effect::kRow, Effect::kCell, Effect::kRow, Effect::kCell,
      Effect::kRow,   Effect::kCell, Effect::kRow, Effect::kCell, Effect::kText};
  EXPECT_EQ(kinds, expected_kinds);
}

// The list is not all of the page: the status says so, as it does for a cut page.
TEST_F(SearchWorker, APageWithMoreHitsThanTheCapListsTheFirstOnesAsIncomplete) {
  constexpr int kHitsOnPage = kMaxHitsPerPage + 5;
  std::string page = "<html><body><ul>\n";
  for (int i = 0; i < kHitsOnPage; ++i) page += hit_line("/h/" + std::to_string(i), "t");
  site_.page(search_target("many"), page + "</ul></body></html>\n");
  search_and_wait(Text("many"));

  const auto rows = view_.rows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(kMaxHitsPerPage));
  EXPECT_EQ(rows.front().second, Text(site_.host() + "/h/0"));
  EXPECT_EQ(rows.back().second, Text(site_.host() + "/h/" + std::to_string(kMaxHitsPerPage - 1)));
  EXPECT_EQ(view_.statuses(),
            (std::vector<Text>{Text(texts::kSearching), Text(texts::kSearchIncomplete)}));
  EXPECT_TRUE(view_.messages().empty());
  EXPECT_EQ(view_.process_events_calls(), kMaxHitsPerPage);
}

TEST(HitCap, TheMatcherKeepsNoMoreThanTheCap) {
  std::string page;
  for (int i = 0; i < kMaxHitsPerPage + 5; ++i) page += "href=\"/" + std::to_string(i) + "&#xD\n";
  RegexMatcher matcher;
  bool more = false;
  EXPECT_EQ(find_hits(matcher, Text(page), &more), kMaxHitsPerPage);
  EXPECT_TRUE(more);
  // One beyond the cap is looked for, to tell the two apart.
  EXPECT_EQ(matcher.match_count(), kMaxHitsPerPage + 1);
  EXPECT_EQ(find_hits(matcher, Text("href=\"/a&#xD href=\"/b&#xD"), &more), 2);
  EXPECT_FALSE(more);
  EXPECT_EQ(find_hits(matcher, Text("no hit")), 0);

  // Exactly the cap: all of the page is listed.
  std::string full;
  for (int i = 0; i < kMaxHitsPerPage; ++i) full += "href=\"/" + std::to_string(i) + "&#xD\n";
  EXPECT_EQ(find_hits(matcher, Text(full), &more), kMaxHitsPerPage);
  EXPECT_FALSE(more);
}

TEST_F(SearchWorker, TwoSearchesAppend) {
  site_.page(search_target("one"), hit_line("/1.html", "一"));
  site_.page(search_target("two"), hit_line("/2.html", "二") + hit_line("/3.html", "三"));
  search_and_wait(Text("one"));
  search_and_wait(Text("two"));
  const auto rows = view_.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].first, gbk("一"));
  EXPECT_EQ(rows[1].first, gbk("二"));
  EXPECT_EQ(rows[2].first, gbk("三"));
  EXPECT_EQ(view_.enters(), 2);
  EXPECT_EQ(view_.leaves(), 2);
}

TEST_F(SearchWorker, APageWithoutHitsFailsAfterTheMessage) {
  struct Case {
    const char* name;
    std::string page;  // empty: the site answers 404 without a body
  };
  const Case cases[] = {
      {"404", ""},
      {"no hit", "<html><a href=\"/x.html\">no hover text</a></html>"},
      {"marker on another line", "<a href=\"/x.html\" title=\"标题：x\n&#xD;\">"},
      {"upper-case HREF", "<a HREF=\"/x.html\" target=\"_blank\" title=\"标题：x&#xD;\">"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string keyword = "k" + std::to_string(run++);
    if (!c.page.empty()) site_.page(search_target(keyword), c.page);
    view_.hold_messages(true);
    view_.put_text(Control::编辑框_搜索, Text(keyword));
    on_search_clicked(view_);
    ASSERT_TRUE(view_.wait_for_messages(static_cast<size_t>(run)));
    // The lock is already free while the message is open; the status waits for the answer.
    EXPECT_EQ(view_.leaves(), run);
    EXPECT_EQ(view_.statuses().back(), Text(texts::kSearching));
    view_.answer_message();
    ASSERT_TRUE(view_.wait_for_finished_workers(run));
    EXPECT_EQ(view_.messages().back(), Text(texts::kSearchFailed));
    EXPECT_EQ(view_.statuses().back(), Text(texts::kNothingFound));
  }
  EXPECT_TRUE(view_.rows().empty());
  EXPECT_EQ(view_.enters(), run);
}

TEST_F(SearchWorker, NoNetworkFailsAndDoesNotHoldUpTheNextSearch) {
  // A port that nothing listens on any more.
  int dead_port = 0;
  {
    TestSite gone;
    dead_port = gone.port();
  }
  view_.set_site_host(Text("127.0.0.1:" + std::to_string(dead_port)));
  view_.hold_messages(true);
  view_.put_text(Control::编辑框_搜索, Text("abc"));
  on_search_clicked(view_);
  ASSERT_TRUE(view_.wait_for_messages(1));
  on_search_clicked(view_);  // the open message does not hold the lock
  ASSERT_TRUE(view_.wait_for_messages(2));
  EXPECT_EQ(view_.statuses(), std::vector<Text>(2, Text(texts::kSearching)));
  view_.answer_message();
  view_.answer_message();
  ASSERT_TRUE(view_.wait_for_finished_workers(2));
  EXPECT_EQ(view_.statuses().back(), Text(texts::kNothingFound));
  EXPECT_EQ(view_.enters(), 2);
  EXPECT_EQ(view_.leaves(), 2);
}

TEST_F(SearchWorker, AWaitingSearchReadsTheKeywordOnceItHasTheLock) {
  // A resolution whose detail page fails keeps the lock while its message is open.
  view_.hold_messages(true);
  view_.add_row(Text("t"), Text(site_.host() + "/missing.html"));
  view_.select_row(0);
  on_result_double_clicked(view_);
  ASSERT_TRUE(view_.wait_for_messages(1));

  site_.page(search_target("later"), hit_line("/l.html", "后来"));
  view_.put_text(Control::编辑框_搜索, Text("first"));
  on_search_clicked(view_);
  view_.put_text(Control::编辑框_搜索, Text("later"));
  // The search is stuck at the lock: no request, and its status stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(site_.requests().size(), 1u);
  EXPECT_EQ(view_.statuses().back(), Text(texts::kSearching));

  view_.answer_message();
  ASSERT_TRUE(view_.wait_for_finished_workers(2));
  EXPECT_EQ(site_.requests().back(), search_target("later"));
  EXPECT_EQ(view_.statuses().back(), Text(texts::kSearchDone));
  EXPECT_EQ(view_.enters(), 2);
  EXPECT_EQ(view_.leaves(), 2);
}

TEST_F(SearchWorker, StoppedWhileItsRequestHangsItLeavesAtOnce) {
  site_.hang(search_target("slow"));
  view_.put_text(Control::编辑框_搜索, Text("slow"));
  on_search_clicked(view_);
  ASSERT_TRUE(site_.wait_for_requests(1));
  on_window_destroyed(view_);  // stops the latest worker and deletes the lock
  // The request still hangs on the site, yet the worker has returned.
  ASSERT_TRUE(view_.wait_for_finished_workers(1));
  EXPECT_EQ(view_.calls_after_stop(), 0);
  EXPECT_EQ(view_.statuses(), std::vector<Text>{Text(texts::kSearching)});
  EXPECT_TRUE(view_.messages().empty());
  EXPECT_EQ(view_.leaves(), 1);
}

}  // namespace
}  // namespace tolvaren::testing
