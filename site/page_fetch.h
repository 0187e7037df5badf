// Fetching a site page: a GET with the default headers, a bounded body and the caller's cancel
// flag, and the page as GBK text, converted one way for every page of the site.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "http/request_pacer.h"
#include "http/retry_after.h"
#include "http/web_request.h"
#include "text/text.h"

namespace tolvaren {

class ConnectionPool;

// A bigger page is cut to this many bytes: no real results or detail page comes near it.
inline constexpr int64_t kMaxPageBytes = int64_t{64} << 20;

// How long a page fetch may wait on the site. The time-outs are those of the platform's HTTP
// stack; the trickle floor ends a transfer that keeps moving a byte now and then but never gets
// anywhere (fewer than 4 KiB in 30 s is below any real link).
struct PageFetchLimits {
  std::chrono::milliseconds connect_timeout{60'000};
  std::chrono::milliseconds stall_timeout{30'000};  // no byte moved this long ends the fetch
  int64_t stall_min_bytes = 4096;                   // nor does fewer than this per stall_timeout
  int64_t max_body = kMaxPageBytes;
  ProxyChoice proxy;  // the proxy of every page request; none by default
  // When given, each page request waits its turn there first (it must outlive the fetches).
  RequestPacer* pacer = nullptr;
  // How often a page is asked for again after a 429 or 503, each time after the wait its
  // Retry-After asks for (at most kMaxRetryAfter), else a growing pause.
  int site_wait_retries = 3;
  // How long those waits of one page may take in all: a wait that would go beyond it is not
  // made, and the site's answer stands.
  std::chrono::milliseconds site_wait_budget = kMaxRetryAfter;
  // Told the wait in whole seconds before each such pause, to show it ("网站要求等待 N 秒");
  // called on the fetching thread. Optional.
  SiteWaitListener on_site_wait;
};

// A fetched page: the body that arrived (after a failure, what came before it; of a body over
// max_body its first max_body bytes; empty after a cancel), its status and how it ended.
struct FetchedPage {
  Bytes body;
  long status = 0;  // 0 when no status line came
  TransferEnd ending = TransferEnd::no_response;
  ConnectFailure connect_failure = ConnectFailure::none;  // why, for TransferEnd::no_response
  // The final response's status and header lines, CR LF separated; empty when none came.
  Text headers;

  bool whole() const { return ending == TransferEnd::complete; }
  bool status_ok() const { return status >= 200 && status <= 299; }
};

// Fetches `url`; `cancel` (may be null) ends it early. Over a kept-alive connection of `pool`
// when one is given (it must outlive the call).
FetchedPage fetch_page(const Text& url, const PageFetchLimits& limits,
                       const std::atomic<bool>* cancel, ConnectionPool* pool = nullptr);

// A page body (UTF-8) as GBK text: characters GBK lacks as "?", cut at the first NUL; converted
// within its own buffer. Empty for an empty or unconvertible body.
Text page_text(Bytes&& body);

}  // namespace tolvaren
