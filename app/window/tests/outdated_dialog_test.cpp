// The 查新 dialog from the result list's menu against the demo site: a folder of old editions is
// listed as the look-ups finish, and "下载新版" downloads the newer editions through the download
// list and moves the replaced files into 已被代替/. With TOLVAREN_PICTURES set, the dialog's
// picture is left there as outdated.png (scripts/screenshot puts it in docs/).
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <cstdlib>
#include <filesystem>

#include "app/window/download_list.h"
#include "app/window/file_choosers.h"
#include "app/window/list_actions.h"
#include "app/window/outdated_dialog.h"
#include "app/window/result_list.h"
#include "app/window/tests/window_fixture.h"
#include "download/folder_index.h"
#include "download/sha256.h"
#include "tests/support/temp_folder.h"
#include "tools/demo_site/demo_site.h"

namespace tolvaren::testing {
namespace {

namespace fs = std::filesystem;

class OutdatedDialogTest : public SiteWindowTest {
 protected:
  // An edition the site has replaced: its file and its row in the folder's index.
  void hold(const std::string& number, const std::string& name, const std::string& file_name) {
    const std::string content = "old edition of " + number;
    write_file(downloads_ / file_name, content);
    SavedFile row;
    row.standard_number = number;
    row.title = number + " " + name;
    row.file_name = file_name;
    row.bytes = content.size();
    row.sha256 = sha256_of(content);
    ASSERT_TRUE(record_saved_file(downloads_.path(), row).ok());
  }

  // Opens the 查新 dialog through the result list's context menu.
  OutdatedDialog* open_dialog() {
    ResultList* list = window().result_list();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list->viewport()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(list->viewport(), &event);
    for (QMenu* menu : list->findChildren<QMenu*>()) {
      if (!menu->isVisible()) continue;
      for (QAction* action : menu->actions()) {
        if (action->text() != QString::fromUtf8(ResultList::kCheckEditionsText)) continue;
        menu->close();
        action->trigger();
        for (OutdatedDialog* dialog : window().findChildren<OutdatedDialog*>()) {
          if (dialog->isVisible()) return dialog;  // an earlier one may wait for its deletion
        }
        return nullptr;
      }
    }
    return nullptr;
  }

  QString cell(OutdatedDialog* dialog, int row, int column) { return dialog->table()->item(row, column)->text(); }

};

TEST_F(OutdatedDialogTest, OldEditionsAreListedAndReplacedThroughTheDownloadList) {
  hold("GB 90012-2010", "虚构建筑防火通用规范", "防火.pdf");
  hold("JGJ/T 9104-2011", "演示钢结构焊接技术规程", "焊接.pdf");
  hold("GB/T 90001-2020", "示例混凝土强度检验方法", "混凝土.pdf");
  hold("GB 77777-2010", "网站上没有的规范", "没有.pdf");
  // A name already taken in 已被代替/.
  fs::create_directory(downloads_ / "已被代替");
  write_file(downloads_ / "已被代替" / "焊接.pdf", "kept from before");

  OutdatedDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("查新"));
  // The chooser said which folder it asked for: the one to check, not one to save into.
  ASSERT_FALSE(chooser_titles_.isEmpty());
  EXPECT_EQ(chooser_titles_.last(), QStringLiteral("选择要查新的文件夹"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->finished(); }, 20000));
  ASSERT_EQ(dialog->table()->rowCount(), 4);
  // By code, number and year.
  const QStringList expected[] = {
      {"GB 77777", "GB 77777-2010", "", "网站上已没有"},
      {"GB 90012", "GB 90012-2010", "GB 90012-2018", "有新版"},
      {"GB/T 90001", "GB/T 90001-2020", "GB/T 90001-2020", "现行"},
      {"JGJ/T 9104", "JGJ/T 9104-2011", "JGJ/T 9104-2017", "有新版"},
  };
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < OutdatedDialog::kColumnCount; ++column) {
      EXPECT_EQ(cell(dialog, row, column), expected[row][column]) << row << "," << column;
    }
  }
  EXPECT_EQ(dialog->progress()->value(), 4);
  EXPECT_EQ(dialog->progress()->maximum(), 4);
  EXPECT_EQ(dialog->cancel_button()->text(), QStringLiteral("关闭"));
  ASSERT_TRUE(dialog->download_button()->isEnabled());
  if (const char* pictures = std::getenv("TOLVAREN_PICTURES")) {
    dialog->grab().save(QString::fromUtf8(pictures) + QStringLiteral("/outdated.png"));
  }

  dialog->download_button()->click();
  DownloadListWindow* downloads = window().findChild<DownloadListWindow*>();
  ASSERT_NE(downloads, nullptr);
  ASSERT_EQ(downloads->model()->rowCount(), 2);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return fs::exists(downloads_ / "已被代替" / "防火.pdf") && fs::exists(downloads_ / "已被代替" / "焊接 (1).pdf");
      },
      20000));
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_TRUE(fs::exists(downloads_ / "GB 90012-2018 虚构建筑防火通用规范.pdf"));
  EXPECT_TRUE(fs::exists(downloads_ / "JGJ_T 9104-2017 演示钢结构焊接技术规程.pdf"));
  EXPECT_FALSE(fs::exists(downloads_ / "防火.pdf"));
  EXPECT_EQ(read_file(downloads_ / "已被代替" / "焊接.pdf"), "kept from before");
  size_t replaced = 0;
  for (const SavedFile& row : read_folder_index(downloads_.path()).files) replaced += row.replaced();
  EXPECT_EQ(replaced, 2u);
  EXPECT_TRUE(verify_folder(downloads_.path()).empty());
  downloads->close();

  // A second look: what was replaced is current now.
  dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->finished(); }, 20000));
  ASSERT_EQ(dialog->table()->rowCount(), 4);
  EXPECT_EQ(cell(dialog, 1, OutdatedDialog::kStateColumn), QStringLiteral("现行"));
  EXPECT_EQ(cell(dialog, 3, OutdatedDialog::kStateColumn), QStringLiteral("现行"));
  EXPECT_FALSE(dialog->download_button()->isEnabled());
  dialog->close();
}

// An old edition that cannot be moved (here 已被代替 is a file, not a folder) stays in force,
// and the window says so with the obstacle instead of letting the saved row stand for success.
TEST_F(OutdatedDialogTest, AnOldEditionThatCannotBeMovedIsSaidSo) {
  hold("GB 90012-2010", "虚构建筑防火通用规范", "防火.pdf");
  write_file(downloads_ / "已被代替", "a file in the folder's way");

  OutdatedDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->finished(); }, 20000));
  ASSERT_TRUE(dialog->download_button()->isEnabled());
  QString message;
  dismiss_next_message_box(&message);
  dialog->download_button()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 20000));
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_TRUE(message.startsWith(QStringLiteral("GB 90012-2018 已保存为 GB 90012-2018 虚构建筑防火通用规范.pdf，但旧版未能全部移入“已被代替”："))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("\n防火.pdf：它或“已被代替”不是普通的文件或文件夹"))) << message.toStdString();
  EXPECT_TRUE(fs::exists(downloads_ / "防火.pdf"));
  EXPECT_EQ(read_file(downloads_ / "已被代替"), "a file in the folder's way");
  for (const SavedFile& row : read_folder_index(downloads_.path()).files) EXPECT_FALSE(row.replaced());
  // The dialog went once the download list took over.
  if (DownloadListWindow* downloads = window().findChild<DownloadListWindow*>()) downloads->close();
}

TEST_F(OutdatedDialogTest, CancelStopsTheLookupsAndClosesTheDialog) {
  hold("GB 90012-2010", "虚构建筑防火通用规范", "防火.pdf");
  OutdatedDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  QPointer<OutdatedDialog> watched(dialog);
  dialog->cancel_button()->click();
  // The dialog deletes itself on close, after its look-ups have stopped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 20000));
  EXPECT_TRUE(fs::exists(downloads_ / "防火.pdf"));
}

}  // namespace
}  // namespace tolvaren::testing
