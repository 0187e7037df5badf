// The MainView operations as the workers use them: synchronous from a worker thread, silent for
// a stopped worker, GBK in and out, and a message box that leaves the window usable.
#include <QClipboard>
#include <QGuiApplication>
#include <atomic>
#include <thread>

#include "app/shared_state.h"
#include "app/window/tests/window_fixture.h"

namespace tolvaren::testing {
namespace {

class MainViewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    show_window();
  }
  // Runs `routine` as a worker and keeps the GUI thread's events going until it has finished.
  void run_worker(const std::function<void()>& routine) {
    std::atomic<bool> done{false};
    ASSERT_TRUE(view().start_worker([&] {
      routine();
      done = true;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  }
};

TEST_F(MainViewTest, WorkerCallsCompleteBeforeTheyReturn) {
  int first = -2;
  int second = -2;
  Text cell;
  Text box;
  int rows_seen_by_worker = -1;
  run_worker([&] {
    first = view().list_append_row(gbk("示例标题"));
    view().list_set_cell(first, 1, gbk("127.0.0.1/std/1.html"));
    cell = view().list_cell_text(first, 1);
    second = view().list_append_row(Text());
    rows_seen_by_worker = window().result_list()->rowCount();  // a plain read, after the call
    view().set_control_text(Control::编辑框_下载地址, gbk("地址分析中..."));
    box = view().control_text(Control::编辑框_下载地址);
    view().process_events();  // a worker has no window events; it must simply return
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(rows_seen_by_worker, 2);
  EXPECT_EQ(cell, gbk("127.0.0.1/std/1.html"));
  EXPECT_EQ(box, gbk("地址分析中..."));
  EXPECT_EQ(window().result_list()->cell_text(0, 0), QStringLiteral("示例标题"));
}

TEST_F(MainViewTest, ListCellsOutsideTheListAreEmptyAndIgnored) {
  view().list_append_row(gbk("a"));
  const struct {
    int row;
    int column;
  } outside[] = {{-1, 0}, {-1, 1}, {1, 0}, {0, 2}, {0, -1}};
  for (const auto& at : outside) {
    view().list_set_cell(at.row, at.column, gbk("x"));
    EXPECT_EQ(view().list_cell_text(at.row, at.column), Text());
  }
  EXPECT_EQ(view().list_cell_text(0, 1), Text());  // an existing but unset cell
  EXPECT_EQ(window().result_list()->rowCount(), 1);
  EXPECT_EQ(view().list_selected_row(), -1);
  window().result_list()->selectRow(0);
  EXPECT_EQ(view().list_selected_row(), 0);
}

TEST_F(MainViewTest, AStoppedWorkerNeverTouchesTheWindow) {
  std::atomic<bool> stop_now{false};
  int row = 0;
  Text text = gbk("x");
  bool copied = true;
  std::atomic<bool> done{false};
  ASSERT_TRUE(view().start_worker([&] {
    while (!stop_now) std::this_thread::yield();
    row = view().list_append_row(gbk("late"));
    view().set_control_text(Control::编辑框_下载地址, gbk("late"));
    text = view().control_text(Control::编辑框_下载地址);
    copied = view().copy_to_clipboard(gbk("late"));
    view().show_message(gbk("late"));  // returns at once, no box
    done = true;
  }));
  view().end_worker(g_worker.load());
  stop_now = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  EXPECT_EQ(row, -1);
  EXPECT_EQ(text, Text());
  EXPECT_FALSE(copied);
  EXPECT_EQ(window().result_list()->rowCount(), 0);
  EXPECT_EQ(window().address_box()->text(), QStringLiteral("解析后，双击即可复制地址。"));
  EXPECT_TRUE(open_message_boxes().isEmpty());
}

TEST_F(MainViewTest, ListPaintsAgainOnceRowsStopArriving) {
  // Painting is held back while rows arrive; it must come back when they stop.
  run_worker([&] {
    for (int i = 0; i < 200; ++i) {
      const int row = view().list_append_row(gbk("示例标题"));
      view().list_set_cell(row, 1, gbk("127.0.0.1/std/1.html"));
    }
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return window().result_list()->updatesEnabled(); }, 2000));
  EXPECT_EQ(window().result_list()->rowCount(), 200);
  EXPECT_EQ(window().result_list()->cell_text(199, 1), QStringLiteral("127.0.0.1/std/1.html"));
}

TEST_F(MainViewTest, MessageFromAWorkerLeavesTheWindowUsable) {
  std::atomic<bool> returned{false};
  ASSERT_TRUE(view().start_worker([&] {
    view().show_message(gbk("第1次解析地址失败，请重试！"));
    returned = true;
  }));
  QMessageBox* box = wait_for_message_box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("第1次解析地址失败，请重试！"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  EXPECT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The user can go on working in the window while the worker waits.
  QTest::qWait(100);
  EXPECT_FALSE(returned);
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  QTest::mouseClick(window().search_box(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 14));
  type_text(window().search_box(), QStringLiteral("GB"));
  EXPECT_EQ(view().control_text(Control::编辑框_搜索), gbk("GB"));
  box->button(QMessageBox::Ok)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
}

TEST_F(MainViewTest, TextsCrossAsExactGbk) {
  // Every byte pair a GBK lead/trail table allows maps back to itself through the window.
  const Text samples[] = {gbk("国家标准 GB/T 50001—2017《房屋建筑制图统一标准》"),
                          gbk("ｆｕｌｌ－ｗｉｄｔｈ　＆ ¤ § ¨ °"), Text("\x81\x40\xa1\xa1")};
  for (const Text& sample : samples) {
    view().set_control_text(Control::编辑框_下载地址, sample);
    EXPECT_EQ(view().control_text(Control::编辑框_下载地址), sample);
    const int row = view().list_append_row(sample);
    EXPECT_EQ(view().list_cell_text(row, 0), sample);
  }
  // A character GBK lacks, typed by the user, reads back as "?".
  window().address_box()->setText(QStringLiteral("a\uac00b"));
  EXPECT_EQ(view().control_text(Control::编辑框_下载地址), Text("a?b"));
}

TEST_F(MainViewTest, CopyToClipboardStoresPlainText) {
  EXPECT_TRUE(view().copy_to_clipboard(gbk("http://127.0.0.1/文件.pdf")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1/文件.pdf"));
}

}  // namespace
}  // namespace tolvaren::testing
