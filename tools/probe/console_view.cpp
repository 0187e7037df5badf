/*
 * Implements a MainView that writes each window effect as one tab-separated line on a stdio
 * stream, turning GBK texts into UTF-8 with gbk_to_utf8. A row from list_append_row is held back
 * until its column 1 arrives or another effect comes, so the title and the link print together.
 * Each printing method first flushes that waiting row under mutex_, which keeps lines in call
 * order. The destructor flushes too, so a waiting row is not lost. List and mouse queries answer
 * with empty texts, -1 or a default point.
 */
#include "tools/probe/console_view.h"

#include <string>
#include <utility>

#include "text/charset.h"

namespace tolvaren::probe {

ConsoleView::ConsoleView(FILE* out, Text site_host, Text keyword)
    : out_(out), site_host_(std::move(site_host)), keyword_(std::move(keyword)) {}

ConsoleView::~ConsoleView() { flush(); }

void ConsoleView::flush() {
  std::lock_guard<std::mutex> guard(mutex_);
  flush_row();
}

// The whole line is built before a single fwrite, and fflush makes it appear at once even on a
// pipe. For example, kind "row", a "T" and b "L" give "row\tT\tL\n".
void ConsoleView::print(const char* kind, const Text& a, const Text* b) {
  std::string line = kind;
  line += '\t';
  line += gbk_to_utf8(a.view());
  if (b != nullptr) {
    line += '\t';
    line += gbk_to_utf8(b->view());
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void ConsoleView::flush_row() {
  // Clearing the flag before printing means a row prints at most once, however many effects follow
  // it.
  if (!row_pending_) return;
  row_pending_ = false;
  print("row", pending_title_, &pending_link_);
}

Text ConsoleView::control_text(Control box) {
  std::lock_guard<std::mutex> guard(mutex_);
  // This returns the keyword given at construction, or whatever set_control_text stored later.
  if (box == Control::编辑框_搜索) return keyword_;
  if (box == Control::编辑框_下载地址) return address_box_;
  return Text();
}

void ConsoleView::set_control_text(Control box, const Text& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  flush_row();
  if (box == Control::编辑框_搜索) {
    keyword_ = text;
  } else if (box == Control::编辑框_下载地址) {
    address_box_ = text;
    print("status", text);
  }
}

void ConsoleView::set_focus(Control) {}

int ConsoleView::list_append_row(const Text& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  flush_row();
  row_pending_ = true;
  pending_title_ = text;
  pending_link_ = Text();
  // This returns the index before counting, so the first row is 0 and the second is 1.
  return rows_++;
}

void ConsoleView::list_set_cell(int row, int column, const Text& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Only the newest waiting row is changed. Column 1 completes it and prints it, and other columns
  // are ignored.
  if (!row_pending_ || row != rows_ - 1) return;  // earlier rows are printed already
  if (column == 0) pending_title_ = text;
  if (column == 1) {
    pending_link_ = text;
    flush_row();
  }
}

Text ConsoleView::list_cell_text(int, int) { return Text(); }

int ConsoleView::list_selected_row() { return -1; }

void ConsoleView::process_events() {}

bool ConsoleView::copy_to_clipboard(const Text& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  flush_row();
  print("clipboard", text);
  return true;
}

ScreenPoint ConsoleView::mouse_position() { return {}; }

void ConsoleView::show_balloon_tip(int, int, const Text& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  flush_row();
  print("balloon", text);
}

void ConsoleView::show_message(const Text& text) {
  std::lock_guard<std::mutex> guard(mutex_);
  flush_row();
  print("message", text);
}

void ConsoleView::start_download(const Text& address) {
  std::lock_guard<std::mutex> guard(mutex_);
  flush_row();
  print("download", address);
}

Text ConsoleView::site_host() const {
  // An empty host falls back to the base class's answer.
  return site_host_.empty() ? MainView::site_host() : site_host_;
}

}  // namespace tolvaren::probe
