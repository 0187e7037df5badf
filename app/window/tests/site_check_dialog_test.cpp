// The result list's "检查网站": the dialog opens, runs the check off the GUI thread and shows a
// report that the copy button puts on the clipboard; against the demo site and a site that is
// down.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/window/search_box.h"
#include "app/window/site_check_dialog.h"
#include "app/window/tests/window_fixture.h"
#include "tests/faults/hostile_site.h"
#include "tools/demo_site/demo_site.h"

namespace tolvaren::testing {
namespace {

class SiteCheckDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    site_ = demo::start_demo_site();
    ASSERT_NE(site_, nullptr);
    WindowTest::SetUp();
    show_window();
  }
  void TearDown() override {
    WindowTest::TearDown();
    site_.reset();
  }
  std::string site_host() override { return host_.empty() ? site_->host() : host_; }

  // Chooses "检查网站" in the list's context menu (opened with the menu key) and returns the
  // dialog it opened.
  SiteCheckDialog* check_from_the_menu() {
    ResultList* list = window().result_list();
    list->setFocus();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            list->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(list, &event);
    for (QMenu* menu : list->findChildren<QMenu*>()) {
      if (!menu->isVisible()) continue;
      for (QAction* action : menu->actions()) {
        if (action->text() != QString::fromUtf8(ResultList::kCheckSiteText)) continue;
        EXPECT_TRUE(action->isEnabled());
        menu->close();
        action->trigger();
      }
    }
    const auto dialogs = window().findChildren<SiteCheckDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
  }
  // Waits until the dialog shows its report; false after twenty seconds.
  bool wait_for_report(SiteCheckDialog* dialog) {
    for (int i = 0; i < 2000 && !dialog->finished(); ++i) QTest::qWait(10);
    return dialog->finished();
  }

  std::unique_ptr<demo::DemoSite> site_;
  std::string host_;
};

TEST_F(SiteCheckDialogTest, TheMenuEntryOpensTheDialogWithTheReport) {
  SiteCheckDialog* dialog = check_from_the_menu();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->copy_button()->isEnabled());  // nothing to copy while it runs
  ASSERT_TRUE(wait_for_report(dialog));

  const QString report = dialog->report()->toPlainText();
  const QStringList lines = report.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5) << report.toStdString();
  const QStringList steps = {QStringLiteral("网站"), QStringLiteral("结果页"),
                             QStringLiteral("详情页"), QStringLiteral("下载页"),
                             QStringLiteral("文件")};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(lines[i].startsWith(steps[i] + QStringLiteral("\t✓"))) << lines[i].toStdString();
  }
  EXPECT_TRUE(lines[4].contains(QStringLiteral("PDF"))) << lines[4].toStdString();
  EXPECT_TRUE(dialog->report()->isReadOnly());
  EXPECT_EQ(dialog->summary()->text(), QString::fromUtf8(SiteCheckDialog::kPassedText));

  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(dialog->copy_button(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
  dialog->close();
}

// A keyword typed in the search box that the site has no hit for: the summary says the keyword
// found nothing, not that a step of the site failed.
TEST_F(SiteCheckDialogTest, AKeywordWithoutHitsIsSaidToFindNothing) {
  window().search_box()->setText(QStringLiteral("无此规范"));
  SiteCheckDialog* dialog = check_from_the_menu();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(wait_for_report(dialog));
  const QStringList lines = dialog->report()->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5);
  // The report keeps the page's own answer (the site's 404 for a search without hits).
  EXPECT_TRUE(lines[1].contains(QStringLiteral("✗"))) << lines[1].toStdString();
  EXPECT_EQ(dialog->summary()->text(),
            QString::fromUtf8(SiteCheckDialog::kKeywordFoundNothingText).arg(QStringLiteral("无此规范")));
  dialog->close();
}

class DownSiteCheckDialogTest : public SiteCheckDialogTest {
 protected:
  void SetUp() override {
    host_ = down_.host();
    SiteCheckDialogTest::SetUp();
  }
  RefusingPort down_;
};

TEST_F(DownSiteCheckDialogTest, ASiteThatIsDownShowsTheFailedStep) {
  SiteCheckDialog* dialog = check_from_the_menu();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(wait_for_report(dialog));
  const QStringList lines = dialog->report()->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("✗  连接被拒绝"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains(QStringLiteral("-  未运行"))) << lines[1].toStdString();
  EXPECT_EQ(dialog->summary()->text(), QString::fromUtf8(SiteCheckDialog::kFailedText));
}

// A dialog closed while the check waits on a site that never answers cancels the check, and goes
// without waiting for the fetch's time-out.
TEST_F(SiteCheckDialogTest, ClosingTheDialogEndsARunningCheck) {
  HostileSite hanging;
  hanging.on_any([](Connection& c) { c.hold(); });
  SiteCheckOptions options;
  options.site_host = hanging.host();
  auto dialog = std::make_unique<SiteCheckDialog>(options);
  for (int i = 0; i < 1000 && hanging.requests().empty(); ++i) QTest::qWait(10);
  ASSERT_EQ(hanging.requests().size(), 1u);  // the results page, held
  dialog.reset();
  EXPECT_EQ(hanging.requests().size(), 1u);
}

}  // namespace
}  // namespace tolvaren::testing
