// Reading a hit's detail page and the site's download page: where the download page is, and
// the direct download address it gives. Both are GBK page texts.
#pragma once

#include <vector>

#include "site/site_definition.h"
#include "text/text.h"

namespace tolvaren {

// The download page's path relative to the site root: the text between the definition's detail
// link_start and link_end ("open('" and "')"); empty when either marker is missing.
Text download_page_path(const Text& detail_page, const SiteDefinition& definition = builtin_site_definition());

// "http://" followed by the text between address_start and address_end ("href=\"http://" and
// "style=\"color") up to its first double quote; "http://" alone when a marker or the quote is
// missing.
Text download_address(const Text& download_page, const SiteDefinition& definition = builtin_site_definition());

// True when `address` holds a control byte (below 0x20, or 0x7F). Such an address is no
// address: line breaks and the like from the site never reach the address box or the clipboard.
bool has_control_byte(const Text& address);

// True when `address` (from download_address) holds more than the bare "http://" and no
// control byte.
bool has_download_address(const Text& address);

// The markers of the two pages, for telling what a page lacks.
enum class PageMarker {
  link_start,     // detail page: "open('"
  link_end,       // detail page: "')" after it
  address_start,  // download page: "href=\"http://"
  address_end,    // download page: "style=\"color" after it
};

// The marker's bytes (GBK).
Text page_marker_text(PageMarker marker, const SiteDefinition& definition = builtin_site_definition());
DefinitionKey page_marker_key(PageMarker marker);

// The markers of the download page's path (link_start, link_end) that `detail_page` lacks, each
// looked for as download_page_path looks for it: the end after the start (anywhere when the
// start is missing).
std::vector<PageMarker> missing_detail_page_markers(const Text& detail_page, const SiteDefinition& definition = builtin_site_definition());

// The same for the address markers (address_start, address_end) of `download_page`, as
// download_address looks for them.
std::vector<PageMarker> missing_download_page_markers(const Text& download_page, const SiteDefinition& definition = builtin_site_definition());

}  // namespace tolvaren
