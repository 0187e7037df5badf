#include "site/resolution.h"

#include <optional>
#include <utility>

#include "site/detail_page_url.h"
#include "site/download_page.h"
#include "text/web_page_title.h"

namespace tolvaren {

namespace {

bool cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

Resolution failed(ResolveFailure failure) { return Resolution{Text(), failure}; }

}  // namespace

namespace {

std::optional<ResolveFailure> proxy_failure(const FetchedPage& page) {
  if (page.ending == TransferEnd::proxy_refused) return ResolveFailure::proxy_refused;
  if (page.ending == TransferEnd::proxy_needs_password) return ResolveFailure::proxy_needs_password;
  return std::nullopt;
}

}  // namespace

Text download_page_url(const Text& site_host, const Text& path) {
  return concat_text({"http://", site_host, "/", path});
}

Resolution resolve_hit(const Text& link_cell, const Text& site_host, const PageFetchLimits& limits,
                       const std::atomic<bool>* cancel, ConnectionPool* pool,
                       const SiteDefinition& definition) {
  // The request goes to the site whatever the link says: a link that is not a path on it is
  // never fetched.
  const Text detail_url = detail_page_url(link_cell, site_host);
  if (detail_url.empty()) return failed(ResolveFailure::not_a_site_link);
  if (cancelled(cancel)) return failed(ResolveFailure::cancelled);

  FetchedPage detail = fetch_page(detail_url, limits, cancel, pool);
  if (cancelled(cancel)) return failed(ResolveFailure::cancelled);
  if (const auto proxy = proxy_failure(detail)) return failed(*proxy);
  std::string detail_title = web_page_title(detail.body.view());
  const Text detail_page = page_text(std::move(detail.body));
  if (detail_page.empty()) return failed(ResolveFailure::detail_page_empty);
  // A cut-off or error page has no download page to name: asking for the site root instead
  // would take the home page's first link for the document.
  const Text path = download_page_path(detail_page, definition);
  if (path.empty() || !detail.status_ok()) {
    return failed(ResolveFailure::detail_page_without_link);
  }

  FetchedPage download = fetch_page(download_page_url(site_host, path), limits, cancel, pool);
  if (cancelled(cancel)) return failed(ResolveFailure::cancelled);
  if (const auto proxy = proxy_failure(download)) return failed(*proxy);
  const Text download_page = page_text(std::move(download.body));
  if (download_page.empty()) return failed(ResolveFailure::download_page_empty);
  Resolution result;
  result.detail_title = std::move(detail_title);
  result.address = download_address(download_page, definition);
  if (has_control_byte(result.address)) {
    return failed(ResolveFailure::download_address_with_control_byte);
  }
  if (!has_download_address(result.address)) {
    return failed(ResolveFailure::download_page_without_address);
  }
  return result;
}

}  // namespace tolvaren
