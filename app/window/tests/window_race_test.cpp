// Workers racing the real window: searches and double-clicks started back to back, all reaching
// the window through blocking calls to the GUI thread, and the window closed while one worker
// holds the lock and others wait for it. Run under ThreadSanitizer as well (scripts/tsan).
#include <string>

#include "app/handlers.h"
#include "tests/support/test_site.h"
#include "app/window/tests/window_fixture.h"

namespace tolvaren::testing {
namespace {

constexpr int kRounds = 4;
const std::string kSearchTarget = "/search.aspx?searchtype=0&Keyword=k";

std::string hit_line(const std::string& link, const std::string& title) {
  return "<li><a href=\"" + link + "\" target=\"_blank\" title=\"标题：" + title +
         "&#xD;\">" + title + "</a></li>\n";
}

class WindowRaceTest : public WindowTest {
 protected:
  void SetUp() override {
    site_.page(kSearchTarget, "<ul>\n" + hit_line("/std/1.html", "one") +
                                  hit_line("/std/2.html", "two") + "</ul>\n");
    for (const std::string n : {"1", "2"}) {
      site_.page("/std/" + n + ".html", "<a onclick=\"window.open('d" + n + "')\">x</a>");
      site_.page("/d" + n, "<a href=\"http://files.example/" + n + ".pdf\" style=\"color:red\">");
    }
    WindowTest::SetUp();
    show_window();
    view().set_control_text(Control::编辑框_搜索, Text("k"));
  }
  void TearDown() override {
    site_.release_hangs();
    WindowTest::TearDown();
  }
  std::string site_host() override { return site_.host(); }

  // A user's double-click on a new row that links hit `n`.
  void double_click_hit(int n) {
    ResultList* list = window().result_list();
    const int row = list->append_row(QStringLiteral("t"));
    list->set_cell(row, 1, QString::fromStdString(site_.host() + "/std/" + std::to_string(n) + ".html"));
    list->selectRow(row);
    on_result_double_clicked(view());
  }
  bool wait_for_workers() {
    return QTest::qWaitFor([&] { return view().running_workers() == 0; }, 20000);
  }

  TestSite site_;
};

TEST_F(WindowRaceTest, SearchesAndDoubleClicksBackToBackAllReachTheWindow) {
  for (int i = 0; i < kRounds; ++i) {
    on_search_clicked(view());
    double_click_hit(1 + i % 2);
  }
  ASSERT_TRUE(wait_for_workers());
  EXPECT_TRUE(open_message_boxes().isEmpty());
  EXPECT_EQ(window().result_list()->rowCount(), 3 * kRounds);  // added rows and two hits a search
  EXPECT_EQ(site_.requests().size(), static_cast<size_t>(3 * kRounds));
  // Some worker finished last; whichever it was, the box shows a whole status or address.
  const QString address = window().address_box()->text();
  EXPECT_TRUE(address.startsWith(QStringLiteral("http://files.example/")) ||
              address == QStringLiteral("搜索完毕，单击目标项分析下载地址..."))
      << address.toStdString();
}

TEST_F(WindowRaceTest, ClosedWhileOneHoldsTheLockAndOthersWait) {
  site_.hang(kSearchTarget);
  on_search_clicked(view());  // holds the lock while its request hangs
  ASSERT_TRUE(QTest::qWaitFor([&] { return site_.requests().size() == 1; }, 10000));
  for (int i = 0; i < kRounds; ++i) {
    on_search_clicked(view());
    double_click_hit(1 + i % 2);
  }
  // Stops the latest worker (a waiting resolution) and deletes the lock; the others go on
  // against the closed window, which the program keeps until it quits.
  window().close();
  site_.release_hangs();
  ASSERT_TRUE(wait_for_workers());
  EXPECT_TRUE(open_message_boxes().isEmpty());
  // Every search asked once, every resolution but the stopped one twice.
  EXPECT_EQ(site_.requests().size(), static_cast<size_t>(1 + kRounds + 2 * (kRounds - 1)));
  EXPECT_EQ(window().result_list()->rowCount(), kRounds + 2 * (kRounds + 1));
}

}  // namespace
}  // namespace tolvaren::testing
