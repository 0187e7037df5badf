// How long to wait before asking a site again: the wait a 429 or 503 reply's Retry-After asks
// for, and a growing pause with jitter for a retry the site gave no wait for. Neither ever waits
// longer than kMaxRetryAfter, whatever the site sends. No locale is involved.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tolvaren {

inline constexpr std::chrono::seconds kMaxRetryAfter{300};

// Hears each wait, in whole seconds, that the site asks for before it is asked again: how a
// page fetch, a download or a batch item lets its program show the wait.
using SiteWaitListener = std::function<void(int seconds)>;

// The wait a Retry-After value asks for: delay-seconds (digits only), or an HTTP date as
// "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" or "Sun Nov  6 08:49:37 1994",
// counted from `now` (a date not after `now` gives 0). Surrounding spaces and tabs are allowed.
// At most kMaxRetryAfter; nullopt for a value of any other form or an impossible date.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now);

// The pause before retry number `attempt` (1 for the first; below 1 counts as 1):
// first * 2^(attempt - 1), at most kMaxRetryAfter, times a factor in [0.5, 1] drawn from `seed`
// (the same seed and attempt give the same pause), so that clients that failed together do not
// retry together. A `first` below zero counts as zero.
std::chrono::milliseconds backoff_pause(int attempt, std::chrono::milliseconds first,
                                        uint64_t seed);

}  // namespace tolvaren
