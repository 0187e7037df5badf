/*
 * Chains the fetch steps that need no window. fetch_page_text converts a fetched body's charset.
 * download_page_url builds the second page's address from the first page's text.
 * resolve_download_address runs both fetches and stops with a message at the first empty page.
 */
#include "app/resolve_steps.h"

#include "app/download_page.h"
#include "app/texts.h"
#include "text/charset.h"

namespace tolvaren {

Text fetch_page_text(const Text& url, const PageFetchLimits& limits,
                     const std::atomic<bool>* cancel, ConnectionPool* pool) {
  const Bytes body = fetch_page_body(url, limits, cancel, pool);
  return to_text(convert_charset(body, "utf-8", "gbk"));
}

Text download_page_url(const Text& site_host, const Text& detail_page) {
  return concat_text({"http://", site_host, "/", download_page_path(detail_page)});
}

Resolution resolve_download_address(const Text& detail_url, const Text& site_host,
                                    const PageFetchLimits& limits,
                                    const std::atomic<bool>* cancel, ConnectionPool* pool) {
  Resolution result;
  const Text detail_page = fetch_page_text(detail_url, limits, cancel, pool);
  // An empty detail page stops before any second request, so a failed first step makes exactly one
  // fetch.
  if (detail_page.empty()) {
    result.message = texts::kDetailPageFailed;
    return result;
  }
  const Text download_page =
      fetch_page_text(download_page_url(site_host, detail_page), limits, cancel, pool);
  if (download_page.empty()) {
    result.message = texts::kDownloadPageFailed;
    return result;
  }
  result.address = download_address(download_page);
  return result;
}

}  // namespace tolvaren
