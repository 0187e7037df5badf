// A whole search and resolution through the window against the demo site on loopback: typed
// keyword, Enter, rows in the list, a double-clicked row, the address, and its copy.
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include "app/window/tests/window_fixture.h"
#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/demo_site.h"

namespace tolvaren::testing {
namespace {

// Starts the demo site before the window's own setup, so that site_host(), which dereferences
// site_, already has a live site to return.
class SearchTest : public WindowTest {
 protected:
  void SetUp() override {
    site_ = demo::start_demo_site();
    ASSERT_NE(site_, nullptr);
    WindowTest::SetUp();
    show_window();
  }
  // The window goes first and the site after it, so nothing in the window is left talking to a
  // site that has already stopped.
  void TearDown() override {
    WindowTest::TearDown();
    site_.reset();
  }
  std::string site_host() override { return site_->host(); }
  QString address_text() { return window().address_box()->text(); }
  // Polls for up to ten seconds until the address box shows exactly `text`; false if it never
  // does.
  bool wait_for_address(const QString& text) {
    return QTest::qWaitFor([&] { return address_text() == text; }, 10000);
  }
  // The click at (20, 14) gives the box focus, and Ctrl+A selects any earlier keyword so the typed
  // one replaces it instead of being appended.
  void search_for(const QString& keyword) {
    QTest::mouseClick(window().search_box(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 14));
    QTest::keyClick(window().search_box(), Qt::Key_A, Qt::ControlModifier);  // replace what is there
    type_text(window().search_box(), keyword);
    QTest::keyClick(window().search_box(), Qt::Key_Return);
  }

  std::unique_ptr<demo::DemoSite> site_;
};

TEST_F(SearchTest, EnterListsTheHitsInPageOrder) {
  search_for(QStringLiteral("GB"));
  ASSERT_TRUE(wait_for_address(QStringLiteral("搜索完毕，单击目标项分析下载地址...")));
  // The catalogue's own search gives the expected hits in page order, so row i must carry the
  // title of hit i.
  const std::vector<const demo::Standard*> expected = demo::search_catalogue("GB");
  ResultList* list = window().result_list();
  ASSERT_EQ(list->rowCount(), static_cast<int>(expected.size()));
  for (int row = 0; row < list->rowCount(); ++row) {
    EXPECT_EQ(list->cell_text(row, 0), QString::fromStdString(expected[row]->title()));
    EXPECT_TRUE(list->cell_text(row, 1).startsWith(QString::fromStdString(site_->host() + "/")));
  }
  // A second search appends its rows after the first ones.
  search_for(QStringLiteral("国家"));
  // The total is the sum of both searches' hit counts, so any row lost or cleared by the second
  // search would fail here.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return list->rowCount() ==
               static_cast<int>(expected.size() + demo::search_catalogue("国家").size());
      },
      10000));
}

TEST_F(SearchTest, NoHitShowsTheMessageThenTheStatus) {
  search_for(QStringLiteral("zzzz-no-such-standard"));
  QMessageBox* box = wait_for_message_box(10000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("没有内容，搜索失败！"));
  // While the box is open the status still reads as searching; the no-hit status appears only
  // after OK is clicked.
  EXPECT_EQ(address_text(), QStringLiteral("正在搜索，请稍后..."));
  box->button(QMessageBox::Ok)->click();
  EXPECT_TRUE(wait_for_address(QStringLiteral("没有搜索到内容，请更换关键词后重试！")));
  EXPECT_EQ(window().result_list()->rowCount(), 0);
}

TEST_F(SearchTest, DoubleClickedHitGivesItsAddressWhichCopiesOnDoubleClick) {
  search_for(QStringLiteral("Concrete"));
  ASSERT_TRUE(wait_for_address(QStringLiteral("搜索完毕，单击目标项分析下载地址...")));
  ResultList* list = window().result_list();
  ASSERT_GE(list->rowCount(), 1);
  const QRect first_row = list->visualRect(list->model()->index(0, 0));
  double_click(list->viewport(), first_row.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return address_text().startsWith("http://"); }, 10000))
      << address_text().toStdString();
  const QString address = address_text();
  EXPECT_TRUE(address.startsWith(QString::fromStdString("http://" + site_->host() + "/")));

  double_click(window().address_box(), QPoint(30, 14));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
}

TEST_F(SearchTest, DoubleClickOnAnEmptyListAsksToRetry) {
  QString message;
  dismiss_next_message_box(&message);
  double_click(window().result_list()->viewport(), QPoint(100, 100));
  // With no rows there is nothing to resolve, so the window shows this message and the address box
  // keeps its in-progress text.
  EXPECT_EQ(message, QStringLiteral("线程参数错误，青重试！"));
  EXPECT_EQ(address_text(), QStringLiteral("地址分析中..."));
}

}  // namespace
}  // namespace tolvaren::testing
