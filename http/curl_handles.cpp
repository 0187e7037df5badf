// Process-wide libcurl initialisation, done once before the first handle, and the shared
// easy-handle settings.
#include "http/curl_handles.h"

namespace tolvaren::curl {

void ensure_global_init() {
  // curl_global_init is not thread-safe; a function-local static runs it exactly once even when
  // two workers start their first request together.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)result;
}

Easy make_http_easy(long receive_buffer_bytes) {
  Easy easy = make_easy();
  if (!easy) return easy;
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, receive_buffer_bytes);
  return easy;
}

}  // namespace tolvaren::curl
