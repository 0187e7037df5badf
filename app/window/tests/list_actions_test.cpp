// The result list's selection, keys and context menu, the CSV export, and a batch of selected
// hits downloaded through the context menu and the download list against the demo site.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <cstdlib>
#include <functional>
#include <thread>
#include <fstream>
#include <sstream>

#include "app/handlers.h"
#include "app/window/download_dialog.h"
#include "settings/settings_file.h"
#include "app/shared_state.h"
#include "app/window/download_list.h"
#include "app/window/file_choosers.h"
#include "app/window/list_actions.h"
#include "app/window/list_csv.h"
#include "app/window/number_box.h"
#include "app/window/path_chooser.h"
#include "app/window/tests/window_fixture.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"
#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/demo_site.h"
#include "tools/demo_site/pages.h"

namespace tolvaren::testing {
namespace {

using tolvaren::testing::RawHttpServer;
using tolvaren::testing::RawRequest;

TEST(ListCsv, QuotesAsRfc4180SaysAndDefusesFormulas) {
  const QByteArray csv = list_csv({{QStringLiteral("国家 \"标准\", 一"), QStringLiteral("h/a")},
                                   {QStringLiteral("=1+1"), QStringLiteral("two\nlines")},
                                   {QString(), QString()}});
  EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF") +
                     QStringLiteral("标题,网址\r\n\"国家 \"\"标准\"\", 一\",h/a\r\n'=1+1,\"two\nlines\"\r\n,\r\n")
                         .toUtf8());
}

class ListActionsTest : public SiteWindowTest {
 protected:
  // Fills the list as a search does, with every entry of the catalogue.
  void fill_list() {
    for (const demo::Standard& s : demo::catalogue()) {
      const int row = view().list_append_row(gbk(s.title().c_str()));
      view().list_set_cell(row, 1, Text(site_->host() + demo::detail_path(s)));
    }
  }
  ResultList* list() { return window().result_list(); }
  QPoint row_centre(int row) { return list()->visualRect(list()->model()->index(row, 0)).center(); }
  void click_row(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, row_centre(row));
  }
  // Opens the context menu on `row` with a right click and returns it.
  QMenu* context_menu(int row) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, row_centre(row),
                            list()->viewport()->mapToGlobal(row_centre(row)));
    QCoreApplication::sendEvent(list()->viewport(), &event);
    for (QMenu* menu : list()->findChildren<QMenu*>()) {
      if (menu->isVisible()) return menu;  // closed ones wait for their deletion
    }
    return nullptr;
  }
  void trigger(QMenu* menu, const char* text) {
    for (QAction* action : menu->actions()) {
      if (action->text() == QString::fromUtf8(text)) {
        ASSERT_TRUE(action->isEnabled()) << text;
        menu->close();
        action->trigger();
        return;
      }
    }
    FAIL() << "no menu entry " << text;
  }

  // The name a download of `s` gets: its title, "/" made safe, with the server's extension.
  static std::string saved_name(const demo::Standard& s) {
    std::string name = s.title() + ".pdf";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
  }

  // Once the address box shows an address: the download button's dialog, whose save chooser
  // must suggest `s`'s name; the chooser is then cancelled.
  void expect_download_dialog_suggests(const demo::Standard& s) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().address_box()->text().startsWith("http://"); },
                                10000));
    QTest::mouseClick(window().download_button(), Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          DownloadDialog* dialog = window().findChild<DownloadDialog*>();
          chooser = dialog ? dialog->findChild<QFileDialog*>() : nullptr;
          return chooser != nullptr && chooser->isVisible();
        },
        10000));
    auto* name_field = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name_field, nullptr);
    EXPECT_EQ(name_field->text(), QString::fromStdString(saved_name(s)));
    chooser->reject();
  }

};

TEST_F(ListActionsTest, ClicksWithCtrlAndShiftAndCtrlASelectSeveralRows) {
  fill_list();
  click_row(1);
  click_row(3, Qt::ControlModifier);
  EXPECT_EQ(list()->selected_rows(), (QList<int>{1, 3}));
  EXPECT_EQ(view().list_selected_row(), 1);
  click_row(5, Qt::ShiftModifier);  // Qt's rule: the range from the anchor joins the selection
  EXPECT_EQ(list()->selected_rows(), (QList<int>{1, 3, 4, 5}));
  click_row(0);
  click_row(2, Qt::ShiftModifier);
  EXPECT_EQ(list()->selected_rows(), (QList<int>{0, 1, 2}));
  QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list()->selected_rows().size(), list()->rowCount());
  QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
  const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), list()->rowCount());
  EXPECT_EQ(lines[2], list()->cell_text(2, 0) + QLatin1Char('\t') + list()->cell_text(2, 1));
}

TEST_F(ListActionsTest, DoubleClickAndEnterResolveThatRowAlone) {
  fill_list();
  click_row(0);
  click_row(2, Qt::ControlModifier);
  double_click(list()->viewport(), row_centre(2));
  EXPECT_EQ(list()->selected_rows(), (QList<int>{2}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window().address_box()->text().startsWith("http://"); },
                              10000));
  EXPECT_TRUE(window().address_box()->text().endsWith(
      QString::number(demo::catalogue()[2].id) + QStringLiteral(".pdf")))
      << window().address_box()->text().toStdString();

  click_row(0);
  click_row(4, Qt::ControlModifier);  // the current row
  QTest::keyClick(list(), Qt::Key_Return);
  EXPECT_EQ(list()->selected_rows(), (QList<int>{4}));
  EXPECT_EQ(window().address_box()->text(), QStringLiteral("地址分析中..."));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return window().address_box()->text().endsWith(QString::number(demo::catalogue()[4].id) +
                                                       QStringLiteral(".pdf"));
      },
      10000))
      << window().address_box()->text().toStdString();
}

TEST_F(ListActionsTest, ContextMenuCopiesTitlesAndLinksAndResolvesOneRow) {
  fill_list();
  click_row(1);
  click_row(2, Qt::ControlModifier);
  QMenu* menu = context_menu(2);  // a selected row: the selection stays
  ASSERT_NE(menu, nullptr);
  trigger(menu, ResultList::kCopyTitlesText);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            list()->cell_text(1, 0) + QLatin1Char('\n') + list()->cell_text(2, 0));
  trigger(context_menu(2), ResultList::kCopyLinksText);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            list()->cell_text(1, 1) + QLatin1Char('\n') + list()->cell_text(2, 1));
  // A row outside the selection becomes the selection.
  trigger(context_menu(5), ResultList::kResolveText);
  EXPECT_EQ(list()->selected_rows(), (QList<int>{5}));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return window().address_box()->text().endsWith(QString::number(demo::catalogue()[5].id) +
                                                       QStringLiteral(".pdf"));
      },
      10000));
}

// The menu key opens the menu for the current row; the detail page entry needs a link.
TEST_F(ListActionsTest, TheMenuKeyOpensTheMenuOfTheCurrentRow) {
  fill_list();
  view().list_set_cell(list()->rowCount() - 1, 1, Text());
  click_row(list()->rowCount() - 1);
  list()->setFocus();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), list()->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(list(), &event);
  QMenu* menu = nullptr;
  for (QMenu* m : list()->findChildren<QMenu*>()) {
    if (m->isVisible()) menu = m;
  }
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    texts.append(action->text());
    if (action->text() == QString::fromUtf8(ResultList::kOpenDetailText)) {
      EXPECT_FALSE(action->isEnabled());  // the row has no link
    }
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("解析下载地址"), QStringLiteral("下载选中的项目"),
                                QStringLiteral("按编号下载…"), QStringLiteral("查新…"),
                                QStringLiteral("复制标题"), QStringLiteral("复制链接"),
                                QStringLiteral("在浏览器中打开详情页"), QStringLiteral("导出列表…"),
                                QStringLiteral("清空列表"), QStringLiteral("检查网站")}));
  menu->close();
}

// Only the user empties the list; rows that come afterwards start it again.
TEST_F(ListActionsTest, ClearListEmptiesTheResultList) {
  fill_list();
  ASSERT_GT(list()->rowCount(), 0);
  trigger(context_menu(0), ResultList::kClearText);
  EXPECT_EQ(list()->rowCount(), 0);
  EXPECT_EQ(view().list_selected_row(), -1);
  const int row = view().list_append_row(Text("next"));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(list()->rowCount(), 1);
}

TEST_F(ListActionsTest, ExportWritesTheWholeListAsCsv) {
  fill_list();
  const std::filesystem::path target = downloads_.path() / "list.csv";
  set_save_file_chooser([&](QWidget*, const QString&) { return QString::fromStdString(target.string()); });
  trigger(context_menu(0), ResultList::kExportText);
  const std::string csv = read_file(target);
  ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  const std::string first = demo::catalogue()[0].title() + "," + site_->host() +
                            demo::detail_path(demo::catalogue()[0]) + "\r\n";
  EXPECT_NE(csv.find("标题,网址\r\n" + first), std::string::npos) << csv;
}

// Three hits chosen with Ctrl+click, downloaded through the context menu and the download list:
// every file arrives byte for byte under its title, and the folder is kept for the next batch.
TEST_F(ListActionsTest, SelectedHitsAreDownloadedThroughTheDownloadList) {
  // A line the window did not set stays as the user wrote it, even out of range (the batch then
  // runs the default two at once).
  std::filesystem::create_directories(config_.path() / "tolvaren");
  std::ofstream(config_.path() / "tolvaren" / "tolvaren.conf") << "download_concurrency=16\n";
  fill_list();
  const std::vector<int> rows = {0, 2, 3};
  click_row(rows[0]);
  for (size_t i = 1; i < rows.size(); ++i) click_row(rows[i], Qt::ControlModifier);
  trigger(context_menu(rows[1]), ResultList::kDownloadSelectedText);
  DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
  ASSERT_NE(batch, nullptr);
  ASSERT_EQ(batch->model()->rowCount(), 3);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        for (int row = 0; row < 3; ++row) {
          if (batch->row_state_text(row) !=
              QStringLiteral("已保存")) {
            return false;
          }
        }
        return true;
      },
      20000));
  EXPECT_EQ(batch->overall()->value(), batch->overall()->maximum());
  for (int row : rows) {
    const demo::Standard& s = demo::catalogue()[static_cast<size_t>(row)];
    const std::string name = saved_name(s);
    EXPECT_EQ(read_file(downloads_.path() / name), demo::standard_file(s)) << name;
  }
  // The chooser started in Downloads (no folder used before); the next one starts here.
  const SettingsFile settings(config_.path() / "tolvaren" / "tolvaren.conf");
  EXPECT_EQ(settings.get(kFolderSetting), downloads_.path().string());
  EXPECT_EQ(settings.get(kConcurrencySetting), "16");
  batch->table()->setColumnWidth(DownloadListWindow::kStateColumn, 333);
  batch->close();
  EXPECT_EQ(settings.get(kColumnsSetting).value_or("").find(",333,") != std::string::npos, true)
      << settings.get(kColumnsSetting).value_or("");
  trigger(context_menu(rows[0]), ResultList::kDownloadSelectedText);
  ASSERT_EQ(chooser_starts_.size(), 2);
  EXPECT_EQ(chooser_starts_[1], QString::fromStdString(downloads_.path().string()));
  DownloadListWindow* second = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (DownloadListWindow* w : window().findChildren<DownloadListWindow*>()) {
      if (w != batch) second = w;
    }
    return second != nullptr;
  }, 5000));
  EXPECT_EQ(second->table()->columnWidth(DownloadListWindow::kStateColumn), 333);
}

// A second batch adds its rows to the open download list instead of opening another; a file
// the folder already has counts as 已存在, apart from the files this list saved.
TEST_F(ListActionsTest, OneDownloadListServesEveryBatch) {
  fill_list();
  click_row(0);
  trigger(context_menu(0), ResultList::kDownloadSelectedText);
  DownloadListWindow* list = window().findChild<DownloadListWindow*>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->row_state_text(0) == QStringLiteral("已保存"); },
                              20000))
      << list->row_state_text(0).toStdString();

  click_row(0);
  click_row(1, Qt::ControlModifier);
  trigger(context_menu(1), ResultList::kDownloadSelectedText);
  EXPECT_EQ(window().findChildren<DownloadListWindow*>().size(), 1u);
  ASSERT_EQ(list->model()->rowCount(), 3);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return list->row_state_text(1) == QStringLiteral("已存在") &&
               list->row_state_text(2) == QStringLiteral("已保存");
      },
      20000))
      << list->row_state_text(1).toStdString() << " / " << list->row_state_text(2).toStdString();
  EXPECT_EQ(list->summary()->text(), QStringLiteral("已保存 2，已存在 1 / 3，失败 0"));
  EXPECT_EQ(list->overall()->value(), list->overall()->maximum());
  const demo::Standard& second = demo::catalogue()[1];
  EXPECT_EQ(read_file(downloads_.path() / saved_name(second)), demo::standard_file(second));
  // A row of the second batch acts on its own batch: its item is done, nothing to cancel.
  EXPECT_FALSE(list->model()->enabled(2, RowAction::cancel));
  list->close();
}

// The number box, from the context menu of an empty list: a line without a number keeps it open
// and is named; then each number gets a row, the found edition is saved under its title
// and a number the site does not have is a failed row that says so.
TEST_F(ListActionsTest, NumbersFromTheNumberBoxGetARowEachAndAMissingOneFails) {
  const demo::Standard& wanted = demo::catalogue()[0];  // "GB/T 90001-2020 ..."
  QString first_problem;
  bool box_seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<NumberBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    box_seen = true;
    box->editor()->setPlainText(QStringLiteral("# 清单\nGB/T 90001\n<b>防火规范</b>\n"));
    box->download_button()->click();
    first_problem = box->problem()->isVisible() ? box->problem()->text() : QString();
    box->editor()->setPlainText(QStringLiteral("ＧＢ／Ｔ　９０００１\n\nGB 99999-2001\ngb/t90001\n"));
    box->download_button()->click();
  });
  trigger(context_menu(0), ResultList::kDownloadNumbersText);
  ASSERT_TRUE(box_seen);
  EXPECT_EQ(first_problem,
            QStringLiteral("第 3 行没有标准编号，已跳过\n") + QString::fromUtf8(NumberBox::kSkippedHint));

  DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
  ASSERT_NE(batch, nullptr);
  ASSERT_EQ(batch->model()->rowCount(), 2);  // "gb/t90001" is GB/T 90001 again
  const auto title = [&](int row) {
    return batch->model()->data(batch->model()->index(row, DownloadListWindow::kTitleColumn));
  };
  EXPECT_EQ(title(1).toString(), QStringLiteral("GB 99999-2001"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return batch->row_state_text(0) == QStringLiteral("已保存") &&
               batch->row_state_text(1).startsWith(QStringLiteral("失败"));
      },
      20000))
      << batch->row_state_text(0).toStdString() << " / " << batch->row_state_text(1).toStdString();
  EXPECT_EQ(batch->row_state_text(1), QStringLiteral("失败：未找到：GB 99999-2001（搜索到 0 条结果）"));
  EXPECT_EQ(title(0).toString(), QString::fromStdString(wanted.title()));
  EXPECT_EQ(read_file(downloads_.path() / saved_name(wanted)), demo::standard_file(wanted));
}

// Cancelling the folder chooser is no end of the numbers: the box comes back with the list the
// user pasted, and the next folder starts the batch.
TEST_F(ListActionsTest, CancellingTheFolderReturnsToTheNumberBoxWithItsList) {
  int chooser_calls = 0;
  set_folder_chooser([&](QWidget*, const QString&, const QString&) {
    return ++chooser_calls == 1 ? QString() : QString::fromStdString(downloads_.path().string());
  });
  const QString pasted = QStringLiteral("GB 99999-2001\nGB 99998-2001\n");
  QStringList texts_seen;
  bool second_box_due = false;
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<NumberBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      if (second_box_due) QTimer::singleShot(10, answer);  // it comes after the chooser
      return;
    }
    texts_seen.append(box->editor()->toPlainText());
    second_box_due = texts_seen.size() == 1;
    if (second_box_due) {
      box->editor()->setPlainText(pasted);
      QTimer::singleShot(0, answer);
    }
    box->download_button()->click();
  };
  QTimer::singleShot(0, answer);
  trigger(context_menu(0), ResultList::kDownloadNumbersText);
  second_box_due = false;  // a box that never came: let the last pending answer run out
  QTest::qWait(30);
  EXPECT_EQ(chooser_calls, 2);
  ASSERT_EQ(texts_seen.size(), 2);
  EXPECT_EQ(texts_seen[1], pasted);
  DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->model()->rowCount(), 2);
}

// A loaded file adds its lines, in whatever encoding its editor wrote it; a file too big or no
// plain file is refused with its reason, and the box keeps what it held.
TEST_F(ListActionsTest, TheNumberBoxLoadsAFileOfNumbersInAnyEncoding) {
  NumberBox box(&window());
  box.editor()->setPlainText(QStringLiteral("JGJ 3"));
  const std::filesystem::path good = downloads_.path() / "numbers.txt";
  std::ofstream(good, std::ios::binary) << "\xEF\xBB\xBFGB 50016-2014\r\n# x\r\n";
  const std::filesystem::path gbk_file = downloads_.path() / "gbk.csv";
  std::ofstream(gbk_file, std::ios::binary) << "\xB1\xE0\xBA\xC5,\xC3\xFB\xB3\xC6\r\nGB 50001,\xBD\xA8\xD6\xFE\r\n";
  const std::filesystem::path utf16_file = downloads_.path() / "utf16.txt";
  std::ofstream(utf16_file, std::ios::binary) << std::string("\xFE\xFF\0G\0B\0/\0T\0 \0" "1\0\r\0\n", 18);
  const std::filesystem::path big = downloads_.path() / "big.txt";
  std::ofstream(big) << std::string(NumberBox::kMaxFileBytes + 1, '\n');
  struct Case {
    std::filesystem::path path;
    bool loads;
    QString problem;
  };
  const Case cases[] = {
      {big, false, QStringLiteral("文件太大，不是编号列表：")},
      {downloads_.path(), false, QStringLiteral("无法读取文件：")},
      {good, true, QString()},
      {gbk_file, true, QString()},
      {utf16_file, true, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box.load_file(QString::fromStdString(c.path.string())), c.loads) << c.path;
    if (!c.loads) {
      EXPECT_TRUE(box.problem()->text().startsWith(c.problem)) << c.path;
    }
  }
  EXPECT_EQ(box.editor()->toPlainText(),
            QStringLiteral("JGJ 3\nGB 50016-2014\n# x\n编号,名称\nGB 50001,建筑\nGB/T 1\n"));
  // The heading has no number: the first Ctrl+Enter names it, the second downloads the rest.
  QTest::keyClick(box.editor(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_NE(box.result(), QDialog::Accepted);
  EXPECT_TRUE(box.problem()->text().startsWith(QStringLiteral("第 4 行没有标准编号，已跳过\n")))
      << box.problem()->text().toStdString();
  QTest::keyClick(box.editor(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(box.result(), QDialog::Accepted);
  ASSERT_EQ(box.numbers().size(), 4u);
  EXPECT_EQ(box.numbers()[1].normalised(), "GB 50016-2014");
  EXPECT_EQ(box.numbers()[3].normalised(), "GB/T 1");
}

// The number box's resolver on a results page cut off on the way: a failed item with the page's
// reason, never an edition chosen from the part that arrived.
class CutResultsPageTest : public WindowTest {
 protected:
  std::string site_host() override { return server_.host(); }

  RawHttpServer server_{[](const RawRequest&, int fd) {
    const std::string body =
        "<li><a href=\"/std/1.html\" target=\"_blank\" title=\"标题：GB 7-2010 旧版本&#xD;发布日期：2020-01-01&#xD;\">"
        "GB 7-2010 旧版本</a></li>\n";
    RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                    std::to_string(body.size() + 500) + "\r\nConnection: close\r\n\r\n" + body);
  }};
};

TEST_F(CutResultsPageTest, ANumberLookedUpOnACutPageFails) {
  const std::atomic<bool> cancel{false};
  const ItemResolution r = window_resolver(view())(BatchItem{"", "", "GB 7"}, cancel, {});
  EXPECT_EQ(r.reason, "结果页不完整");
  EXPECT_EQ(r.address, "");
}

// Closing the download list while a worker holds g_lock (as behind an open message box) returns
// at once.
TEST_F(ListActionsTest, ClosingTheDownloadListDoesNotWaitForTheLock) {
  fill_list();
  const LockHandle lock = g_lock.load();
  std::atomic<bool> release{false}, held{false};
  std::thread holder([&] {
    view().enter_lock(lock);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    view().leave_lock(lock);
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  click_row(1);
  trigger(context_menu(1), ResultList::kDownloadSelectedText);
  DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
  ASSERT_NE(batch, nullptr);
  QTest::qWait(100);
  const auto started = std::chrono::steady_clock::now();
  batch->close();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  release = true;
  holder.join();
}

// A site whose detail pages hang until the test ends (then they are missing): a batch of its
// hits stays resolving for as long as a test needs it to.
class LongBatchTest : public ListActionsTest {
 protected:
  static constexpr const char* kSearchTarget = "/search.aspx?searchtype=0&Keyword=k";

  void SetUp() override {
    hanging_.page(kSearchTarget, "<ul>\n<li><a href=\"/std/9.html\" target=\"_blank\" title=\"标题：new&#xD;\">"
                                 "new</a></li>\n</ul>\n");
    hanging_.hang("/std/1.html");
    hanging_.hang("/std/2.html");
    ListActionsTest::SetUp();
    for (const char* n : {"1", "2"}) {
      const int row = view().list_append_row(gbk("hit"));
      view().list_set_cell(row, 1, Text(hanging_.host() + "/std/" + n + ".html"));
    }
  }
  std::string site_host() override { return hanging_.host(); }
  // Starts the batch of both rows through the context menu; nullptr when no list opened.
  DownloadListWindow* start_batch() {
    click_row(0);
    click_row(1, Qt::ControlModifier);
    trigger(context_menu(1), ResultList::kDownloadSelectedText);
    DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
    if (batch == nullptr) return nullptr;
    const bool resolving = QTest::qWaitFor([&] { return hanging_.requests().size() >= 2; }, 10000);
    return resolving ? batch : nullptr;
  }

  TestSite hanging_;
};

// The batch takes no g_lock: a search started while its resolutions hang runs at once.
TEST_F(LongBatchTest, ASearchDuringABatchDoesNotWaitForIt) {
  ASSERT_NE(start_batch(), nullptr);
  view().set_control_text(Control::编辑框_搜索, Text("k"));
  on_search_clicked(view());
  // The search's hit joins the list after the two rows of the batch.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list()->rowCount() == 3 && list()->cell_text(2, 0) == QStringLiteral("new"); },
                              10000))
      << list()->rowCount();
}

// Closing the main window cancels a running batch: no file is completed (at most a .part stays).
TEST_F(LongBatchTest, ClosingTheMainWindowCancelsTheBatch) {
  DownloadListWindow* batch = start_batch();
  ASSERT_NE(batch, nullptr);
  QPointer<DownloadListWindow> alive(batch);
  window().close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 5000));
  for (const auto& entry : std::filesystem::directory_iterator(downloads_.path())) {
    EXPECT_EQ(entry.path().extension(), ".part") << entry.path();
  }
}

// The download button after a resolved row: the dialog suggests the row's title as the name,
// with the server's extension.
TEST_F(ListActionsTest, TheDownloadDialogSuggestsTheResolvedRowsTitle) {
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", downloads_.path().c_str());
  fill_list();
  double_click(list()->viewport(), row_centre(3));
  expect_download_dialog_suggests(demo::catalogue()[3]);
  qputenv("HOME", old_home);
}

// The real choosers (Qt's file dialog): the folder one starts in the Downloads folder and takes
// the folder it shows; the file one writes the export. Qt keeps their state in Tolvaren's
// settings folder and nowhere else.
TEST_F(ListActionsTest, TheChoosersKeepQtsSettingsInOurFolder) {
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", downloads_.path().c_str());
  set_folder_chooser({});
  set_save_file_chooser({});
  fill_list();
  QString started_in;
  const auto answer = [&](const QString& name) {
    QTimer::singleShot(0, [&, name] {
      auto* chooser = dynamic_cast<PathChooser*>(QApplication::activeModalWidget());
      ASSERT_NE(chooser, nullptr);
      started_in = chooser->directory().absolutePath();
      chooser->setDirectory(QString::fromStdString(downloads_.path().string()));
      ASSERT_NE(chooser->name_field(), nullptr);
      chooser->name_field()->setText(name);
      chooser->accept();
    });
  };
  click_row(0);
  answer(QString());
  trigger(context_menu(0), ResultList::kDownloadSelectedText);
  EXPECT_EQ(started_in, QString::fromStdString((downloads_.path() / "Downloads").string()));
  DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
  ASSERT_NE(batch, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return batch->row_state_text(0) ==
               QStringLiteral("已保存");
      },
      20000));
  answer(QStringLiteral("导出.csv"));
  trigger(context_menu(0), ResultList::kExportText);
  EXPECT_EQ(read_file(downloads_.path() / "导出.csv").substr(0, 3), "\xEF\xBB\xBF");
  QTest::qWait(0);  // the choosers are gone, and Qt has written their state
  EXPECT_TRUE(std::filesystem::exists(config_.path() / "tolvaren" / "QtProject.conf"));
  EXPECT_FALSE(std::filesystem::exists(config_.path() / "QtProject.conf"));
  EXPECT_FALSE(std::filesystem::exists(downloads_.path() / ".config" / "QtProject.conf"));
  qputenv("HOME", old_home);
}

// Ctrl+C gives TITLE<TAB>LINK lines that a terminal or a spreadsheet takes as plain text.
TEST_F(ListActionsTest, CtrlCCopiesCleanedLines) {
  const int first = list()->append_row(QStringLiteral("\x1b[31m红\r\n\t标准\x7f"));
  list()->set_cell(first, 1, QStringLiteral("h/a\tb"));
  const int second = list()->append_row(QStringLiteral("=HYPERLINK(\"http://x\")"));
  list()->set_cell(second, 1, QStringLiteral("-1+1"));
  const int third = list()->append_row(QStringLiteral("\t=1"));
  list()->set_cell(third, 1, QStringLiteral("h/c"));
  QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral(" [31m红   标准 \th/a b\n'=HYPERLINK(\"http://x\")\t'-1+1\n' =1\th/c"));
}

// Enter on the keypad resolves the current row as Enter does; a held Enter resolves it once.
TEST_F(ListActionsTest, KeypadEnterResolvesAndAHeldEnterResolvesOnce) {
  fill_list();
  QSignalSpy resolving(list(), &ResultList::double_clicked);
  click_row(0);
  click_row(3, Qt::ControlModifier);
  QTest::keyClick(list(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(resolving.count(), 1);
  EXPECT_EQ(list()->selected_rows(), (QList<int>{3}));
  for (bool repeat : {false, true, true, true}) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
    QCoreApplication::sendEvent(list(), &press);
  }
  EXPECT_EQ(resolving.count(), 2);
}

TEST(DetailPageUrl, EncodesWhatAUrlCannotHoldAndKeepsToTheSite) {
  const struct {
    const char* link;
    const char* url;  // "" for none
  } cases[] = {
      {"127.0.0.1:80/std/1001.html", "http://127.0.0.1:80/std/1001.html"},
      {"127.0.0.1:80/std/a b.html", "http://127.0.0.1:80/std/a%20b.html"},
      {"127.0.0.1:80/std/a|b{c}.html", "http://127.0.0.1:80/std/a%7Cb%7Bc%7D.html"},
      {"127.0.0.1:80/std/100%.html", "http://127.0.0.1:80/std/100%25.html"},
      {"127.0.0.1:80/std/%zz.html?a=%4", "http://127.0.0.1:80/std/%25zz.html?a=%254"},
      {"127.0.0.1:80/std/标准.html", "http://127.0.0.1:80/std/%E6%A0%87%E5%87%86.html"},
      {"127.0.0.1:80@other/x", ""},
      {"other/std/1.html", ""},
      {"127.0.0.1:80", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const QUrl url = detail_page_qurl(QString::fromUtf8(c.link), Text("127.0.0.1:80"));
    EXPECT_EQ(QString::fromUtf8(url.toEncoded()), QString::fromUtf8(c.url));
  }
}

// A detail page that cannot be opened (here: no browser on the offscreen platform) is named in
// the message box instead of failing silently.
TEST_F(ListActionsTest, ADetailPageThatCannotBeOpenedIsSaidSo) {
  fill_list();
  const QString link = list()->cell_text(0, 1) + QStringLiteral("?a b|%z<b>");
  list()->set_cell(0, 1, link);
  QString said;
  Qt::TextFormat format = Qt::AutoText;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QMessageBox* box : open_message_boxes()) {
      said = box->text();
      format = box->textFormat();  // the site's link is never read as rich text
      box->done(QMessageBox::Ok);
    }
  });
  poll.start(10);
  EXPECT_FALSE(open_detail_page(view(), *list(), 0));
  EXPECT_EQ(said, QStringLiteral("无法在浏览器中打开详情页：\n") + link);
  EXPECT_EQ(format, Qt::PlainText);
}

// Two hits with the same link: the dialog names the file after the row that was double-clicked.
TEST_F(ListActionsTest, TheResolvedTitleIsTheDoubleClickedRows) {
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", downloads_.path().c_str());
  fill_list();
  list()->set_cell(1, 1, list()->cell_text(0, 1));
  double_click(list()->viewport(), row_centre(1));
  expect_download_dialog_suggests(demo::catalogue()[1]);
  qputenv("HOME", old_home);
}

}  // namespace
}  // namespace tolvaren::testing
