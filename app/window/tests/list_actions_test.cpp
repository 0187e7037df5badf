// The result list's selection, keys and context menu, the CSV export, and a batch of selected
// hits downloaded through the context menu and the download list against the demo site.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <sstream>

#include "app/window/download_dialog.h"
#include "settings/settings_file.h"
#include "app/shared_state.h"
#include "app/window/download_list.h"
#include "app/window/file_choosers.h"
#include "app/window/list_actions.h"
#include "app/window/list_csv.h"
#include "app/window/path_chooser.h"
#include "app/window/tests/window_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/demo_site.h"
#include "tools/demo_site/pages.h"

namespace tolvaren::testing {
namespace {

TEST(ListCsv, QuotesAsRfc4180SaysAndDefusesFormulas) {
  const QByteArray csv = list_csv({{QStringLiteral("国家 \"标准\", 一"), QStringLiteral("h/a")},
                                   {QStringLiteral("=1+1"), QStringLiteral("two\nlines")},
                                   {QString(), QString()}});
  EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF") +
                     QStringLiteral("标题,网址\r\n\"国家 \"\"标准\"\", 一\",h/a\r\n'=1+1,\"two\nlines\"\r\n,\r\n")
                         .toUtf8());
}

class ListActionsTest : public WindowTest {
 protected:
  void SetUp() override {
    site_ = demo::start_demo_site();
    ASSERT_NE(site_, nullptr);
    // The settings go to a folder of the test's own.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    old_config_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    set_folder_chooser([this](QWidget*, const QString& start) {
      chooser_starts_.append(start);
      return QString::fromStdString(downloads_.path().string());
    });
    WindowTest::SetUp();
    show_window();
  }
  void TearDown() override {
    WindowTest::TearDown();
    set_folder_chooser({});
    set_save_file_chooser({});
    if (old_config_) {
      setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    site_.reset();
  }
  std::string site_host() override { return site_->host(); }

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

  std::unique_ptr<demo::DemoSite> site_;
  TempFolder config_;
  TempFolder downloads_;
  std::optional<std::string> old_config_;
  QStringList chooser_starts_;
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
                                QStringLiteral("复制标题"), QStringLiteral("复制链接"),
                                QStringLiteral("在浏览器中打开详情页"), QStringLiteral("导出列表…"),
                                QStringLiteral("检查网站")}));
  menu->close();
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
  fill_list();
  const std::vector<int> rows = {0, 2, 3};
  click_row(rows[0]);
  for (size_t i = 1; i < rows.size(); ++i) click_row(rows[i], Qt::ControlModifier);
  trigger(context_menu(rows[1]), ResultList::kDownloadSelectedText);
  DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
  ASSERT_NE(batch, nullptr);
  ASSERT_EQ(batch->table()->rowCount(), 3);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        for (int row = 0; row < 3; ++row) {
          if (batch->table()->item(row, DownloadListWindow::kStateColumn)->text() !=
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
    std::string name = s.title() + ".pdf";
    std::replace(name.begin(), name.end(), '/', '_');
    EXPECT_EQ(read_file(downloads_.path() / name), demo::standard_file(s)) << name;
  }
  // The chooser started in Downloads (no folder used before); the next one starts here.
  const SettingsFile settings(config_.path() / "tolvaren" / "tolvaren.conf");
  EXPECT_EQ(settings.get(kFolderSetting), downloads_.path().string());
  EXPECT_EQ(settings.get(kConcurrencySetting), "2");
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

// Closing the download list while a worker holds g_lock (as behind an open message box) returns
// at once: the round that waits for the lock gives up.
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
  EXPECT_EQ(batch->table()->item(0, DownloadListWindow::kStateColumn)->text(), QStringLiteral("等待中"));
  const auto started = std::chrono::steady_clock::now();
  batch->close();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  release = true;
  holder.join();
}

// Closing the main window stops a batch that waits for g_lock (a search holds it) and keeps
// no file is completed (at most a .part stays).
TEST_F(ListActionsTest, ClosingTheMainWindowCancelsTheBatch) {
  fill_list();
  const LockHandle lock = g_lock.load();
  view().enter_lock(lock);  // this thread is the GUI thread: only the batch's round blocks
  click_row(1);
  trigger(context_menu(1), ResultList::kDownloadSelectedText);
  DownloadListWindow* batch = window().findChild<DownloadListWindow*>();
  ASSERT_NE(batch, nullptr);
  QPointer<DownloadListWindow> alive(batch);
  window().close();  // deletes g_lock, which lets the waiting round go on, then cancels
  view().leave_lock(lock);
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return window().address_box()->text().startsWith("http://"); },
                              10000));
  QTest::mouseClick(window().download_button(), Qt::LeftButton);
  PathChooser* chooser = nullptr;
  DownloadDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dialog = window().findChild<DownloadDialog*>();
        chooser = dialog ? dialog->findChild<PathChooser*>() : nullptr;
        return chooser != nullptr && chooser->isVisible();
      },
      10000));
  std::string name = demo::catalogue()[3].title() + ".pdf";
  std::replace(name.begin(), name.end(), '/', '_');
  auto* name_field = chooser->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name_field, nullptr);
  EXPECT_EQ(name_field->text(), QString::fromStdString(name));
  chooser->reject();
  qputenv("HOME", old_home);
}

// The real choosers: the folder one starts in the Downloads folder and takes a typed folder; the
// file one writes the export. Neither leaves a settings file of Qt's behind.
TEST_F(ListActionsTest, TheChoosersLeaveNoSettingsFileOfQtsBehind) {
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", downloads_.path().c_str());
  set_folder_chooser({});
  set_save_file_chooser({});
  fill_list();
  QString started_in;
  const auto answer = [&](const QString& name) {
    QTimer::singleShot(0, [&, name] {
      auto* chooser = qobject_cast<PathChooser*>(QApplication::activeModalWidget());
      ASSERT_NE(chooser, nullptr);
      started_in = chooser->folder_field()->text();
      chooser->folder_field()->setText(QString::fromStdString(downloads_.path().string()));
      if (chooser->name_field() != nullptr) chooser->name_field()->setText(name);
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
        return batch->table()->item(0, DownloadListWindow::kStateColumn)->text() ==
               QStringLiteral("已保存");
      },
      20000));
  answer(QStringLiteral("导出.csv"));
  trigger(context_menu(0), ResultList::kExportText);
  EXPECT_EQ(read_file(downloads_.path() / "导出.csv").substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_FALSE(std::filesystem::exists(config_.path() / "QtProject.conf"));
  EXPECT_FALSE(std::filesystem::exists(downloads_.path() / ".config" / "QtProject.conf"));
  qputenv("HOME", old_home);
}

}  // namespace
}  // namespace tolvaren::testing
