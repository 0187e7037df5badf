// MainView over the Qt main window. Every operation may be called from any thread: it runs on
// the GUI thread and returns when done; texts cross between GBK (logic) and Unicode (window)
// through the text layer's exact conversions. A stopped worker gets empty values at once.
#pragma once

#include <map>
#include <string>

#include <QString>

#include "app/main_view.h"
#include "app/window/main_window.h"

namespace tolvaren {

class QtMainView : public MainView {
 public:
  // Requires: `window` outlives the view's GUI-thread use; calls queued for a window that has
  // been destroyed are dropped and return empty values.
  explicit QtMainView(MainWindow& window) : window_(window) {}

  Text control_text(Control box) override;
  void set_control_text(Control box, const Text& text) override;
  void set_focus(Control control) override;
  int list_append_row(const Text& text) override;
  void list_set_cell(int row, int column, const Text& text) override;
  Text list_cell_text(int row, int column) override;
  int list_selected_row() override;
  void process_events() override;
  bool copy_to_clipboard(const Text& text) override;
  ScreenPoint mouse_position() override;
  void show_balloon_tip(int x, int y, const Text& text) override;
  void show_message(const Text& text) override;
  void start_download(const Text& address) override;
  void address_resolved(const Text& link, const Text& address) override;

  MainWindow& window() const { return window_; }

 private:
  QWidget* widget_of(Control control) const;  // nullptr for the balloon tip

  MainWindow& window_;
  // The title of the row each resolved address came from (GBK address -> UTF-8 title), so that
  // the download dialog names the file after it. GUI thread only.
  std::map<std::string, std::string> resolved_titles_;
};

// GBK <-> QString through the exact conversions.
QString to_qstring(const Text& gbk);
Text to_gbk(const QString& text);

}  // namespace tolvaren
