// Many workers at once on real threads and the real lock: searches and resolutions started back
// to back while earlier ones still run, and the window destroyed while workers hold or await the
// lock. Run under ThreadSanitizer as well (scripts/tsan), where any data race fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/app_fixture.h"
#include "app/texts.h"

namespace tolvaren::testing {
namespace {

constexpr int kRounds = 8;

class WorkerRace : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    site_.page(search_target("k"), "<ul>\n" + hit_line("/std/1.html", "one") +
                                       hit_line("/std/2.html", "two") + "</ul>\n");
    for (const std::string n : {"1", "2"}) {
      site_.page("/std/" + n + ".html", "<a onclick=\"window.open('d" + n + "')\">x</a>");
      site_.page("/d" + n, "<a href=\"http://files.example/" + n + ".pdf\" style=\"color:red\">");
    }
    view_.put_text(Control::编辑框_搜索, Text("k"));
  }

  // A double-click on a freshly added row for hit `n`; workers may append rows meanwhile, but
  // every row of this site resolves.
  void double_click_hit(int n) {
    view_.add_row(Text("t"), Text(site_.host() + "/std/" + std::to_string(n) + ".html"));
    view_.select_row(static_cast<int>(view_.rows().size()) - 1);
    on_result_double_clicked(view_);
  }

  size_t count_status(const Text& text) {
    const std::vector<Text> statuses = view_.statuses();
    return static_cast<size_t>(std::count(statuses.begin(), statuses.end(), text));
  }
};

TEST_F(WorkerRace, SearchesAndDoubleClicksBackToBackTakeTheLockInTurn) {
  for (int i = 0; i < kRounds; ++i) {
    on_search_clicked(view_);
    double_click_hit(1 + i % 2);
  }
  ASSERT_EQ(view_.started_workers(), 2 * kRounds);
  ASSERT_TRUE(view_.wait_for_finished_workers(2 * kRounds));

  EXPECT_EQ(view_.enters(), 2 * kRounds);
  EXPECT_EQ(view_.leaves(), 2 * kRounds);
  EXPECT_EQ(view_.calls_after_stop(), 0);
  EXPECT_TRUE(view_.messages().empty());
  EXPECT_EQ(view_.rows().size(), static_cast<size_t>(3 * kRounds));  // added ones and two hits a search
  EXPECT_EQ(count_status(Text(texts::kSearchDone)), static_cast<size_t>(kRounds));
  EXPECT_EQ(count_status(Text("http://files.example/1.pdf")) +
                count_status(Text("http://files.example/2.pdf")),
            static_cast<size_t>(kRounds));
  // The lock keeps a resolution's two requests together: nothing comes between them.
  const std::vector<std::string> requests = site_.requests();
  ASSERT_EQ(requests.size(), static_cast<size_t>(3 * kRounds));
  for (size_t i = 0; i < requests.size(); ++i) {
    if (!requests[i].starts_with("/std/")) continue;
    ASSERT_LT(i + 1, requests.size());
    EXPECT_EQ(requests[i + 1], "/d" + requests[i].substr(5, 1)) << i;
  }
}

TEST_F(WorkerRace, WindowDestroyedWhileOneHoldsTheLockAndOthersWait) {
  site_.hang(search_target("k"));
  on_search_clicked(view_);  // holds the lock while its request hangs
  ASSERT_TRUE(site_.wait_for_requests(1));
  for (int i = 0; i < kRounds; ++i) {
    on_search_clicked(view_);
    double_click_hit(1 + i % 2);
  }
  const int started = view_.started_workers();
  ASSERT_EQ(started, 1 + 2 * kRounds);
  // Stops the latest worker (a waiting resolution) and deletes the lock: the other waiters go on
  // without it, the stopped one leaves without a request and without touching the window.
  on_window_destroyed(view_);
  site_.release_hangs();
  ASSERT_TRUE(view_.wait_for_finished_workers(started));

  EXPECT_EQ(view_.calls_after_stop(), 0);
  EXPECT_EQ(view_.enters(), started);
  EXPECT_EQ(view_.leaves(), started);
  EXPECT_TRUE(view_.messages().empty());
  // Every search asked once and every resolution but the stopped one asked twice.
  EXPECT_EQ(site_.requests().size(), static_cast<size_t>(1 + kRounds + 2 * (kRounds - 1)));
  EXPECT_EQ(count_status(Text(texts::kSearchDone)), static_cast<size_t>(kRounds + 1));
}

}  // namespace
}  // namespace tolvaren::testing
