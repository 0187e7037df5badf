// The steps of a search: the results page's address, the page as GBK text and the hits cut out
// of it. The search worker, tolvaren-cli and tolvaren-probe all take them.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "site/hit.h"
#include "site/page_fetch.h"
#include "site/site_definition.h"
#include "text/text.h"

namespace tolvaren {

// The definition's search url with {host} as site_host and {keyword} as the escaped GBK keyword;
// built in: "http://" + site_host + "/search.aspx?searchtype=0&Keyword=" + the escaped keyword.
Text search_page_url(const Text& site_host, const Text& keyword, const SiteDefinition& definition = builtin_site_definition());

// A results page as GBK text (page_text), and whether it arrived whole: a page cut off on the
// way still gives the hits it holds.
struct ResultsPage {
  Text text;
  bool whole = false;
  long status = 0;
  TransferEnd ending = TransferEnd::no_response;
  ConnectFailure connect_failure = ConnectFailure::none;  // why, for TransferEnd::no_response
  // The wait the final reply's Retry-After asks for (of a 429 or 503 after the retries).
  std::optional<std::chrono::seconds> site_wait;
};

// The results page at `url`; an empty text on any failure. Over a connection of `pool` when one
// is given.
ResultsPage fetch_results(const Text& url, const PageFetchLimits& limits,
                          const std::atomic<bool>* cancel, ConnectionPool* pool = nullptr);

// Calls `on_hit` with the row of each hit of `page`, in page order, at most kMaxHitsPerPage;
// stops early when it returns false. Returns the number of hits the page holds (up to that cap);
// `more_than_listed` (may be null) tells whether it holds more than the cap. The page is taken
// by value: a caller that moves it in spares a copy of a page that can be tens of MiB.
int32_t each_hit(Text page, const Text& site_host, const std::function<bool(const HitRow&)>& on_hit,
                 bool* more_than_listed = nullptr, const SiteDefinition& definition = builtin_site_definition());

// The rows of every hit of `page`, in page order (each_hit).
std::vector<HitRow> cut_hits(Text page, const Text& site_host, const SiteDefinition& definition = builtin_site_definition());

}  // namespace tolvaren
