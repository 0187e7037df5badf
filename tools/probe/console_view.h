// A MainView on standard output, for running a worker from the command line: each effect on the
// window becomes one UTF-8 line ("row", "status", "message", ... then TAB-separated texts) and
// every message is answered at once. The thread operations are the real ones.
#pragma once

#include <cstdio>
#include <mutex>

#include "app/main_view.h"

namespace tolvaren::probe {

class ConsoleView : public MainView {
 public:
  // `keyword` is what the search box holds (GBK); `site_host` the site the workers ask (empty:
  // the configured one).
  ConsoleView(FILE* out, Text site_host, Text keyword = Text());
  ~ConsoleView() override;

  // Prints a row that is still waiting for its column 1.
  void flush();

  Text control_text(Control box) override;
  void set_control_text(Control box, const Text& text) override;  // "status" for the address box
  void set_focus(Control control) override;                        // nothing
  int list_append_row(const Text& text) override;  // "row TAB title TAB column 1", once filled
  void list_set_cell(int row, int column, const Text& text) override;
  Text list_cell_text(int row, int column) override;
  int list_selected_row() override;  // none
  void process_events() override;    // nothing to handle
  bool copy_to_clipboard(const Text& text) override;  // "clipboard"; always stored
  ScreenPoint mouse_position() override;
  void show_balloon_tip(int x, int y, const Text& text) override;  // "balloon"
  void show_message(const Text& text) override;                    // "message", answered at once
  void start_download(const Text& address) override;               // "download"
  Text site_host() const override;

 private:
  void print(const char* kind, const Text& a, const Text* b = nullptr);  // requires mutex_
  void flush_row();                                                      // requires mutex_

  std::mutex mutex_;
  FILE* out_;
  Text site_host_;
  Text keyword_;
  Text address_box_;
  int rows_ = 0;
  bool row_pending_ = false;
  Text pending_title_;
  Text pending_link_;
};

}  // namespace tolvaren::probe
