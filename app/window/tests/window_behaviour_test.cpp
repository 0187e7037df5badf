// The window's own behaviour with the real handlers: the search box's placeholder, Esc, the
// empty-keyword message and the message box's look.
#include <QAbstractButton>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTimer>

#include "app/shared_state.h"
#include "app/window/tests/window_fixture.h"

namespace tolvaren::testing {
namespace {

class BehaviourTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    show_window();
  }
  void click_search_box() {
    QTest::mouseClick(window().search_box(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 14));
  }
  // Leaves the search box the way a user does, by clicking into the address box.
  void leave_search_box() {
    QTest::mouseClick(window().address_box(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 14));
  }
  Text search_text() { return view().control_text(Control::编辑框_搜索); }
};

TEST_F(BehaviourTest, PlaceholderGoesOnFocusAndComesBackWhenLeftEmpty) {
  click_search_box();
  EXPECT_EQ(QApplication::focusWidget(), window().search_box());
  EXPECT_EQ(search_text(), Text(""));
  leave_search_box();
  EXPECT_EQ(search_text(), gbk("输入规范名字"));
}

TEST_F(BehaviourTest, TypedTextSurvivesLeavingTheBox) {
  const char* const kept[] = {"abc", " ", "国家标准", "输入规范名字"};
  for (const char* typed : kept) {
    SCOPED_TRACE(typed);
    click_search_box();
    window().search_box()->clear();
    type_text(window().search_box(), QString::fromUtf8(typed));
    leave_search_box();
    EXPECT_EQ(search_text(), gbk(typed));
  }
  // A typed placeholder is emptied the next time the box gets the focus.
  click_search_box();
  EXPECT_EQ(search_text(), Text(""));
}

TEST_F(BehaviourTest, SetFocusFiresTheFocusHandlersLikeAUser) {
  view().set_focus(Control::编辑框_搜索);
  EXPECT_EQ(search_text(), Text(""));
  view().set_focus(Control::按钮_搜索);
  EXPECT_EQ(search_text(), gbk("输入规范名字"));
}

TEST_F(BehaviourTest, EscClosesTheWindowAndDeletesTheLock) {
  QSignalSpy closing(&window(), &MainWindow::closing);
  const LockHandle lock = g_lock.load();
  ASSERT_TRUE(lock);
  QTest::keyClick(window().search_box(), Qt::Key_Escape);
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(closing.count(), 1);
  // A deleted lock neither blocks nor locks, so a worker still running passes through.
  view().enter_lock(lock);
  view().leave_lock(lock);
}

TEST_F(BehaviourTest, SearchWithoutKeywordShowsTheMessageAndStartsNothing) {
  g_worker.store(nullptr);
  QString message;
  dismiss_next_message_box(&message);
  QTest::mouseClick(window().search_button(), Qt::LeftButton);
  EXPECT_EQ(message, QStringLiteral("你要搜啥？输入搜索内容后再点我！！！"));
  EXPECT_EQ(g_worker.load(), nullptr);
  EXPECT_EQ(view().control_text(Control::编辑框_下载地址), gbk("解析后，双击即可复制地址。"));
}

TEST_F(BehaviourTest, EnterInAnEmptySearchBoxShowsTheSameMessage) {
  click_search_box();
  QString message;
  dismiss_next_message_box(&message);
  QTest::keyClick(window().search_box(), Qt::Key_Return);
  EXPECT_EQ(message, QStringLiteral("你要搜啥？输入搜索内容后再点我！！！"));
}

// Enter dismisses the message box on its press; its release then reaches the search box, which
// got the focus back. That release is no new search, or the box would come back for ever.
TEST_F(BehaviourTest, EnterThatDismissesAMessageBoxDoesNotSearchAgain) {
  click_search_box();
  QTimer::singleShot(50, [] {
    QMessageBox* box = wait_for_message_box();
    ASSERT_NE(box, nullptr);
    QTest::keyPress(box, Qt::Key_Return);
  });
  QTest::keyClick(window().search_box(), Qt::Key_Return);  // the first message, dismissed
  EXPECT_TRUE(open_message_boxes().isEmpty());

  QStringList again;
  QTimer::singleShot(100, [&again] {
    for (QMessageBox* box : open_message_boxes()) {
      again << box->text();
      box->done(QMessageBox::Ok);
    }
  });
  QTest::keyRelease(window().search_box(), Qt::Key_Return);
  QTest::qWait(150);
  EXPECT_TRUE(again.isEmpty()) << again.join(u'|').toStdString();

  // A whole Enter in the box still searches.
  QString message;
  dismiss_next_message_box(&message);
  QTest::keyClick(window().search_box(), Qt::Key_Return);
  EXPECT_EQ(message, QStringLiteral("你要搜啥？输入搜索内容后再点我！！！"));
}

// The box's own context menu takes the focus and gives it back: a typed text equal to the
// placeholder stays, as it does while the box keeps the focus.
TEST_F(BehaviourTest, ContextMenuOfTheSearchBoxKeepsATypedPlaceholder) {
  click_search_box();
  type_text(window().search_box(), QStringLiteral("输入规范名字"));
  QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(window().search_box(), &out);
  QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
  QApplication::sendEvent(window().search_box(), &in);
  EXPECT_EQ(search_text(), gbk("输入规范名字"));
}

TEST_F(BehaviourTest, MessageBoxOnTheGuiThreadIsModalWithCaptionTextAndOneOk) {
  QMessageBox* seen = nullptr;
  QWidget* modal = nullptr;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::Warning;
  qsizetype buttons = 0;
  QTimer::singleShot(50, [&] {
    seen = wait_for_message_box();
    ASSERT_NE(seen, nullptr);
    modal = QApplication::activeModalWidget();
    caption = seen->windowTitle();
    icon = seen->icon();
    buttons = seen->buttons().size();
    seen->button(QMessageBox::Ok)->click();
  });
  view().show_message(gbk("没有内容，搜索失败！"));
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(modal, seen);
  EXPECT_EQ(caption, QStringLiteral("信息："));
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_EQ(buttons, 1);
}

}  // namespace
}  // namespace tolvaren::testing
