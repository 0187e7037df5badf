/*
 * Runs a definition's tests offline. Each test's stored text becomes page text. It is cut by the
 * same function a search, a detail page or a download page goes through, and the result is
 * compared with what the test expects. Each non-empty message from run_one becomes one failure,
 * labelled with the test's label, in the order the tests were given.
 */
#include "site/definition_tests.h"

#include <utility>

#include "site/download_page.h"
#include "site/page_fetch.h"
#include "site/search_steps.h"
#include "text/charset.h"
#include "text/text.h"

namespace tolvaren {

namespace {

// The stored text is taken as the page's body bytes, so it goes through the same decoding a
// fetched page does.
Text page_of(const DefinitionTest& test) { return page_text(Bytes(test.text)); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string list_text(const std::vector<std::string>& items) {
  std::string text = "[";
  // For example, {"a", "b"} gives ["a", "b"] with each item in double quotes.
  for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + quoted(items[i]);
  return text + "]";
}

// What differs between the expected and the cut list, or "".
std::string compare_lists(const std::string& what, const std::vector<std::string>& expected,
                          const std::vector<std::string>& got) {
  // Lists must match in length, order and content.
  if (expected == got) return "";
  return what + " " + list_text(expected) + " expected, " + list_text(got) + " cut";
}

std::string run_one(const DefinitionTest& test, const SiteDefinition& definition) {
  switch (test.page) {
    case TestPage::results: {
      std::vector<std::string> titles;
      std::vector<std::string> links;
      // Column 1 with an empty host is the link as the page writes it.
      for (const HitRow& row : cut_hits(page_of(test), Text(""), definition)) {
        titles.push_back(gbk_to_utf8(row.title.view()));
        links.push_back(gbk_to_utf8(row.link_cell.view()));
      }
      // A page with no hits fails even when the test lists no titles or links.
      if (titles.empty()) return "no hit found";
      if (test.titles) {
        // Titles are checked before links; when they differ, any difference in the links goes
        // unreported.
        if (std::string how = compare_lists("titles", *test.titles, titles); !how.empty()) return how;
      }
      if (test.links) return compare_lists("links", *test.links, links);
      return "";
    }
    case TestPage::detail: {
      // A test without an expected path always passes here.
      const std::string path = gbk_to_utf8(download_page_path(page_of(test), definition).view());
      if (test.path && path != *test.path) {
        return "path " + quoted(*test.path) + " expected, " + quoted(path) + " cut";
      }
      return "";
    }
    case TestPage::download: {
      const Text cut = download_address(page_of(test), definition);
      // A cut that is not a download address counts as "", so a test expecting an address reports
      // it as missing.
      const std::string address = has_download_address(cut) ? gbk_to_utf8(cut.view()) : "";
      if (test.address && address != *test.address) {
        return "address " + quoted(*test.address) + " expected, " + quoted(address) + " cut";
      }
      return "";
    }
  }
  // Reached only by a page value outside the cases above, which counts as a pass.
  return "";
}

}  // namespace

std::vector<DefinitionTestFailure> run_definition_tests(const std::vector<DefinitionTest>& tests,
                                                        const SiteDefinition& definition) {
  std::vector<DefinitionTestFailure> failures;
  for (const DefinitionTest& test : tests) {
    std::string how = run_one(test, definition);
    if (!how.empty()) failures.push_back({test.label(), std::move(how)});
  }
  return failures;
}

}  // namespace tolvaren
