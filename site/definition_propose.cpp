/*
 * Proposes a site definition from what a user saw in a browser. It checks that the given addresses
 * are on the site and turns the search address into a template. It then fetches the results and
 * download pages and finds the link beside the title whose detail page holds the download page's
 * path. Markers are grown one character per side around each value until the program's own cutting
 * steps return that value. Each step builds on the previous step's definition, so the order is
 * results, then detail path, then address. The result is renamed "proposed", given the next
 * serial, and checked by three tests made from the fetched pages.
 */
#include "site/definition_propose.h"

#include <algorithm>
#include <map>
#include <utility>

#include "site/detail_page_url.h"
#include "site/download_page.h"
#include "site/search_steps.h"
#include "text/charset.h"
#include "text/escape.h"

namespace tolvaren {

namespace {

// Markers grow up to this many characters on each side.
constexpr int kMaxContext = 64;
// Links near the title whose pages are fetched, at most.
constexpr size_t kMaxDetailPages = 8;

// UTF-8 continuation bytes have the form 10xxxxxx; stepping over them keeps every context boundary
// on the first byte of a character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// Bytes below 0x20 and DEL stop a context from growing, so a marker never spans a line end or a
// tab.
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Up to `count` characters of UTF-8 `page` before byte `end`, never across a control character.
std::string left_context(const std::string& page, size_t end, int count) {
  size_t start = end;
  for (int i = 0; i < count && start > 0; ++i) {
    // Steps back to the lead byte of the previous character; at byte 0 it stops even on a
    // continuation byte.
    size_t before = start - 1;
    while (before > 0 && is_continuation(page[before])) --before;
    // The control character itself is left out. For example, "a\nxy" with end 4 and count 5 gives
    // "xy".
    if (is_control(page[before])) break;
    start = before;
  }
  return page.substr(start, end - start);
}

// Up to `count` characters of `page` from byte `start`, never across a control character.
std::string right_context(const std::string& page, size_t start, int count) {
  size_t end = start;
  // Each step takes one lead byte and its continuation bytes, and stops before a control byte or
  // at the page end.
  for (int i = 0; i < count && end < page.size() && !is_control(page[end]); ++i) {
    ++end;
    while (end < page.size() && is_continuation(page[end])) ++end;
  }
  return page.substr(start, end - start);
}

std::vector<size_t> occurrences(const std::string& text, const std::string& part) {
  std::vector<size_t> found;
  if (part.empty()) return found;
  // Searching again from at + 1 also finds overlapping occurrences: "aa" in "aaa" gives 0 and 1.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    found.push_back(at);
  }
  return found;
}

// The page as the program reads it, back in UTF-8: what a test holds and what markers see.
std::string program_view(Bytes body) { return gbk_to_utf8(page_text(std::move(body)).view()); }

// `base` with some values replaced; nullopt when one of them cannot be a value.
std::optional<SiteDefinition> with_values(const SiteDefinition& base,
                                          const std::vector<std::pair<DefinitionKey, std::string>>& values,
                                          const std::string& origin) {
  // Starts from base's values and origins; each replaced key gets `origin`.
  std::array<std::string, kDefinitionKeyCount> all = base.values();
  std::array<std::string, kDefinitionKeyCount> origins = base.origins();
  for (const auto& [key, value] : values) {
    // One bad value rejects the whole set, so the callers move on to a longer context.
    if (definition_value_problem(key, value)) return std::nullopt;
    all[static_cast<size_t>(key)] = value;
    origins[static_cast<size_t>(key)] = origin;
  }
  return SiteDefinition(std::move(all), std::move(origins));
}

// "http://HOST/" + the rest, when `url` is on the site; nullopt otherwise.
std::optional<std::string> path_on_site(const std::string& url, const std::string& host) {
  const std::string start = "http://" + host + "/";
  if (url.compare(0, start.size(), start) != 0) return std::nullopt;
  return url.substr(start.size());
}

// Carries the same limits and cancel flag into every fetch; a null flag means the work is never
// cancelled.
struct Fetcher {
  const PageFetchLimits& limits;
  const std::atomic<bool>* cancel;
  // The body of `url`, or nullopt when it did not come whole with a success status.
  std::optional<Bytes> get(const std::string& url) const {
    FetchedPage page = fetch_page(Text(url), limits, cancel);
    // A partial body, a status that is not a success, and an empty body all count as a page that
    // did not come.
    if (!page.whole() || !page.status_ok() || page.body.empty()) return std::nullopt;
    return std::move(page.body);
  }
  bool cancelled() const { return cancel != nullptr && cancel->load(); }
};

// The returned proposal has no definition, tests or hits.
Proposal failed(ProposeFailure failure, std::string detail) {
  Proposal proposal;
  proposal.failure = failure;
  proposal.detail = std::move(detail);
  return proposal;
}

// The links of the title's line (quoted paths before the title), nearest first.
std::vector<std::string> links_before(const std::string& page, size_t title_at) {
  // Scans from the start of the title's line up to the title. A quote followed by '/' opens a link
  // that runs to the next quote of the same kind, and it is kept only when it closes before the
  // title: `<a href="/d/7">T` gives "/d/7".
  const size_t line_start = page.rfind('\n', title_at);
  const size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  std::vector<std::string> links;
  for (size_t at = from; at < title_at; ++at) {
    const char quote = page[at];
    if ((quote != '"' && quote != '\'') || at + 1 >= title_at || page[at + 1] != '/') continue;
    const size_t end = page.find(quote, at + 1);
    if (end == std::string::npos || end > title_at) continue;
    links.push_back(page.substr(at + 1, end - at - 1));
  }
  // Reversed so the link closest to the title is tried first.
  std::reverse(links.begin(), links.end());
  return links;
}

// The results markers around one occurrence of the title and its link, grown until every hit
// of the page comes out with a title and a link of the site, the given one among them.
std::optional<SiteDefinition> results_markers(const std::string& page, size_t title_at,
                                              const std::string& title, size_t link_at,
                                              const std::string& link, const SiteDefinition& base,
                                              const std::string& host, int& hits) {
  // cut_hits works on GBK text, so the UTF-8 view is converted back once, before the loop.
  const Text gbk_page = utf8_to_gbk(page);
  for (int k = 1; k <= kMaxContext; ++k) {
    // With k characters on each side, hit_start and link_end surround the link, and title_start
    // and hit_end surround the title.
    const auto definition = with_values(
        base,
        {{DefinitionKey::hit_start, left_context(page, link_at, k)},
         {DefinitionKey::link_end, right_context(page, link_at + link.size(), k)},
         {DefinitionKey::title_start, left_context(page, title_at, k)},
         {DefinitionKey::hit_end, right_context(page, title_at + title.size(), k)}},
        "proposed");
    if (!definition) continue;
    const std::vector<HitRow> rows = cut_hits(gbk_page, Text(host), *definition);
    bool found = false;
    // Starts false when nothing was cut, so an empty cut never passes.
    bool clean = !rows.empty();
    for (const HitRow& row : rows) {
      const std::string row_title = gbk_to_utf8(row.title.view());
      // Every row needs a non-empty title without angle brackets and a link that detail_page_url
      // accepts. A stray tag in a title means the markers are still too short.
      clean = clean && !row_title.empty() && row_title.find_first_of("<>") == std::string::npos &&
              !detail_page_url(row.link_cell, Text(host)).empty();
      // The given hit must be among the rows, with its link cell equal to host + link.
      found = found || (row_title == title && gbk_to_utf8(row.link_cell.view()) == host + link);
    }
    if (found && clean) {
      // The row count of the first k that passes; later k are not tried.
      hits = static_cast<int>(rows.size());
      return definition;
    }
  }
  return std::nullopt;
}

// Markers around an occurrence of `value` in `page` that `cut` turns into `wanted`.
template <class Cut>
std::optional<SiteDefinition> pair_markers(const std::string& page, const std::string& value,
                                           size_t value_skip, DefinitionKey start, DefinitionKey end,
                                           const SiteDefinition& base, const std::string& wanted,
                                           const Cut& cut) {
  const Text gbk_page = utf8_to_gbk(page);
  // Tries each occurrence in page order, and k from 1 to 64 for each. The first definition whose
  // cut gives `wanted` wins.
  for (const size_t at : occurrences(page, value)) {
    for (int k = 1; k <= kMaxContext; ++k) {
      const auto definition =
          with_values(base,
                      {{start, left_context(page, at, k)},
                       {end, right_context(page, at + value.size() + value_skip, k)}},
                      "proposed");
      // The end marker starts value_skip bytes past the value; the callers pass 0.
      if (definition && gbk_to_utf8(cut(gbk_page, *definition).view()) == wanted) return definition;
    }
  }
  return std::nullopt;
}

}  // namespace

Proposal propose_definition(const ProposeInput& input, const SiteDefinition& base,
                            const PageFetchLimits& limits, const std::atomic<bool>* cancel) {
  const Fetcher fetcher{limits, cancel};
  const std::string& host = input.site_host;
  for (const std::string* url : {&input.search_url, &input.download_page_url}) {
    if (!path_on_site(*url, host)) return failed(ProposeFailure::not_on_site, *url);
  }
  if (input.address.compare(0, 7, "http://") != 0) {
    return failed(ProposeFailure::address_not_found, input.address);
  }

  // The search template: the keyword, escaped as the program escapes it, becomes {keyword}.
  std::string search_template = input.search_url;
  // The keyword is tried first as the program sends it (GBK, then escaped), then as typed. The
  // last occurrence in the address is taken.
  const std::string escaped(url_escape(utf8_to_gbk(input.keyword)).view());
  size_t keyword_at = search_template.rfind(escaped);
  size_t keyword_size = escaped.size();
  if (keyword_at == std::string::npos) {
    keyword_at = search_template.rfind(input.keyword);
    keyword_size = input.keyword.size();
  }
  // rfind of an empty string returns the size, not npos, so an empty keyword must be refused here.
  if (input.keyword.empty() || keyword_at == std::string::npos) {
    return failed(ProposeFailure::keyword_not_in_url, input.search_url);
  }
  search_template.replace(keyword_at, keyword_size, "{keyword}");
  search_template.replace(0, 7 + host.size(), "http://{host}");
  // A template the definition rejects is reported as the keyword missing from the address.
  const auto searching = with_values(base, {{DefinitionKey::search_url, search_template}}, "proposed");
  if (!searching) return failed(ProposeFailure::keyword_not_in_url, input.search_url);

  // Rebuilt through search_page_url, so the page fetched is the one the program itself would
  // request with this template.
  const std::string search_url(
      search_page_url(Text(host), utf8_to_gbk(input.keyword), *searching).view());
  std::optional<Bytes> results_body = fetcher.get(search_url);
  // Cancellation is checked before the body, so a cancelled fetch is never reported as a failed
  // page.
  if (fetcher.cancelled()) return failed(ProposeFailure::cancelled, "");
  if (!results_body) return failed(ProposeFailure::page_failed, search_url);
  const std::string results = program_view(std::move(*results_body));

  // The dereference holds because the loop above already returned for an address that is not on
  // the site.
  const std::string download_path = *path_on_site(input.download_page_url, host);
  std::optional<Bytes> download_body = fetcher.get(input.download_page_url);
  if (fetcher.cancelled()) return failed(ProposeFailure::cancelled, "");
  if (!download_body) return failed(ProposeFailure::page_failed, input.download_page_url);
  const std::string download = program_view(std::move(*download_body));

  // The title's hit: a link before it on its line whose page names the download page.
  const std::vector<size_t> title_places = occurrences(results, input.title);
  if (title_places.empty()) return failed(ProposeFailure::title_not_found, input.title);
  // Caches each link's page, or nullopt when it did not come, so a link beside several title
  // occurrences is fetched once.
  std::map<std::string, std::optional<std::string>> detail_pages;  // link -> page
  Proposal proposal;
  std::optional<SiteDefinition> definition;
  std::string detail;
  for (const size_t title_at : title_places) {
    for (const std::string& link : links_before(results, title_at)) {
      if (!detail_pages.count(link)) {
        // After eight distinct links, new links are skipped; links already cached are still
        // checked.
        if (detail_pages.size() >= kMaxDetailPages) continue;
        // A link that is not a plain path on the host gets an empty address and is recorded as not
        // come, without a request.
        const Text url = detail_page_url(Text(host + link), Text(host));
        std::optional<Bytes> body = url.empty() ? std::nullopt : fetcher.get(std::string(url.view()));
        if (fetcher.cancelled()) return failed(ProposeFailure::cancelled, "");
        detail_pages[link] =
            body ? std::optional<std::string>(program_view(std::move(*body))) : std::nullopt;
      }
      const std::optional<std::string>& page = detail_pages[link];
      if (!page || page->find(download_path) == std::string::npos) continue;
      // The link's last occurrence at or before the title: the occurrence links_before found on
      // the title's line.
      const size_t link_at = results.rfind(link, title_at);
      definition = results_markers(results, title_at, input.title, link_at, link, *searching,
                                   host, proposal.hits);
      // The first link that leads to the download page decides; if its markers cannot be grown, no
      // other link is tried.
      if (!definition) return failed(ProposeFailure::results_markers, link);
      proposal.link = link;
      detail = *page;
      break;
    }
    if (definition) break;
  }
  if (!definition) return failed(ProposeFailure::link_not_found, input.title);

  // Detail-path markers are built on the results definition, and the cut must give back the path
  // exactly.
  definition = pair_markers(detail, download_path, 0, DefinitionKey::detail_link_start,
                            DefinitionKey::detail_link_end, *definition, download_path,
                            [](const Text& page, const SiteDefinition& d) {
                              return download_page_path(page, d);
                            });
  if (!definition) return failed(ProposeFailure::path_markers, download_path);

  // The address is cut up to the first double quote after it: address_end follows the quote.
  const std::string address_rest = input.address.substr(7);
  if (download.find(address_rest + "\"") == std::string::npos) {
    return failed(ProposeFailure::address_not_found, input.address);
  }
  definition = pair_markers(download, address_rest + "\"", 0, DefinitionKey::address_start,
                            DefinitionKey::address_end, *definition, input.address,
                            [](const Text& page, const SiteDefinition& d) {
                              return download_address(page, d);
                            });
  if (!definition) return failed(ProposeFailure::address_markers, input.address);

  // The values and markers are kept; only the name, the serial and every origin change.
  std::array<std::string, kDefinitionKeyCount> values = definition->values();
  std::array<std::string, kDefinitionKeyCount> origins = definition->origins();
  values[static_cast<size_t>(DefinitionKey::name)] = "proposed";
  // For example, a base with serial 7 gives a proposal with serial 8.
  values[static_cast<size_t>(DefinitionKey::serial)] = std::to_string(base.serial() + 1);
  for (std::string& origin : origins) origin = "proposed";
  proposal.definition.emplace(std::move(values), std::move(origins));

  // The expected titles and links are what the final definition cuts, with an empty host, exactly
  // as run_definition_tests cuts them.
  DefinitionTest results_test;
  results_test.number = 1;
  results_test.name = "the results of " + input.keyword;
  results_test.page = TestPage::results;
  results_test.text = results;
  results_test.titles.emplace();
  results_test.links.emplace();
  for (const HitRow& row : cut_hits(utf8_to_gbk(results), Text(""), *proposal.definition)) {
    results_test.titles->push_back(gbk_to_utf8(row.title.view()));
    results_test.links->push_back(gbk_to_utf8(row.link_cell.view()));
  }
  DefinitionTest detail_test;
  detail_test.number = 2;
  detail_test.name = "the detail page of " + proposal.link;
  detail_test.page = TestPage::detail;
  detail_test.text = detail;
  detail_test.path = download_path;
  DefinitionTest download_test;
  download_test.number = 3;
  download_test.name = "the download page";
  download_test.page = TestPage::download;
  download_test.text = download;
  download_test.address = input.address;
  proposal.tests = {std::move(results_test), std::move(detail_test), std::move(download_test)};
  // Failing tests leave ok() false, but the definition and tests are still returned for
  // inspection.
  proposal.failures = run_definition_tests(proposal.tests, *proposal.definition);
  return proposal;
}

}  // namespace tolvaren
