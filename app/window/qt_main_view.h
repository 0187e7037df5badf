// MainView over the Qt main window. Every operation may be called from any thread: it runs on
// the GUI thread and returns when done; texts cross between GBK (logic) and Unicode (window)
// through the text layer's exact conversions. A stopped worker gets empty values at once.
#pragma once

#include <optional>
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

  // Notes the link and title of the row a double-click resolves (the first selected one), so
  // that the title travels with the address resolved from that link. GUI thread; called before
  // the double-click's handler.
  void remember_resolving_row();

  MainWindow& window() const { return window_; }

 private:
  QWidget* widget_of(Control control) const;  // nullptr for the balloon tip

  // A row's link (or the address resolved from it) and its title (UTF-8).
  struct TitledText {
    QString text;
    std::string title;
    std::string link;  // UTF-8: the row's column-1 text
  };

  MainWindow& window_;
  // The row of the latest double-click, and the latest address resolved from it: the address
  // box holds one address at a time, and the download dialog names the file after its row's
  // title. GUI thread only.
  std::optional<TitledText> resolving_;
  std::optional<TitledText> resolved_;
};

// GBK <-> QString through the exact conversions.
QString to_qstring(const Text& gbk);
Text to_gbk(const QString& text);

}  // namespace tolvaren
