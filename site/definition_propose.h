// A definition from what a user sees in a browser after the site changed: the keyword, the
// address of that search, one hit's title, the address of the download page reached from that
// hit's detail page, and the document's address. The pages are fetched (every request to the
// chosen site, under the limits in force), and for each value the markers around it are grown
// from one character until they cut that value, and the other hits of the page alike.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "site/definition_file.h"
#include "site/definition_tests.h"
#include "site/page_fetch.h"
#include "site/site_definition.h"

namespace tolvaren {

struct ProposeInput {
  std::string site_host;          // HOST[:PORT], the chosen site
  std::string keyword;            // UTF-8
  std::string search_url;         // the search's address as the browser shows it
  std::string title;              // UTF-8, one hit's visible title
  std::string download_page_url;  // the download page's address
  std::string address;            // the document's address
};

enum class ProposeFailure {
  none,
  not_on_site,           // a given address is not on the chosen site (detail: which)
  keyword_not_in_url,    // the search address does not hold the keyword
  page_failed,           // a page did not come (detail: its address)
  title_not_found,       // the results page does not hold the title
  link_not_found,        // no link near the title leads to a page naming the download page
  results_markers,       // no markers cut the title and its link alike on every hit
  path_markers,          // no markers cut the download page's path out of the detail page
  address_not_found,     // the download page does not hold the address followed by a quote
  address_markers,       // no markers cut the address
  cancelled,
};

struct Proposal {
  ProposeFailure failure = ProposeFailure::none;
  std::string detail;  // UTF-8
  std::optional<SiteDefinition> definition;
  std::vector<DefinitionTest> tests;  // one for each page
  std::string link;                   // the hit's link the title's detail page was found by
  int hits = 0;                       // the hits the results page gives with it
  std::vector<DefinitionTestFailure> failures;  // of `tests` run with `definition`
  bool ok() const { return failure == ProposeFailure::none && failures.empty(); }
};

// Fetches the pages and proposes a definition over `base` (whose name, serial and min_program
// the proposal keeps, the serial one higher, the name "proposed").
Proposal propose_definition(const ProposeInput& input, const SiteDefinition& base,
                            const PageFetchLimits& limits, const std::atomic<bool>* cancel);

}  // namespace tolvaren
