// The road from a hit to its download address: the detail page, the download page it names and
// the address on that. The resolve worker, the window's batch, tolvaren-cli and the benchmarks
// all take it; each turns a failure's kind into its own words.
#pragma once

#include <atomic>
#include <string>

#include "site/page_fetch.h"
#include "site/site_definition.h"
#include "text/text.h"

namespace tolvaren {

enum class ResolveFailure {
  none,
  not_a_site_link,           // the link is not a page of the site: nothing was requested
  detail_page_empty,         // the detail page did not come, or came empty
  detail_page_without_link,  // it came, but with an error status or without "open('...')"
  download_page_empty,       // the download page did not come, or came empty
  download_page_without_address,  // it came, but without an address
  download_address_with_control_byte,  // its address holds a control byte (a line break, ...)
  cancelled,                 // the cancel flag ended it
  proxy_refused,             // a page request's proxy could not be reached or refused it
  proxy_needs_password,      // a page request's proxy answered 407
};

struct Resolution {
  Text address;  // on success: "http://" and the address the download page gives
  ResolveFailure failure = ResolveFailure::none;
  // The detail page's <title> (UTF-8, web_page_title) on success; empty when it has none.
  // It names the hit for a caller that has only its link.
  std::string detail_title;
  bool ok() const { return failure == ResolveFailure::none; }
};

// "http://" + site_host + "/" + path: the download page's address.
Text download_page_url(const Text& site_host, const Text& path);

// Resolves a hit whose column-1 text (or detail page address) is `link_cell` on `site_host`:
// fetches the detail page, then the download page, and cuts the address. `cancel` (may be null)
// is looked at before each request and ends the road with `cancelled`; a cancelled fetch
// counts as cancelled too. Both pages come over connections of `pool` when one is given.
Resolution resolve_hit(const Text& link_cell, const Text& site_host, const PageFetchLimits& limits,
                       const std::atomic<bool>* cancel, ConnectionPool* pool = nullptr,
                       const SiteDefinition& definition = builtin_site_definition());

}  // namespace tolvaren
