// The steps of a search that need no window: the results page's address, the page as GBK text
// and the hits cut out of it. The search worker and tolvaren-cli both use them.
#pragma once

#include <atomic>
#include <vector>

#include "app/hit.h"
#include "app/page_fetch.h"
#include "text/text.h"

namespace tolvaren {

// "http://" + site_host + "/search.aspx?searchtype=0&Keyword=" + the escaped GBK keyword.
Text search_page_url(const Text& site_host, const Text& keyword);

// The results page at `url` as GBK text (results_page_text); empty on any failure. Over a
// connection of `pool` when one is given.
Text fetch_results_page(const Text& url, const PageFetchLimits& limits,
                        const std::atomic<bool>* cancel, ConnectionPool* pool = nullptr);

// The rows of the hits on a results page, in page order: at most kMaxHitsPerPage.
// The page is taken by value: a caller that moves it in spares a copy of a page that can be tens
// of MiB.
std::vector<HitRow> cut_hits(Text page, const Text& site_host);

}  // namespace tolvaren
