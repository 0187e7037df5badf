#include "site/page_fetch.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include "http/header_block.h"
#include "http/retry_after.h"
#include "text/charset.h"

namespace tolvaren {

namespace {

// The first pause before asking again after a 429 or 503 without a usable Retry-After.
constexpr std::chrono::milliseconds kFirstSiteWait{1000};

bool asks_to_wait(const FetchedPage& page) {
  return page.whole() && (page.status == 429 || page.status == 503);
}

// Sleeps `pause` in short slices; false as soon as *cancel (may be null) turns true.
bool sleep_unless_cancelled(std::chrono::milliseconds pause, const std::atomic<bool>* cancel) {
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
    if (cancel != nullptr && cancel->load()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        RequestPacer::kPollSlice, until - std::chrono::steady_clock::now()));
  }
  return cancel == nullptr || !cancel->load();
}

}  // namespace

FetchedPage fetch_page(const Text& url, const PageFetchLimits& limits,
                       const std::atomic<bool>* cancel, ConnectionPool* pool) {
  FetchedPage page;
  std::chrono::milliseconds waited{0};
  for (int retry = 0;; ++retry) {
    if (limits.pacer != nullptr && !limits.pacer->wait_turn(cancel)) {
      page = FetchedPage();
      page.ending = TransferEnd::cancelled;
      return page;
    }
    WebRequestOptions options;
    options.url = url;
    options.connect_timeout = limits.connect_timeout;
    options.stall_timeout = limits.stall_timeout;
    options.stall_min_bytes = limits.stall_min_bytes;
    options.max_body = limits.max_body;
    options.cancel = cancel;
    options.pool = pool;
    options.route = limits.proxy;
    page.body = web_request(options);
    page.status = options.status;
    page.ending = options.ending;
    page.connect_failure = options.connect_failure;
    page.headers = options.status != 0 ? options.response_headers : Text();
    if (!asks_to_wait(page) || retry >= limits.site_wait_retries) return page;

    // The site asked everyone to wait: as its Retry-After says, else a growing pause.
    const auto asked = parse_retry_after(header_field(page.headers.view(), "Retry-After"),
                                         std::chrono::system_clock::now());
    const std::chrono::milliseconds pause =
        asked ? std::chrono::duration_cast<std::chrono::milliseconds>(*asked)
              : backoff_pause(retry + 1, kFirstSiteWait, std::random_device{}());
    if (waited + pause > limits.site_wait_budget) return page;
    waited += pause;
    if (limits.on_site_wait) limits.on_site_wait(static_cast<int>((pause.count() + 999) / 1000));
    if (limits.pacer != nullptr) {
      limits.pacer->hold_until(RequestPacer::Clock::now() + pause);
    } else if (!sleep_unless_cancelled(pause, cancel)) {
      return page;
    }
  }
}

Text page_text(Bytes&& body) {
  Bytes gbk = utf8_page_to_gbk(std::move(body));
  // As to_text (the bytes up to the first zero byte), without a second copy of the page.
  return Text(std::move(gbk.data()));
}

}  // namespace tolvaren
