// The folder and save choosers (Qt's file dialog with Tolvaren's rules) driven as a user would:
// Enter on what they offer, typed names kept exactly as typed, the question before replacing
// a file, and where Qt keeps the dialog's state.
#include "app/window/path_chooser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using testing::TempFolder;
using testing::write_file;

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Answers the next message box with `button` as soon as it opens and keeps its text.
void answer_next_box(QMessageBox::StandardButton button, QString* text) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, button, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    *text = box->text();
    box->button(button)->click();
    poll->deleteLater();
  });
  poll->start(10);
}

class PathChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("HOME", home_.path().c_str());
    qputenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str());
  }
  // Types `name` into the shown chooser's name field and presses Enter there.
  void enter(PathChooser& chooser, const QString& name) {
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    ASSERT_NE(chooser.name_field(), nullptr);
    chooser.name_field()->setFocus();
    chooser.name_field()->setText(name);
    QTest::keyClick(chooser.name_field(), Qt::Key_Return);
  }
  TempFolder home_;
};

TEST_F(PathChooserTest, EnterTakesTheOfferedFolder) {
  const std::filesystem::path start = home_.path() / "start";
  std::filesystem::create_directories(start / "inner");
  PathChooser chooser(PathChooser::Mode::folder, QStringLiteral("选择保存文件夹"), qpath(start), {});
  chooser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
  chooser.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 5000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
  EXPECT_EQ(chooser.chosen(), qpath(start));
}

// A name is never changed: not trimmed ("data " is not "data"), not expanded ("~news", "$HOME").
TEST_F(PathChooserTest, TypedAndSuggestedNamesAreTakenLiterally) {
  const std::filesystem::path folder = home_.path() / "out";
  std::filesystem::create_directories(folder / "data ");
  std::filesystem::create_directories(folder / "data");
  {
    PathChooser chooser(PathChooser::Mode::folder, QStringLiteral("选择保存文件夹"), qpath(folder), {});
    enter(chooser, QStringLiteral("data "));
    EXPECT_EQ(chooser.chosen(), qpath(folder / "data "));
  }
  for (const char* name : {"report ", " report", "~news", "$HOME", "~"}) {
    SCOPED_TRACE(name);
    PathChooser chooser(PathChooser::Mode::save_file, QStringLiteral("导出列表"), qpath(folder),
                        QString::fromUtf8(name));
    ASSERT_NE(chooser.name_field(), nullptr);
    EXPECT_EQ(chooser.name_field()->text(), QString::fromUtf8(name));  // suggested as it is
    enter(chooser, QString::fromUtf8(name));
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.chosen(), qpath(folder / name));
  }
}

TEST_F(PathChooserTest, AnExistingFileIsReplacedOnlyAfterAYes) {
  const std::filesystem::path folder = home_.path() / "out";
  std::filesystem::create_directories(folder);
  write_file(folder / "list.csv", "old");
  for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
    PathChooser chooser(PathChooser::Mode::save_file, QStringLiteral("导出列表"), qpath(folder),
                        QStringLiteral("list.csv"));
    QString asked;
    answer_next_box(button, &asked);
    enter(chooser, QStringLiteral("list.csv"));
    EXPECT_EQ(asked, QStringLiteral("list.csv 已存在。\n要替换它吗？"));
    if (button == QMessageBox::No) {
      EXPECT_TRUE(chooser.isVisible());
      EXPECT_TRUE(chooser.chosen().isEmpty());
    } else {
      EXPECT_EQ(chooser.result(), QDialog::Accepted);
      EXPECT_EQ(chooser.chosen(), qpath(folder / "list.csv"));
    }
  }
}

TEST_F(PathChooserTest, ALinkIsNeverChosenToWriteTo) {
  const std::filesystem::path folder = home_.path() / "out";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(symlink("/etc/passwd", (folder / "link.csv").c_str()), 0);
  PathChooser chooser(PathChooser::Mode::save_file, QStringLiteral("导出列表"), qpath(folder),
                      QStringLiteral("link.csv"));
  QString said;
  answer_next_box(QMessageBox::Ok, &said);
  enter(chooser, QStringLiteral("link.csv"));
  EXPECT_EQ(said, QStringLiteral("不能保存为：") + qpath(folder / "link.csv"));
  EXPECT_TRUE(chooser.chosen().isEmpty());
  EXPECT_TRUE(chooser.isVisible());
}

// Qt's dialog writes its state when it goes; the file lands in Tolvaren's settings folder.
TEST_F(PathChooserTest, QtKeepsTheDialogsStateInOurSettingsFolder) {
  {
    PathChooser chooser(PathChooser::Mode::folder, QStringLiteral("选择保存文件夹"),
                        qpath(home_.path()), {});
    enter(chooser, QString());
    EXPECT_EQ(chooser.chosen(), qpath(home_.path()));
  }
  EXPECT_TRUE(std::filesystem::exists(home_.path() / ".config" / "tolvaren" / "QtProject.conf"));
  EXPECT_FALSE(std::filesystem::exists(home_.path() / ".config" / "QtProject.conf"));
}

}  // namespace
}  // namespace tolvaren
