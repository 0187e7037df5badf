/*
 * Searches the site for a standard's number and keeps the hits whose titles name it. The keyword
 * goes into the query URL as GBK. Every hit row is collected with its title turned into UTF-8, and
 * matching_titles then picks and orders the matches.
 */
#include "site/number_lookup.h"

#include <utility>

#include "site/search_steps.h"
#include "text/charset.h"

namespace tolvaren {

NumberLookup look_up_number(const StandardNumber& wanted, const Text& site_host,
                            const PageFetchLimits& limits, const std::atomic<bool>* cancel,
                            ConnectionPool* pool, const SiteDefinition& definition) {
  ResultsPage page = fetch_results(
      search_page_url(site_host, utf8_to_gbk(wanted.search_keyword()), definition), limits, cancel,
      pool);
  NumberLookup lookup;
  lookup.whole = page.whole;
  lookup.ending = page.ending;
  std::vector<HitRow> rows;
  std::vector<std::string> titles;  // UTF-8, as the numbers are read
  // The callback returns true so that every hit is taken. rows and titles grow together, so an
  // index into titles picks the same hit's row.
  each_hit(std::move(page.text), site_host, [&](const HitRow& row) {
    rows.push_back(row);
    titles.push_back(gbk_to_utf8(row.title.view()));
    return true;
  }, nullptr, definition);
  lookup.hits_searched = rows.size();
  const TitleMatches chosen = matching_titles(wanted, titles);
  lookup.tied = chosen.tied;
  for (size_t index : chosen.indices) lookup.matches.push_back(std::move(rows[index]));
  return lookup;
}

}  // namespace tolvaren
