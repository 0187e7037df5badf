// A MainView without a window, for tests of the handlers and workers: it keeps the controls'
// texts and the result list, records every effect in order, answers messages at once or when
// the test says so, and counts the lock operations. Real worker threads and the real lock are
// used. Any window call made by a worker after end_worker counts as a fault (calls_after_stop).
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/main_view.h"
#include "app/worker_thread.h"
#include "text/text.h"

namespace tolvaren::testing {

// One recorded window call; kind says which fields carry meaning, and for kBalloon the row and
// column fields hold the tip's x and y.
struct Effect {
  enum Kind { kText, kFocus, kRow, kCell, kMessage, kClipboard, kBalloon, kDownload };
  Kind kind;
  Control control = Control::编辑框_下载地址;  // kText, kFocus
  int row = -1;                               // kRow (its index), kCell
  int column = -1;                            // kCell
  Text text;
};

class FakeView : public MainView {
 public:
  using Clock = std::chrono::steady_clock;
  // Bounds every wait helper: each one returns false when its condition is still unmet after ten
  // seconds.
  static constexpr auto kPatience = std::chrono::seconds(10);

  explicit FakeView(Text site_host = Text("127.0.0.1:1")) : site_host_(std::move(site_host)) {}

  // ---- Set-up by the test ----
  void set_site_host(const Text& host) {
    std::lock_guard<std::mutex> g(m_);
    site_host_ = host;
  }
  // Writes the box without recording an effect, so statuses() shows only what handlers and workers
  // wrote.
  void put_text(Control box, const Text& text) {  // as if typed; not recorded
    std::lock_guard<std::mutex> g(m_);
    texts_[box] = text;
  }
  void select_row(int row) {
    std::lock_guard<std::mutex> g(m_);
    selected_row_ = row;
  }
  // Appends a row whose link sits in column 1, the column on_result_double_clicked reads; no
  // effect is recorded.
  void add_row(const Text& title, const Text& link) {  // a row from an earlier search
    std::lock_guard<std::mutex> g(m_);
    rows_.push_back({title, link});
  }
  void set_clipboard_works(bool works) {
    std::lock_guard<std::mutex> g(m_);
    clipboard_works_ = works;
  }
  // When held, show_message blocks until answer_message(); otherwise it returns at once.
  // Releasing the hold answers every open message.
  void hold_messages(bool hold) {
    // The notify wakes any show_message blocked on the hold; with the hold off, their wait
    // condition is true, so they all return.
    std::lock_guard<std::mutex> g(m_);
    hold_messages_ = hold;
    changed_.notify_all();
  }
  void answer_message() {  // dismisses one open (or the next) held message
    std::lock_guard<std::mutex> g(m_);
    // An answer given before any message is shown is kept in answers_ and used by the next held
    // message.
    ++answers_;
    changed_.notify_all();
  }

  // ---- Waiting (false after kPatience) ----
  bool wait_for_messages(size_t count) {
    // show_message records before it blocks, so a held message already counts here.
    return wait([&] { return count_kind(Effect::kMessage) >= count; });
  }
  bool wait_for_finished_workers(int count) {
    // finished_workers_ rises only after a routine returns, so this waits for completion, not for
    // the lock's release.
    return wait([&] { return finished_workers_ >= count; });
  }
  bool wait_for_status(const Text& text) {
    return wait([&] { return count_status(text) > 0; });
  }

  // ---- What happened ----
  std::vector<Effect> effects() const {
    std::lock_guard<std::mutex> g(m_);
    return effects_;
  }
  // The status history is every text written to the address box, in order, not only its current
  // text.
  std::vector<Text> statuses() const { return texts_of(Effect::kText, Control::编辑框_下载地址); }
  std::vector<Text> messages() const { return texts_of(Effect::kMessage); }
  Text box_text(Control box) const {
    std::lock_guard<std::mutex> g(m_);
    auto it = texts_.find(box);
    return it == texts_.end() ? Text() : it->second;
  }
  std::vector<std::pair<Text, Text>> rows() const {
    std::lock_guard<std::mutex> g(m_);
    return rows_;
  }
  int started_workers() const { return locked_read(started_workers_); }
  int process_events_calls() const { return locked_read(process_events_calls_); }
  int enters() const { return locked_read(enters_); }
  int leaves() const { return locked_read(leaves_); }
  int calls_after_stop() const { return locked_read(calls_after_stop_); }

  // ---- MainView: window operations ----
  Text control_text(Control box) override {
    if (stopped()) return Text();
    return box_text(box);
  }
  void set_control_text(Control box, const Text& text) override {
    if (stopped()) return;
    std::lock_guard<std::mutex> g(m_);
    texts_[box] = text;
    record({Effect::kText, box, -1, -1, text});
  }
  void set_focus(Control control) override {
    if (stopped()) return;
    std::lock_guard<std::mutex> g(m_);
    record({Effect::kFocus, control, -1, -1, Text()});
  }
  int list_append_row(const Text& text) override {
    if (stopped()) return -1;
    std::lock_guard<std::mutex> g(m_);
    rows_.push_back({text, Text()});
    // The new row's index is its position, which workers pass back to list_set_cell.
    const int row = static_cast<int>(rows_.size()) - 1;
    record({Effect::kRow, Control::超级列表框1, row, 0, text});
    return row;
  }
  void list_set_cell(int row, int column, const Text& text) override {
    if (stopped()) return;
    std::lock_guard<std::mutex> g(m_);
    // The cell is recorded before the bounds check, so an out-of-range call still shows in
    // effects() though no row changes.
    record({Effect::kCell, Control::超级列表框1, row, column, text});
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column > 1) return;
    (column == 0 ? rows_[row].first : rows_[row].second) = text;
  }
  Text list_cell_text(int row, int column) override {
    if (stopped()) return Text();
    std::lock_guard<std::mutex> g(m_);
    // Only columns 0 and 1 exist; any other cell, or a row outside the list (such as the selection
    // -1 of an empty view), reads as empty.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column > 1) {
      return Text();
    }
    return column == 0 ? rows_[row].first : rows_[row].second;
  }
  int list_selected_row() override {
    if (stopped()) return -1;
    return locked_read(selected_row_);
  }
  void process_events() override {
    if (stopped()) return;
    std::lock_guard<std::mutex> g(m_);
    ++process_events_calls_;
  }
  bool copy_to_clipboard(const Text& text) override {
    if (stopped()) return false;
    std::lock_guard<std::mutex> g(m_);
    if (!clipboard_works_) return false;
    record({Effect::kClipboard, Control::编辑框_下载地址, -1, -1, text});
    return true;
  }
  ScreenPoint mouse_position() override { return {120, 340}; }
  void show_balloon_tip(int x, int y, const Text& text) override {
    if (stopped()) return;
    std::lock_guard<std::mutex> g(m_);
    record({Effect::kBalloon, Control::气球提示框1, x, y, text});
  }
  void show_message(const Text& text) override {
    if (stopped()) return;
    std::unique_lock<std::mutex> g(m_);
    // The message is recorded and changed_ notified before the wait, so a test waiting for it
    // wakes while this call still blocks.
    record({Effect::kMessage, Control::编辑框_下载地址, -1, -1, text});
    // The wait releases m_, so other threads' view calls go on while a message stays open.
    changed_.wait(g, [&] { return !hold_messages_ || answers_ > 0; });
    // An answer is used up only under the hold; messages shown without the hold leave answers_
    // alone.
    if (hold_messages_) --answers_;
  }
  void start_download(const Text& address) override {
    if (stopped()) return;
    std::lock_guard<std::mutex> g(m_);
    record({Effect::kDownload, Control::按钮_下载, -1, -1, address});
  }
  Text site_host() const override {
    std::lock_guard<std::mutex> g(m_);
    return site_host_;
  }

  // ---- MainView: thread operations (the real ones, observed) ----
  bool start_worker(std::function<void()> routine) override {
    {
      std::lock_guard<std::mutex> g(m_);
      // Counted before the real start, whether or not that start succeeds.
      ++started_workers_;
    }
    // Wraps the routine so that the finish count rises and waiters wake on the worker's own thread
    // once the routine returns.
    return MainView::start_worker([this, routine = std::move(routine)] {
      routine();
      std::lock_guard<std::mutex> g(m_);
      ++finished_workers_;
      changed_.notify_all();
    });
  }
  void enter_lock(const LockHandle& lock) override {
    {
      // Counted before the real enter, so a worker still blocked on the lock already counts in
      // enters().
      std::lock_guard<std::mutex> g(m_);
      ++enters_;
    }
    MainView::enter_lock(lock);
  }
  void leave_lock(const LockHandle& lock) override {
    {
      // Counted before the real release, so the count rises before a waiting worker can take the
      // lock.
      std::lock_guard<std::mutex> g(m_);
      ++leaves_;
    }
    MainView::leave_lock(lock);
  }

 private:
  // A stopped worker's window calls do nothing; the workers should not make any at all.
  bool stopped() {
    // Each window call made by a stopped worker is counted here and then dropped, so tests can
    // assert a count of zero.
    if (!current_worker_stopped()) return false;
    std::lock_guard<std::mutex> g(m_);
    ++calls_after_stop_;
    return true;
  }
  void record(Effect effect) {  // requires m_
    // Callers hold m_; every recorded effect wakes the wait helpers so they recheck their
    // conditions.
    effects_.push_back(std::move(effect));
    changed_.notify_all();
  }
  template <typename T>
  T locked_read(const T& value) const {
    std::lock_guard<std::mutex> g(m_);
    return value;
  }
  size_t count_kind(Effect::Kind kind) const {  // requires m_
    size_t n = 0;
    // Called under m_ from the wait predicates, which run with the lock held.
    for (const Effect& e : effects_) n += e.kind == kind;
    return n;
  }
  size_t count_status(const Text& text) const {  // requires m_
    size_t n = 0;
    for (const Effect& e : effects_) {
      n += e.kind == Effect::kText && e.control == Control::编辑框_下载地址 && e.text == text;
    }
    return n;
  }
  std::vector<Text> texts_of(Effect::Kind kind,
                             Control control = Control::编辑框_下载地址) const {
    std::lock_guard<std::mutex> g(m_);
    std::vector<Text> out;
    for (const Effect& e : effects_) {
      // Only kText effects are filtered by control; other kinds match whatever control they were
      // recorded with.
      if (e.kind == kind && (kind != Effect::kText || e.control == control)) {
        out.push_back(e.text);
      }
    }
    return out;
  }
  template <typename Predicate>
  bool wait(Predicate done) {
    std::unique_lock<std::mutex> g(m_);
    // wait_until rechecks done after each notify and returns its last value at the deadline, so
    // false means kPatience ran out with the condition unmet.
    return changed_.wait_until(g, Clock::now() + kPatience, done);
  }

  mutable std::mutex m_;
  std::condition_variable changed_;
  Text site_host_;
  std::map<Control, Text> texts_;
  std::vector<std::pair<Text, Text>> rows_;
  std::vector<Effect> effects_;
  int selected_row_ = -1;
  // When false, copy_to_clipboard fails and records nothing.
  bool clipboard_works_ = true;
  bool hold_messages_ = false;
  int answers_ = 0;  // answers given for held messages, not yet used
  int started_workers_ = 0;
  int finished_workers_ = 0;
  int process_events_calls_ = 0;
  int enters_ = 0;
  int leaves_ = 0;
  int calls_after_stop_ = 0;
};

}  // namespace tolvaren::testing
