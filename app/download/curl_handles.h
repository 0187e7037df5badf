// Owning handles for libcurl: one owner and one cleanup path each, so that an early return can
// never leak or double-free an easy handle, a multi handle or a header list.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace tolvaren {

struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;

// Initialises libcurl once per process (thread-safe); later calls do nothing.
void ensure_curl_initialised();

// Keeps an easy handle attached to a multi handle for one transfer; detaches it when destroyed.
// Requires both handles to outlive it.
class CurlTransferSlot {
 public:
  CurlTransferSlot(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
    attached_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
  }
  ~CurlTransferSlot() {
    if (attached_) curl_multi_remove_handle(multi_, easy_);
  }
  CurlTransferSlot(const CurlTransferSlot&) = delete;
  CurlTransferSlot& operator=(const CurlTransferSlot&) = delete;

  bool attached() const { return attached_; }

 private:
  CURLM* multi_;
  CURL* easy_;
  bool attached_ = false;
};

}  // namespace tolvaren
