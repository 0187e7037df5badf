// LoopbackWindow: the real main window wired to its handlers, with a view whose site is a
// loopback server, for the window benchmarks' drivers (offscreen platform).
#pragma once

#include <QTest>

#include <string>
#include <utility>

#include "app/handlers.h"
#include "app/window/handler_wiring.h"
#include "app/window/main_window.h"
#include "app/window/qt_main_view.h"

namespace tolvaren::bench {

class LoopbackWindow {
 public:
  // `site_host`: the loopback server's 127.0.0.1:PORT.
  explicit LoopbackWindow(std::string site_host) : view_(window_, std::move(site_host)) {
    connect_handlers(window_, view_);
    on_window_created(view_);
  }

  // Shows and activates the window; false when it was not exposed.
  bool show() {
    window_.show();
    window_.activateWindow();
    return QTest::qWaitForWindowExposed(&window_);
  }

  MainWindow& window() { return window_; }
  QtMainView& view() { return view_; }

 private:
  class View : public QtMainView {
   public:
    View(MainWindow& window, std::string host) : QtMainView(window), host_(std::move(host)) {}
    Text site_host() const override { return Text(host_); }

   private:
    std::string host_;
  };

  MainWindow window_;
  View view_;
};

}  // namespace tolvaren::bench
