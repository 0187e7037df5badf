/*
 * Builds the search address, fetches the results page and cuts its hits into rows. cut_hits relies
 * on find_hits filling the matcher, whose matches are numbered from 1.
 */
#include "app/search_steps.h"

#include <utility>

#include "regex/regex_matcher.h"
#include "text/escape.h"

namespace tolvaren {

Text search_page_url(const Text& site_host, const Text& keyword) {
  return concat_text({"http://", site_host, "/search.aspx?searchtype=0&Keyword=",
                      url_escape(keyword)});
}

Text fetch_results_page(const Text& url, const PageFetchLimits& limits,
                        const std::atomic<bool>* cancel, ConnectionPool* pool) {
  return results_page_text(fetch_page_body(url, limits, cancel, pool));
}

std::vector<HitRow> cut_hits(Text page, const Text& site_host) {
  RegexMatcher matcher;
  std::vector<HitRow> hits;
  const int32_t count = find_hits(matcher, std::move(page));
  if (count > 0) hits.reserve(static_cast<size_t>(count));
  // Matches run from 1 to count; a count of zero or below gives an empty vector.
  for (int32_t i = 1; i <= count; ++i) hits.push_back(cut_hit(matcher.match_text(i), site_host));
  return hits;
}

}  // namespace tolvaren
