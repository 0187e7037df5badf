// The resolve worker: under g_lock, fetch a hit's detail page and then the download page it
// points to; outside the lock, write the download address into the address box.
#include "app/shared_state.h"
#include "app/texts.h"
#include "app/workers.h"
#include "site/resolution.h"

namespace tolvaren {

void resolve_worker(MainView& view, const Text& link) {
  if (link.empty()) return;
  const LockHandle lock = g_lock.load();
  view.enter_lock(lock);

  // The road stops between its requests once the worker is stopped; a stopped worker releases
  // what it took and leaves the window alone.
  const Resolution resolution =
      resolve_hit(link, view.site_host(), worker_fetch_limits(view), current_stop_flag(), nullptr,
                  *view.site_definition());
  if (current_worker_stopped() || resolution.failure == ResolveFailure::cancelled) {
    view.leave_lock(lock);
    return;
  }
  if (!resolution.ok()) {
    // The worker waits for the message still holding the lock, then writes the failure status.
    view.show_message(texts::resolve_failure_message(resolution.failure));
    view.set_control_text(Control::编辑框_下载地址, texts::kResolveFailed);
    view.leave_lock(lock);
    return;
  }
  view.leave_lock(lock);

  view.address_resolved(link, resolution.address);
  view.set_control_text(Control::编辑框_下载地址, resolution.address);
}

}  // namespace tolvaren
