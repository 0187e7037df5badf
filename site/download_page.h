// Reading a hit's detail page and the site's download page: where the download page is, and
// the direct download address it gives. Both are GBK page texts.
#pragma once

#include "text/text.h"

namespace tolvaren {

// The download page's path relative to the site root: the text between "open('" and "')";
// empty when either marker is missing.
Text download_page_path(const Text& detail_page);

// "http://" followed by the text between "href=\"http://" and "style=\"color" up to its first
// double quote, and no further than its first control byte (below 0x20, or 0x7F): line breaks
// and the like from the site never reach the address box or the clipboard. "http://" alone when
// a marker or the quote is missing.
Text download_address(const Text& download_page);

// True when `address` (from download_address) holds more than the bare "http://".
bool has_download_address(const Text& address);

}  // namespace tolvaren
