#include "site/page_fetch.h"

#include <utility>

#include "text/charset.h"

namespace tolvaren {

FetchedPage fetch_page(const Text& url, const PageFetchLimits& limits,
                       const std::atomic<bool>* cancel, ConnectionPool* pool) {
  WebRequestOptions options;
  options.url = url;
  options.connect_timeout = limits.connect_timeout;
  options.stall_timeout = limits.stall_timeout;
  options.stall_min_bytes = limits.stall_min_bytes;
  options.max_body = limits.max_body;
  options.cancel = cancel;
  options.pool = pool;
  FetchedPage page;
  page.body = web_request(options);
  page.status = options.status;
  page.ending = options.ending;
  if (options.status != 0) page.headers = std::move(options.response_headers);
  return page;
}

Text page_text(Bytes&& body) {
  Bytes gbk = utf8_page_to_gbk(std::move(body));
  // As to_text (the bytes up to the first zero byte), without a second copy of the page.
  return Text(std::move(gbk.data()));
}

}  // namespace tolvaren
