// The resolve worker: under g_lock, fetch a hit's detail page and then the download page it
// points to; outside the lock, write the download address into the address box.
#include "app/detail_page_url.h"
#include "app/download_page.h"
#include "app/page_fetch.h"
#include "app/resolve_steps.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "app/workers.h"

namespace tolvaren {

namespace {

Text fetch_page_text(const MainView& view, const Text& url) {
  return tolvaren::fetch_page_text(url, view.page_fetch_limits(), current_stop_flag());
}

// A failed fetch: the message (the worker waits for it, still holding the lock), the failure
// status, then the lock's release.
void give_up(MainView& view, const LockHandle& lock, const char* message) {
  view.show_message(message);
  view.set_control_text(Control::编辑框_下载地址, texts::kResolveFailed);
  view.leave_lock(lock);
}

}  // namespace

void resolve_worker(MainView& view, const Text& link) {
  if (link.empty()) return;
  const LockHandle lock = g_lock.load();
  view.enter_lock(lock);

  // The request goes to the site whatever the link says; a link that is not a path on it fails
  // as a detail page that did not come.
  const Text detail_url = detail_page_url(link, view.site_host());
  // A stopped worker releases what it took and leaves the window alone.
  const Text detail_page = current_worker_stopped() || detail_url.empty()
                               ? Text()
                               : fetch_page_text(view, detail_url);
  if (current_worker_stopped()) {
    view.leave_lock(lock);
    return;
  }
  if (detail_page.empty()) {
    give_up(view, lock, texts::kDetailPageFailed);
    return;
  }

  // A detail page without the markers still gives a request, for the site root.
  const Text download_url = download_page_url(view.site_host(), detail_page);
  const Text download_page = fetch_page_text(view, download_url);
  if (current_worker_stopped()) {
    view.leave_lock(lock);
    return;
  }
  if (download_page.empty()) {
    give_up(view, lock, texts::kDownloadPageFailed);
    return;
  }
  view.leave_lock(lock);

  const Text address = download_address(download_page);
  view.address_resolved(link, address);
  view.set_control_text(Control::编辑框_下载地址, address);
}

}  // namespace tolvaren
