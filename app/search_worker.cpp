// The search worker: fetch the results page for the search box's keyword under g_lock, then
// append one row per hit outside the lock.
#include <utility>

#include "app/hit.h"
#include "app/page_fetch.h"
#include "app/search_steps.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "app/workers.h"
#include "regex/regex_matcher.h"

namespace tolvaren {

namespace {

// Reads the keyword and fetches its results page; requires the caller to hold the lock.
Text fetch_results_page(MainView& view, const Text& site_host) {
  const Text keyword = view.control_text(Control::编辑框_搜索);
  return tolvaren::fetch_results_page(search_page_url(site_host, keyword),
                                      view.page_fetch_limits(),
                                      current_stop_flag());
}

}  // namespace

void search_worker(MainView& view) {
  RegexMatcher matcher;
  const Text site_host = view.site_host();
  const LockHandle lock = g_lock.load();

  view.enter_lock(lock);
  // The keyword is read only now: a search that waited for the lock uses what the box holds.
  Text page = current_worker_stopped() ? Text() : fetch_results_page(view, site_host);
  view.leave_lock(lock);  // the run's only release, on every path
  if (current_worker_stopped()) return;

  // The first kMaxHitsPerPage hits at most; the rest of a page is ignored.
  const int32_t hits = find_hits(matcher, std::move(page));
  if (hits <= 0) {
    view.show_message(texts::kSearchFailed);
    view.set_control_text(Control::编辑框_下载地址, texts::kNothingFound);
    return;
  }
  for (int32_t i = 1; i <= hits; ++i) {
    if (current_worker_stopped()) return;
    const HitRow hit = cut_hit(matcher.match_text(i), site_host);
    const int row = view.list_append_row(hit.title);
    view.list_set_cell(row, 1, hit.link_cell);
    view.process_events();
  }
  view.set_control_text(Control::编辑框_下载地址, texts::kSearchDone);
}

}  // namespace tolvaren
