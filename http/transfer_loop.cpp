// The transfer loop: curl_multi_perform and curl_multi_poll in turn, with the stall clock kept
// from libcurl's own byte counts.
#include "http/transfer_loop.h"

#include <algorithm>
#include <cstdlib>

namespace tolvaren::curl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Header, body and upload bytes moved so far, as libcurl counts them.
struct ByteCounts {
  int64_t received = 0;
  int64_t sent = 0;
  bool operator==(const ByteCounts&) const = default;
};

ByteCounts byte_counts(CURL* easy) {
  long header_bytes = 0;
  curl_off_t body_bytes = 0, sent = 0;
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &header_bytes);
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &body_bytes);
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
  return {static_cast<int64_t>(header_bytes) + body_bytes, sent};
}

// The stall clock of one transfer.
class StallWatch {
 public:
  explicit StallWatch(const StallPolicy& policy) : policy_(policy) {}

  // Takes in the state after a perform step; true when the transfer is to end as stalled.
  bool stalled(CURL* easy, Clock::time_point now) {
    // The stall clock runs from the moment the connection stands; before that the connect
    // time-out applies. A reused connection has no connect time of its own: it stands once
    // the request is about to go.
    curl_off_t connect_time = 0;
    curl_off_t pretransfer_time = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time);
    curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer_time);
    if (!connected_ && (connect_time > 0 || pretransfer_time > 0)) {
      connected_ = true;
      last_activity_ = now;
    }
    const ByteCounts counts = byte_counts(easy);
    if (counts != counts_) {
      // Counts may start again from zero on a redirect that libcurl follows; what moved is the
      // change either way.
      moved_ += std::abs(counts.received - counts_.received) + std::abs(counts.sent - counts_.sent);
      received_any_ = received_any_ || counts.received > 0;
      counts_ = counts;
      last_activity_ = now;
    }
    if (connected_ && now - last_activity_ > policy_.stall_timeout) return true;
    // The trickle window opens at the first byte received, so a server that thinks before it
    // answers is judged by the no-byte rule alone.
    if (!window_open_ && received_any_) {
      window_open_ = true;
      window_start_ = now;
      window_start_moved_ = moved_;
    } else if (window_open_ && now - window_start_ >= policy_.stall_timeout) {
      if (moved_ - window_start_moved_ < policy_.min_bytes_per_window) return true;
      window_start_ = now;
      window_start_moved_ = moved_;
    }
    return false;
  }

 private:
  const StallPolicy& policy_;
  bool connected_ = false;
  Clock::time_point last_activity_ = Clock::now();
  ByteCounts counts_;
  int64_t moved_ = 0;
  bool received_any_ = false;
  bool window_open_ = false;
  Clock::time_point window_start_;
  int64_t window_start_moved_ = 0;
};

}  // namespace

CURLcode TransferLoop::run(CURL* easy, const StallPolicy& policy, const std::atomic<bool>* cancel) {
  kept_socket_ = CURL_SOCKET_BAD;
  if (!multi_) return CURLE_OUT_OF_MEMORY;
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<int64_t>(1, policy.connect_timeout.count())));
  MultiMembership membership(multi_.get(), easy);
  if (!membership.added()) return CURLE_FAILED_INIT;
  StallWatch watch(policy);
  const auto wait = std::min<std::chrono::milliseconds>(kPollInterval, policy.stall_timeout);
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) return CURLE_FAILED_INIT;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        // Only while the handle is still in the multi handle does libcurl find the connection
        // it kept.
        if (message->data.result == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &kept_socket_);
        return message->data.result;
      }
    }
    if (running == 0) return CURLE_FAILED_INIT;  // ended without saying how
    if (cancel != nullptr && cancel->load()) return CURLE_ABORTED_BY_CALLBACK;
    if (watch.stalled(easy, Clock::now())) return CURLE_OPERATION_TIMEDOUT;
    if (curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr) !=
        CURLM_OK) {
      return CURLE_FAILED_INIT;
    }
  }
}

void TransferLoop::wake() {
  if (multi_) curl_multi_wakeup(multi_.get());
}

}  // namespace tolvaren::curl
