// Process-wide libcurl initialisation, done once before the first handle, and the shared
// easy-handle settings.
#include "http/curl_handles.h"

#include <cerrno>

#include "http/socket_calls.h"

namespace tolvaren::curl {

ConnectFailure connect_failure(CURL* easy, CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return ConnectFailure::none;
    case CURLE_COULDNT_RESOLVE_HOST:
      return ConnectFailure::name_not_resolved;
    case CURLE_OPERATION_TIMEDOUT:
      return ConnectFailure::timed_out;
    case CURLE_ABORTED_BY_CALLBACK:
      return ConnectFailure::cancelled;
    case CURLE_COULDNT_CONNECT: {
      long os_error = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
      if (errno_of_socket_error(os_error) == ECONNREFUSED) return ConnectFailure::refused;
      if (errno_of_socket_error(os_error) == ETIMEDOUT) return ConnectFailure::timed_out;
      return ConnectFailure::unreachable;
    }
    default:
      return ConnectFailure::unreachable;
  }
}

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
