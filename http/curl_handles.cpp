// Process-wide libcurl initialisation, done once before the first handle.
#include "http/curl_handles.h"

namespace tolvaren::curl {

void ensure_global_init() {
  // curl_global_init is not thread-safe; a function-local static runs it exactly once even when
  // two workers start their first request together.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)result;
}

}  // namespace tolvaren::curl
