/*
 * Turns a URL and PageFetchLimits into WebRequestOptions for one web_request call. The short
 * overload passes the calling worker's stop flag as the cancel flag, so stopping the worker ends a
 * pending fetch.
 */
#include "app/page_fetch.h"

#include "app/worker_thread.h"
#include "http/web_request.h"

namespace tolvaren {

Bytes fetch_page_body(const Text& url, const PageFetchLimits& limits) {
  return fetch_page_body(url, limits, current_stop_flag());
}

Bytes fetch_page_body(const Text& url, const PageFetchLimits& limits,
                      const std::atomic<bool>* cancel, ConnectionPool* pool) {
  WebRequestOptions options;
  options.url = url;
  options.connect_timeout = limits.connect_timeout;
  options.stall_timeout = limits.stall_timeout;
  options.stall_min_bytes = limits.stall_min_bytes;
  options.max_body = limits.max_body;
  options.cancel = cancel;
  options.pool = pool;
  return web_request(options);
}

}  // namespace tolvaren
