/*
 * Cuts two things out of a site's pages using the markers in a SiteDefinition: from a hit's detail
 * page, the path of its download page, and from that download page, the direct download address.
 * Both cuts go through text_between with ASCII case folded. The missing_* functions repeat the
 * same searches, so a caller can say which marker a page lacks. has_control_byte and
 * has_download_address then judge the address that download_address returns.
 */
#include "site/download_page.h"

#include <algorithm>
#include <string_view>

#include "text/extract.h"

namespace tolvaren {

namespace {

// The pair of markers `text` lacks, as text_between (ASCII case folded) looks for them.
std::vector<PageMarker> missing_pair(const Text& text, PageMarker start, PageMarker end,
                                     const SiteDefinition& definition) {
  std::vector<PageMarker> missing;
  const Text& start_text = definition.marker(page_marker_key(start));
  const position found = find_text(text, start_text, 1, true);
  if (found == kNotFound) missing.push_back(start);
  // Positions are 1-based, so a missing start lets the end be found anywhere; a start found at 5
  // with 6 bytes has the end looked for from 11.
  const position after = found == kNotFound ? 1 : found + text_len(start_text);
  if (find_text(text, definition.marker(page_marker_key(end)), after, true) == kNotFound) {
    missing.push_back(end);
  }
  return missing;
}

}  // namespace

DefinitionKey page_marker_key(PageMarker marker) {
  switch (marker) {
    case PageMarker::link_start:
      return DefinitionKey::detail_link_start;
    case PageMarker::link_end:
      return DefinitionKey::detail_link_end;
    case PageMarker::address_start:
      return DefinitionKey::address_start;
    case PageMarker::address_end:
      return DefinitionKey::address_end;
  }
  // Reached only by a value outside the enumerators, which the switch does not cover.
  return DefinitionKey::detail_link_start;
}

Text page_marker_text(PageMarker marker, const SiteDefinition& definition) {
  return definition.marker(page_marker_key(marker));
}

std::vector<PageMarker> missing_detail_page_markers(const Text& detail_page,
                                                    const SiteDefinition& definition) {
  return missing_pair(detail_page, PageMarker::link_start, PageMarker::link_end, definition);
}

std::vector<PageMarker> missing_download_page_markers(const Text& download_page,
                                                      const SiteDefinition& definition) {
  return missing_pair(download_page, PageMarker::address_start, PageMarker::address_end,
                      definition);
}

Text download_page_path(const Text& detail_page, const SiteDefinition& definition) {
  return text_between(detail_page, definition.marker(DefinitionKey::detail_link_start),
                      definition.marker(DefinitionKey::detail_link_end));
}

Text download_address(const Text& download_page, const SiteDefinition& definition) {
  const Text link = text_between(download_page, definition.marker(DefinitionKey::address_start),
                                 definition.marker(DefinitionKey::address_end));
  return concat_text({"http://", text_before(link, "\"")});
}

bool has_control_byte(const Text& address) {
  const std::string_view bytes = address.view();
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    // The cast keeps GBK bytes (0x80 and above) from reading as negative values, which would pass
    // the test below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool has_download_address(const Text& address) {
  return address.view() != "http://" && !has_control_byte(address);
}

}  // namespace tolvaren
