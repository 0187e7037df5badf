// Owners for the libcurl handles of one request: the easy handle, the multi handle that drives
// it, the easy handle's membership in the multi handle, and a header list. Each is released
// exactly once, and declaring them in that order releases them innermost first.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <vector>

#include "http/connect_failure.h"

namespace tolvaren {
class ConnectionPool;
}

namespace tolvaren::curl {

// Initialises libcurl once per process, before the first handle; safe from any thread.
void ensure_global_init();

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;    // null when libcurl could not make one
using Multi = std::unique_ptr<CURLM, MultiCleanup>;  // null when libcurl could not make one

inline Easy make_easy() {
  ensure_global_init();
  return Easy(curl_easy_init());
}
// An easy handle with the settings every request of the program shares: http and https only
// (redirects included), TLS peer and host verified, no signals, a receive buffer of
// `receive_buffer_bytes`. Null when libcurl could not make one.
Easy make_http_easy(long receive_buffer_bytes);

// The kind of a transfer's end `code` on `easy` as a failure to connect (none for CURLE_OK);
// a failed connect is told apart by the system's error the handle keeps.
ConnectFailure connect_failure(CURL* easy, CURLcode code);

// The pool's side that only http/ sees: one of its connection caches, held by one request
// (and so one thread) at a time.
class PoolLease {
 public:
  // Makes `easy` take its connections and host names from a cache of `pool` that no other
  // request holds, and leave them there after its transfer. Nothing for a null or unusable
  // pool. Before the transfer starts; `easy` must not be in a multi handle when this ends.
  PoolLease(const ConnectionPool* pool, CURL* easy);
  // Detaches `easy` and gives the cache back.
  ~PoolLease();
  PoolLease(const PoolLease&) = delete;
  PoolLease& operator=(const PoolLease&) = delete;

  // The socket of the connection that the transfer left in the cache (TransferLoop's
  // kept_socket()); the next request that takes the cache first makes sure that no byte arrived
  // on it meanwhile. CURL_SOCKET_BAD: none.
  void kept(curl_socket_t socket);

 private:
  const ConnectionPool* pool_ = nullptr;
  CURL* easy_ = nullptr;
  CURLSH* share_ = nullptr;
  std::vector<curl_socket_t> remembered_;  // the cache's kept connections, handed on
  curl_socket_t kept_ = CURL_SOCKET_BAD;
};

inline Multi make_multi() {
  ensure_global_init();
  return Multi(curl_multi_init());
}

// An easy handle added to a multi handle for the lifetime of this object.
class MultiMembership {
 public:
  MultiMembership(CURLM* multi, CURL* easy)
      : multi_(multi), easy_(easy), added_(curl_multi_add_handle(multi, easy) == CURLM_OK) {}
  ~MultiMembership() {
    if (added_) curl_multi_remove_handle(multi_, easy_);
  }
  MultiMembership(const MultiMembership&) = delete;
  MultiMembership& operator=(const MultiMembership&) = delete;
  bool added() const { return added_; }

 private:
  CURLM* multi_;
  CURL* easy_;
  bool added_;
};

// A curl_slist of header lines; it must outlive every transfer that uses it.
class HeaderList {
 public:
  HeaderList() = default;
  ~HeaderList() { curl_slist_free_all(list_); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;

  // Appends a copy of `line` (zero-terminated); false when libcurl could not allocate it.
  bool append(const char* line) {
    curl_slist* grown = curl_slist_append(list_, line);
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace tolvaren::curl
