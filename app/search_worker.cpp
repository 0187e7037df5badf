// The search worker: fetch the results page for the search box's keyword under g_lock, then
// append one row per hit outside the lock.
#include <utility>

#include "app/shared_state.h"
#include "app/texts.h"
#include "app/workers.h"
#include "site/search_steps.h"

namespace tolvaren {

void search_worker(MainView& view) {
  const Text site_host = view.site_host();
  // The definition in force when the search starts, for the whole search.
  const std::shared_ptr<const SiteDefinition> definition = view.site_definition();
  const LockHandle lock = g_lock.load();

  view.enter_lock(lock);
  // The keyword is read only now: a search that waited for the lock uses what the box holds.
  ResultsPage page;
  if (!current_worker_stopped()) {
    const Text keyword = view.control_text(Control::编辑框_搜索);
    page = fetch_results(search_page_url(site_host, keyword, *definition), worker_fetch_limits(view),
                         current_stop_flag());
  }
  view.leave_lock(lock);  // the run's only release, on every path
  if (current_worker_stopped()) return;

  // The first kMaxHitsPerPage hits at most; the rest of a page is not listed.
  bool more_than_listed = false;
  const int32_t hits = each_hit(
      std::move(page.text), site_host,
      [&view](const HitRow& hit) {
        if (current_worker_stopped()) return false;
        const int row = view.list_append_row(hit.title);
        view.list_set_cell(row, 1, hit.link_cell);
        view.process_events();
        return true;
      },
      &more_than_listed, *definition);
  if (current_worker_stopped()) return;
  if (hits <= 0) {
    const char* proxy = texts::proxy_failure_text(page.ending);
    view.show_message(proxy != nullptr ? proxy : texts::kSearchFailed);
    view.set_control_text(Control::编辑框_下载地址, texts::kNothingFound);
    return;
  }
  // A page cut off on the way lists the hits that came, and a page with more hits than the
  // list takes lists the first ones: both say the list is not all of the page.
  view.set_control_text(Control::编辑框_下载地址, page.whole && !more_than_listed
                                                    ? texts::kSearchDone
                                                    : texts::kSearchIncomplete);
}

}  // namespace tolvaren
