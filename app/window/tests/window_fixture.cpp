/*
 * Builds the shared window-test environment on one process-wide QApplication. WindowTest::SetUp
 * creates a MainWindow and a TestView on it, and show_window wires the handlers, runs
 * on_window_created and waits until the window is active. TestView counts its running workers so
 * that TearDown can keep the event loop turning, and answer message boxes, until every worker has
 * returned. Only then are the window and the view freed. SiteWindowTest wraps this with a demo
 * site, a redirected settings folder and a folder-chooser hook, and restores all three after the
 * base tear-down.
 */
#include "app/window/tests/window_fixture.h"

#include <QKeyEvent>
#include <QThreadPool>
#include <QTimer>
#include <cstdlib>

#include "app/window/file_choosers.h"
#include "app/window/handler_wiring.h"
#include "app/window/ui_font.h"
#include "app/handlers.h"
#include "text/charset.h"

namespace tolvaren::testing {

// QApplication keeps a reference to argc and argv for its whole life, so they are statics. The
// lambda runs once, so every test in the process shares this one application.
QApplication& test_application() {
  static int argc = 1;
  static char name[] = "window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // With overwrite 0, a platform already chosen in the environment wins over offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    auto* created = new QApplication(argc, argv);
    apply_cjk_ui_font();
    return created;
  }();
  return *app;
}

Text TestView::site_host() const {
  return site_host_.empty() ? QtMainView::site_host() : Text(site_host_);
}

// The count goes up before the thread exists, so TearDown never reads zero while a routine is
// about to start. The lambda holds its own share of the counter and undoes the increment when no
// thread could start.
bool TestView::start_worker(std::function<void()> routine) {
  ++*running_;
  const bool started = QtMainView::start_worker([running = running_, routine = std::move(routine)] {
    routine();
    --*running;
  });
  if (!started) --*running_;
  return started;
}

// A QApplication must exist before any widget. site_host() is virtual and is read here rather than
// in a constructor, so a subclass's host is used.
void WindowTest::SetUp() {
  test_application();
  window_ = std::make_unique<MainWindow>();
  view_ = std::make_unique<TestView>(*window_, site_host());
}

void WindowTest::TearDown() {
  if (window_ && window_->isVisible()) window_->close();
  // Workers reach the window through blocking calls to the GUI thread, so keep its events going
  // while they finish, and answer any message box they show.
  const bool finished = view_ == nullptr || QTest::qWaitFor(
      [&] {
        // A worker blocked on a modal box would never finish, so each poll answers every open box.
        for (QMessageBox* box : open_message_boxes()) box->done(QMessageBox::Ok);
        return view_->running_workers() == 0;
      },
      30000);
  EXPECT_TRUE(finished) << "workers still running at the end of the test";
  // Answers boxes that opened after the last poll.
  for (QMessageBox* box : open_message_boxes()) box->done(QMessageBox::Ok);
  window_.reset();
  view_.reset();
}

// The site is started before the base SetUp, which reads site_host(). The previous XDG_CONFIG_HOME
// is saved so that TearDown can restore it or unset it.
void SiteWindowTest::SetUp() {
  site_ = demo::start_demo_site();
  ASSERT_NE(site_, nullptr);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  old_config_ = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  set_folder_chooser([this](QWidget*, const QString& start, const QString& title) {
    chooser_starts_.append(start);
    chooser_titles_.append(title);
    return QString::fromStdString(downloads_.path().string());
  });
  WindowTest::SetUp();
  show_window();
}

void SiteWindowTest::TearDown() {
  WindowTest::TearDown();
  // Work queued on the global pool is not counted by TestView, so it is waited for separately.
  QThreadPool::globalInstance()->waitForDone();
  set_folder_chooser({});
  set_save_file_chooser({});
  if (old_config_) {
    setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  site_.reset();
}

std::string SiteWindowTest::site_host() { return site_->host(); }

// connect_handlers comes before on_window_created, which creates g_lock and puts the focus on the
// address box before the window is shown.
void WindowTest::show_window() {
  connect_handlers(*window_, *view_);
  on_window_created(*view_);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

QList<QMessageBox*> open_message_boxes() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.append(box);
  }
  return boxes;
}

QMessageBox* wait_for_message_box(int timeout_ms) {
  QMessageBox* found = nullptr;
  // The result is `found` itself: null when the time ran out.
  (void)QTest::qWaitFor(
      [&] {
        const QList<QMessageBox*> boxes = open_message_boxes();
        found = boxes.isEmpty() ? nullptr : boxes.first();
        return found != nullptr;
      },
      timeout_ms);
  return found;
}

void dismiss_next_message_box(QString* text) {
  // A modal box blocks the caller until it is dismissed, so a timer polls every 10 ms from inside
  // that box's event loop. Parenting it to the application keeps it alive past the calling scope.
  // It handles exactly one box and then deletes itself.
  auto* poll = new QTimer(&test_application());
  QObject::connect(poll, &QTimer::timeout, [poll, text] {
    const QList<QMessageBox*> boxes = open_message_boxes();
    if (boxes.isEmpty()) return;
    if (text != nullptr) *text = boxes.first()->text();
    boxes.first()->done(QMessageBox::Ok);
    poll->deleteLater();
    poll->stop();
  });
  poll->start(10);
}

void type_text(QWidget* widget, const QString& text) {
  // Key code 0 with the text attached makes the widget receive the characters themselves, whatever
  // the keyboard layout.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

void double_click(QWidget* widget, QPoint at) {
  // The plain press and release come first, as the first click of a real double-click does.
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

Text gbk(const char* utf8) { return utf8_to_gbk(utf8); }

}  // namespace tolvaren::testing
