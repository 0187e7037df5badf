/*
 * Builds a search results address from the definition's url template, fetches that page along with
 * its status and any Retry-After wait, and cuts hit rows out of the page text. each_hit runs the
 * definition's hit matching once over the page and passes each match to a callback in page order.
 * cut_hit turns the match into a row first. cut_hits collects every row by passing a callback that
 * never stops.
 */
#include "site/search_steps.h"

#include <utility>

#include "http/header_block.h"
#include "http/retry_after.h"
#include "regex/regex_matcher.h"
#include "text/escape.h"

namespace tolvaren {

Text search_page_url(const Text& site_host, const Text& keyword, const SiteDefinition& definition) {
  // The template is checked ASCII starting "http://{host}/" with one {keyword}.
  std::string url = definition.value(DefinitionKey::search_url);
  url.replace(url.find("{host}"), 6, site_host.view());
  // The 6 and the 9 are the lengths of "{host}" and "{keyword}", so only the placeholder itself is
  // replaced.
  url.replace(url.find("{keyword}"), 9, url_escape(keyword).view());
  return Text(std::move(url));
}

ResultsPage fetch_results(const Text& url, const PageFetchLimits& limits,
                          const std::atomic<bool>* cancel, ConnectionPool* pool) {
  FetchedPage page = fetch_page(url, limits, cancel, pool);
  ResultsPage results{page_text(std::move(page.body)), page.whole(), page.status, page.ending,
                      page.connect_failure, std::nullopt};
  if (page.status == 429 || page.status == 503) {
    results.site_wait = parse_retry_after(header_field(page.headers.view(), "Retry-After"),
                                          std::chrono::system_clock::now());
  }
  return results;
}

int32_t each_hit(Text page, const Text& site_host,
                 const std::function<bool(const HitRow&)>& on_hit, bool* more_than_listed,
                 const SiteDefinition& definition) {
  RegexMatcher matcher;
  const int32_t count = find_hits(matcher, std::move(page), more_than_listed, definition);
  // Matches are numbered from 1 in the matcher. A false from on_hit ends the loop early, but the
  // returned count still covers every hit found.
  for (int32_t i = 1; i <= count; ++i) {
    if (!on_hit(cut_hit(matcher.match_text(i), site_host, definition))) break;
  }
  return count;
}

std::vector<HitRow> cut_hits(Text page, const Text& site_host, const SiteDefinition& definition) {
  std::vector<HitRow> hits;
  each_hit(std::move(page), site_host, [&hits](const HitRow& hit) {
    hits.push_back(hit);
    return true;
  }, nullptr, definition);
  return hits;
}

}  // namespace tolvaren
