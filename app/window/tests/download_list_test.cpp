// The download list without a site: the coalescing of the batch's changes, the model's running
// counts, and the buttons its delegate paints, clicked as a user clicks them.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <thread>

#include "app/window/coalesced_states.h"
#include "app/window/download_list.h"
#include "app/window/download_list_model.h"
#include "app/window/open_download_dialog.h"
#include "app/window/row_actions_delegate.h"
#include "app/window/tests/window_fixture.h"
#include "tests/support/temp_folder.h"

namespace tolvaren::testing {
namespace {

ItemState in_phase(ItemPhase phase, std::string reason = "") {
  ItemState state;
  state.phase = phase;
  state.reason = std::move(reason);
  return state;
}

TEST(CoalescedStates, KeepsTheLatestStateOfEachItemOnceUntilTaken) {
  CoalescedStates states(3);
  EXPECT_TRUE(states.put(2, in_phase(ItemPhase::resolving)));  // the first change asks for a take
  EXPECT_FALSE(states.put(0, in_phase(ItemPhase::resolving)));
  EXPECT_FALSE(states.put(2, in_phase(ItemPhase::failed, "gone")));
  EXPECT_FALSE(states.put(3, in_phase(ItemPhase::saved)));  // no such item
  const auto taken = states.take();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].first, 2u);
  EXPECT_EQ(taken[0].second.phase, ItemPhase::failed);
  EXPECT_EQ(taken[0].second.reason, "gone");
  EXPECT_EQ(taken[1].first, 0u);
  EXPECT_TRUE(states.take().empty());
  EXPECT_TRUE(states.put(2, in_phase(ItemPhase::waiting)));  // a new round after the take
}

TEST(DownloadListModel, KeepsItsCountsAsRowsChange) {
  test_application();
  DownloadListModel model(std::make_shared<const std::vector<BatchItem>>(
      std::vector<BatchItem>{{"a", "l/a"}, {"b", "l/b"}, {"c", "l/c"}, {"d", "l/d"}}));
  EXPECT_EQ(model.done_thousandths(), 0);
  ItemState half = in_phase(ItemPhase::downloading);
  half.progress.bytes_done = 50;
  half.progress.total = 100;
  model.apply({{0, in_phase(ItemPhase::saved)}, {1, in_phase(ItemPhase::failed, "x")}, {2, half},
               {9, in_phase(ItemPhase::saved)}});
  EXPECT_EQ(model.saved(), 1);
  EXPECT_EQ(model.failed(), 1);
  EXPECT_EQ(model.done_thousandths(), (1000 + 1000 + 500) / 4);
  // A retried row waits again; a row saved twice counts once.
  model.apply({{1, in_phase(ItemPhase::waiting)}, {0, in_phase(ItemPhase::saved)}});
  EXPECT_EQ(model.saved(), 1);
  EXPECT_EQ(model.failed(), 0);
  EXPECT_EQ(model.data(model.index(1, DownloadListModel::kStateColumn)).toString(),
            QStringLiteral("等待中"));
  EXPECT_EQ(model.data(model.index(3, DownloadListModel::kTitleColumn)).toString(), QStringLiteral("d"));
  EXPECT_TRUE(model.enabled(3, RowAction::cancel));
  EXPECT_FALSE(model.enabled(0, RowAction::cancel));
  EXPECT_TRUE(model.enabled(0, RowAction::open_folder));
  EXPECT_EQ(DownloadListModel(std::make_shared<const std::vector<BatchItem>>()).done_thousandths(),
            1000);
}

// A file the folder had already is counted apart from the saved ones; a failed row's whole
// reason is in its tool tip, which the toolkit wraps (rich text); a further batch's rows come
// after the others.
TEST(DownloadListModel, CountsAlreadySavedApartAndShowsTheWholeReason) {
  test_application();
  DownloadListModel model(std::make_shared<const std::vector<BatchItem>>(
      std::vector<BatchItem>{{"a", "l/a"}, {"b", "l/b"}}));
  const std::string reason(300, 'x');
  model.apply({{0, in_phase(ItemPhase::already_saved)}, {1, in_phase(ItemPhase::failed, reason + " <end>")}});
  EXPECT_EQ(model.saved(), 0);
  EXPECT_EQ(model.already_saved(), 1);
  const QString tip =
      model.data(model.index(1, DownloadListModel::kStateColumn), Qt::ToolTipRole).toString();
  EXPECT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
  EXPECT_NE(tip.indexOf(QString::fromStdString(reason) + QStringLiteral(" &lt;end&gt;")), -1);

  model.append(std::make_shared<const std::vector<BatchItem>>(std::vector<BatchItem>{{"c", "l/c"}}));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(2, DownloadListModel::kTitleColumn)).toString(), QStringLiteral("c"));
  EXPECT_EQ(model.data(model.index(1, DownloadListModel::kTitleColumn)).toString(), QStringLiteral("b"));
  model.apply({{2, in_phase(ItemPhase::saved)}});
  EXPECT_EQ(model.saved(), 1);
  EXPECT_EQ(model.done_thousandths(), 1000);
}

class DownloadListTest : public ::testing::Test {
 protected:
  void SetUp() override { test_application(); }
  // A list whose resolver fails row 1 at once and holds row 0 until it is cancelled; a row
  // "wait" is told to wait by the site first.
  DownloadListWindow* open_list(std::vector<BatchItem> items) {
    BatchSettings settings;
    settings.folder = folder_.path();
    auto* list = new DownloadListWindow(
        std::move(items), settings,
        [this](const BatchItem& item, const std::atomic<bool>& cancel,
               const SiteWaitListener& on_site_wait) {
          ++resolutions_;
          if (item.link == "wait") on_site_wait(7);
          if (item.link == "hold" || item.link == "wait") {
            while (!cancel) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
          return ItemResolution{"", "没有下载地址"};
        },
        {});
    list->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
    return list;
  }
  void click(DownloadListWindow* list, int row, RowAction action) {
    QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->action_rect(row, action).center());
  }
  TempFolder folder_;
  std::atomic<int> resolutions_{0};
};

TEST_F(DownloadListTest, TheRowsButtonsCancelAndRetry) {
  DownloadListWindow* list = open_list({{"held", "hold"}, {"fails", "fail"}});
  EXPECT_EQ(list->windowTitle(), QStringLiteral("下载列表"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->row_state_text(1) == QStringLiteral("失败：没有下载地址"); }, 5000));
  EXPECT_EQ(list->row_state_text(0), QStringLiteral("解析中"));
  // A disabled button does nothing: row 0 cannot be retried while it runs.
  click(list, 0, RowAction::retry);
  EXPECT_EQ(list->row_state_text(0), QStringLiteral("解析中"));

  // Row 0's round holds the resolver until the cancel; then row 1 can be resolved again.
  click(list, 0, RowAction::cancel);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->failed() == 2; }, 5000));
  EXPECT_TRUE(list->batch()->state(0).cancelled);
  EXPECT_EQ(list->summary()->text(), QStringLiteral("已保存 0 / 2，失败 2"));
  EXPECT_EQ(list->overall()->value(), list->overall()->maximum());
  const int before = resolutions_;
  click(list, 1, RowAction::retry);
  ASSERT_TRUE(QTest::qWaitFor([&] { return resolutions_ > before; }, 5000));
  // The buttons fit in their column.
  EXPECT_LE(list->action_rect(0, RowAction::open_folder).right(),
            list->table()->columnViewportPosition(DownloadListWindow::kActionsColumn) +
                list->table()->columnWidth(DownloadListWindow::kActionsColumn));
  list->close();
}

// A site's wait while a row resolves shows in the row, and goes with the resolution.
TEST_F(DownloadListTest, ARowShowsTheSitesWaitWhileItResolves) {
  DownloadListWindow* list = open_list({{"waits", "wait"}});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return list->row_state_text(0) == QStringLiteral("解析中 网站要求等待 7 秒"); }, 5000));
  click(list, 0, RowAction::cancel);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->failed() == 1; }, 5000));
  EXPECT_FALSE(list->batch()->state(0).progress.site_wait_seconds.has_value());
  list->close();
}

// The menu key offers the current row's actions, enabled as its buttons are.
TEST_F(DownloadListTest, TheMenuKeyOffersTheRowsActions) {
  DownloadListWindow* list = open_list({{"held", "hold"}, {"fails", "fail"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->row_state_text(1) == QStringLiteral("失败：没有下载地址"); }, 5000));
  QTableView* table = list->table();
  table->setCurrentIndex(list->model()->index(1, 0));
  const QPoint at = table->visualRect(table->currentIndex()).center();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, table->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(table->viewport(), &event);
  QMenu* menu = nullptr;
  for (QMenu* m : list->findChildren<QMenu*>()) {
    if (m->isVisible()) menu = m;
  }
  ASSERT_NE(menu, nullptr);
  QStringList enabled;
  for (QAction* action : menu->actions()) {
    if (action->isEnabled()) enabled << action->text();
  }
  EXPECT_EQ(enabled, (QStringList{QStringLiteral("重试"), QStringLiteral("打开文件夹")}));
  menu->close();
  list->close();
}

// A large batch whose every item fails at once: each row ends up showing its failure, and the
// counts below the list add up, however the changes were merged.
TEST_F(DownloadListTest, EveryChangeOfALargeBatchReachesItsRow) {
  std::vector<BatchItem> items;
  for (int i = 0; i < 3000; ++i) items.push_back({"标准 " + std::to_string(i), "fail"});
  DownloadListWindow* list = open_list(std::move(items));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->failed() == 3000; }, 60000));
  EXPECT_EQ(list->summary()->text(), QStringLiteral("已保存 0 / 3000，失败 3000"));
  for (int row : {0, 1499, 2999}) EXPECT_EQ(list->row_state_text(row), QStringLiteral("失败：没有下载地址"));
  list->close();
}

// The main window's closing stops every download window, dialogs and lists alike.
TEST_F(DownloadListTest, CancelAllDownloadsStopsAndClosesTheLists) {
  QPointer<DownloadListWindow> list = open_list({{"held", "hold"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->row_state_text(0) == QStringLiteral("解析中"); }, 5000));
  cancel_all_downloads();
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, 5000));
}

}  // namespace
}  // namespace tolvaren::testing
