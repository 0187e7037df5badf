// libcurl's process-wide initialisation.
#include "app/download/curl_handles.h"

#include <mutex>

namespace tolvaren {

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace tolvaren
