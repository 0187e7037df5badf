// Fetching a site page the way the workers do: a GET with the default headers, a bounded body
// and the calling worker's stop flag as cancel, so end_worker cuts a pending request short.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace tolvaren {

// Bigger pages count as failed fetches: no real results or detail page comes near this.
inline constexpr int64_t kMaxPageBytes = int64_t{64} << 20;

// The body of `url`; empty on any failure, for a body over kMaxPageBytes and when the calling
// worker is stopped meanwhile.
Bytes fetch_page_body(const Text& url);

}  // namespace tolvaren
