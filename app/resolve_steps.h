// The steps of a resolution that need no window: a site page as GBK text, the download page's
// address from a detail page, and the whole road from a detail page to the download address.
// The resolve worker and tolvaren-cli both use them.
#pragma once

#include <atomic>

#include "app/page_fetch.h"
#include "text/text.h"

namespace tolvaren {

// The page at `url`, converted from UTF-8 to GBK text; empty on any failure. Over a connection
// of `pool` when one is given.
Text fetch_page_text(const Text& url, const PageFetchLimits& limits,
                     const std::atomic<bool>* cancel, ConnectionPool* pool = nullptr);

// "http://" + site_host + "/" + download_page_path(detail_page); a detail page without the
// markers gives the site root.
Text download_page_url(const Text& site_host, const Text& detail_page);

struct Resolution {
  Text address;                // the download address on success, "http://..."
  const char* message = nullptr;  // on failure: the message the window shows (GBK)
  bool ok() const { return message == nullptr; }
};

// Fetches the detail page at `detail_url`, then the download page, and cuts the download
// address, as the resolve worker does (without the lock and the window). A cancelled fetch
// fails like an empty page. Both pages come over connections of `pool` when one is given.
Resolution resolve_download_address(const Text& detail_url, const Text& site_host,
                                    const PageFetchLimits& limits,
                                    const std::atomic<bool>* cancel,
                                    ConnectionPool* pool = nullptr);

}  // namespace tolvaren
