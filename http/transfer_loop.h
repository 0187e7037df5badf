// Runs one libcurl transfer to its end on a multi handle, so that a cancel flag and the stall
// policy are looked at every few hundred milliseconds in every phase of the exchange, and a
// cancel from another thread can wake the wait at once. The one transfer loop of the program:
// web_request and the download engine both drive their easy handles through it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "http/curl_handles.h"

namespace tolvaren::curl {

// When a transfer counts as dead. The connect time-out covers the connection and the TLS
// handshake. Once the connection stands, no byte moved (either way) for stall_timeout is a stall;
// once the first byte has come, so is each stall_timeout window that moves fewer than
// min_bytes_per_window bytes (a trickle). 1 leaves only the no-byte rule.
struct StallPolicy {
  std::chrono::milliseconds connect_timeout{60'000};
  std::chrono::milliseconds stall_timeout{30'000};
  int64_t min_bytes_per_window = 1;
};

class TransferLoop {
 public:
  TransferLoop() : multi_(make_multi()) {}
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // Drives `easy` (fully set up) until it ends and returns its result: libcurl's own code when
  // it finished, CURLE_OPERATION_TIMEDOUT for a stall under `policy`, CURLE_ABORTED_BY_CALLBACK
  // once `*cancel` (when given) turned true, CURLE_FAILED_INIT when the multi handle failed.
  // Sets the connect time-out on `easy`. Connections stay cached in this loop for the next run.
  CURLcode run(CURL* easy, const StallPolicy& policy, const std::atomic<bool>* cancel = nullptr);

  // Ends the wait of a running run() at once, so that it looks at its cancel flag. Any thread.
  void wake();

  // The socket of the connection that the last run() left in libcurl's cache after a complete
  // transfer; CURL_SOCKET_BAD when it left none.
  curl_socket_t kept_socket() const { return kept_socket_; }

 private:
  Multi multi_;
  curl_socket_t kept_socket_ = CURL_SOCKET_BAD;
};

}  // namespace tolvaren::curl
