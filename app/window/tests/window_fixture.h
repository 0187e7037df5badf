// Shared set-up for the window tests: a QApplication on the offscreen platform, a shown main
// window wired to the real handlers, and input helpers that behave like a user's actions.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/window/main_window.h"
#include "app/window/qt_main_view.h"
#include "tests/support/temp_folder.h"
#include "text/text.h"
#include "tools/demo_site/demo_site.h"

namespace tolvaren::testing {

// The process's QApplication (created on first use, offscreen unless a platform is chosen).
QApplication& test_application();

// The window's view as the program uses it, with two test hooks: an optional site host (empty:
// the configured one) and a count of its workers that are still running.
class TestView : public QtMainView {
 public:
  TestView(MainWindow& window, std::string site_host)
      : QtMainView(window), site_host_(std::move(site_host)) {}
  Text site_host() const override;
  bool start_worker(std::function<void()> routine) override;
  int running_workers() const { return running_->load(); }

 private:
  std::string site_host_;
  // Shared with the workers, which may outlive a failed test's view by a moment.
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

// A main window wired to the handlers as the program wires it, created and shown as the program
// shows it, and activated. Closing it stops the latest worker and deletes g_lock. Tear-down
// closes it and waits for every worker of the test, answering their message boxes, before the
// view goes: the program itself never waits (it quits the process), but a test must not free
// the view under a worker.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The site host of the view; empty for the configured one.
  virtual std::string site_host() { return std::string(); }
  void show_window();

  MainWindow& window() { return *window_; }
  TestView& view() { return *view_; }

  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<TestView> view_;
};

// A window test against a demo site of its own, with the settings in a folder of the test's
// own and the folder chooser answering downloads_ (the folders it was offered to start from
// are in chooser_starts_, its titles in chooser_titles_).
class SiteWindowTest : public WindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string site_host() override;

  std::unique_ptr<demo::DemoSite> site_;
  TempFolder config_;
  TempFolder downloads_;
  QStringList chooser_starts_;
  QStringList chooser_titles_;

 private:
  std::optional<std::string> old_config_;
};

// The message boxes that are open now.
QList<QMessageBox*> open_message_boxes();
// Waits up to `timeout_ms` for a message box to open; nullptr when none came.
QMessageBox* wait_for_message_box(int timeout_ms = 5000);
// Arranges for the next message box to be read into `text` and dismissed with OK as soon as it
// opens (for boxes shown modally on the GUI thread, which block the test until dismissed).
void dismiss_next_message_box(QString* text);

// Types `text` into the focused widget as key events that carry it (also for non-ASCII text).
void type_text(QWidget* widget, const QString& text);
// A user's double-click: press, release, double-click, release at `at` in `widget`.
void double_click(QWidget* widget, QPoint at);

// GBK bytes of a UTF-8 literal, for comparing with MainView texts.
Text gbk(const char* utf8);

}  // namespace tolvaren::testing
