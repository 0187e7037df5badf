#include "app/page_fetch.h"

#include "app/worker_thread.h"
#include "http/web_request.h"

namespace tolvaren {

Bytes fetch_page_body(const Text& url) {
  WebRequestOptions options;
  options.url = url;
  options.max_body = kMaxPageBytes;
  options.cancel = current_stop_flag();
  return web_request(options);
}

}  // namespace tolvaren
