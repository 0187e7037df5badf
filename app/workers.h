// The two worker routines, run on worker threads started by the handlers. Both take g_lock for
// their network phase and release it exactly once on every path that took it. A worker stopped
// with end_worker has its request cancelled and returns without touching the window again.
#pragma once

#include "app/main_view.h"
#include "text/text.h"

namespace tolvaren {

// The limits of a worker's page fetches: the view's, with no second request after a 429 or
// 503. A worker holds g_lock through its fetches and makes one request per step; waiting out a
// site's Retry-After there would hold up every other search and resolution.
PageFetchLimits worker_fetch_limits(const MainView& view);

// Searches the site for the search box's keyword (read once the lock is held) and appends one
// row per hit to the result list in page order; a page without hits (a failed request included)
// gives the no-content message and status.
void search_worker(MainView& view);

// Resolves the download address of `link` (a hit's detail page, site host plus path, no scheme)
// through the detail page and the download page, and writes it into the address box. An empty
// link does nothing; an empty page gives its message and the failure status. Both pages are
// asked of the site host only: a link that is not a path there counts as an empty detail page.
void resolve_worker(MainView& view, const Text& link);

}  // namespace tolvaren
