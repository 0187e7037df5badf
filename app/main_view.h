// MainView: the window and thread operations through which the handlers and the workers use
// the window. The Qt window implements it; tests use a fake. All texts are GBK.
//
// Every window operation may be called from the GUI thread and from worker threads; a call from
// a worker completes synchronously (the control has been read or changed when it returns).
// Once a worker has been stopped with end_worker, its calls do nothing and return empty values.
#pragma once

#include <functional>
#include <memory>

#include "site/page_fetch.h"
#include "site/site_definition.h"
#include "app/worker_thread.h"
#include "text/text.h"

namespace tolvaren {

enum class Control {
  编辑框_搜索,      // search box
  按钮_搜索,        // search button
  标签2,            // two-line usage hint
  超级列表框1,      // result list
  标签1,            // "下载地址：" label
  编辑框_下载地址,  // read-only address box
  按钮_下载,        // download button
  气球提示框1,      // balloon tip
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

class MainView {
 public:
  virtual ~MainView() = default;

  // ---- Window operations ----
  virtual Text control_text(Control box) = 0;                       // the box's current text
  virtual void set_control_text(Control box, const Text& text) = 0;  // replaces the whole text
  virtual void set_focus(Control control) = 0;  // focus events fire as for a user action
  // Appends a row to 超级列表框1 with `text` in column 0; its 0-based index, -1 on failure.
  virtual int list_append_row(const Text& text) = 0;
  virtual void list_set_cell(int row, int column, const Text& text) = 0;  // no-op for no row
  virtual Text list_cell_text(int row, int column) = 0;  // empty for no row or cell (row -1)
  virtual int list_selected_row() = 0;                   // first selected row, -1 for none
  virtual void process_events() = 0;  // handles pending events of the calling thread, no wait
  virtual bool copy_to_clipboard(const Text& text) = 0;  // true when stored as plain text
  virtual ScreenPoint mouse_position() = 0;              // screen coordinates
  virtual void show_balloon_tip(int x, int y, const Text& text) = 0;
  // "信息：", the text, one OK button, no icon; returns when dismissed. Modal on the GUI thread;
  // from a worker the window stays usable while the worker waits.
  virtual void show_message(const Text& text) = 0;
  // Hands a download address to the download dialog (does nothing if it cannot be converted).
  virtual void start_download(const Text& address) = 0;
  // A resolution of `link` (a row's column-1 text) is about to write `address` into the address
  // box; the window remembers the row's title to name that download. Nothing by default.
  virtual void address_resolved(const Text& link, const Text& address) {
    (void)link;
    (void)address;
  }

  // The site's host name (no scheme, no trailing "/"): the configured constant by default.
  virtual Text site_host() const;
  // The site definition in force (markers and search address): the one chosen at start-up, or
  // the update the user installed since. A worker takes it once and keeps it for its whole run.
  virtual std::shared_ptr<const SiteDefinition> site_definition() const;
  // The time-outs and size cap of the workers' page fetches: the production values by default,
  // with the proxy chosen at start-up.
  virtual PageFetchLimits page_fetch_limits() const;

  // ---- Thread operations (real threads by default; a fake may override) ----
  // Starts `routine` on a new thread at once and stores its handle in g_worker (none on failure).
  virtual bool start_worker(std::function<void()> routine);
  // Stops that worker at once: its request is cancelled and it never touches the window again.
  virtual void end_worker(const WorkerHandle& worker);
  virtual LockHandle create_lock();                  // a new, free, re-entrant lock
  virtual void enter_lock(const LockHandle& lock);   // no-op for a lock that does not exist
  virtual void leave_lock(const LockHandle& lock);   // no-op for a lock that does not exist
  virtual void delete_lock(const LockHandle& lock);  // no-op for a lock that does not exist
};

}  // namespace tolvaren
