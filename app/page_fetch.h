// Fetching a site page the way the workers do: a GET with the default headers, a bounded body
// and the calling worker's stop flag as cancel, so end_worker cuts a pending request short.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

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
};

// The body of `url`. After a failure (a limit included) the bytes that arrived before it, of a
// body over limits.max_body its first max_body bytes; empty when nothing arrived and when the
// calling worker is stopped meanwhile.
Bytes fetch_page_body(const Text& url, const PageFetchLimits& limits = {});
// The same with `cancel` in place of the worker's stop flag (none: nullptr), over a kept-alive
// connection of `pool` when one is given (it must outlive the call).
Bytes fetch_page_body(const Text& url, const PageFetchLimits& limits,
                      const std::atomic<bool>* cancel, ConnectionPool* pool = nullptr);

}  // namespace tolvaren
