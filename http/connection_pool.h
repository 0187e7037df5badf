// A pool of kept-alive connections (and resolved host names) that several web_request calls
// share, so that a run of requests to one site does not open a new connection for each.
// libcurl only hands a connection to a request of the same scheme, host, port and proxy; a
// connection that failed or was cut off mid-transfer is closed instead of going back, and one on
// which bytes arrived after its reply (a late second answer) is never used again.
// libcurl does not support one connection cache used by several threads at once, so the pool
// holds several: a request takes one for itself (the one most recently given back) and gives
// it back when it ends; there are as many as requests ran at once.
#pragma once

#include <memory>

namespace tolvaren {

namespace curl {
class PoolLease;
}

// Thread-safe: requests on any number of threads may use one pool at once. It must outlive
// every request that uses it. A pool libcurl could not set up is not usable; requests given it
// then run as without a pool.
class ConnectionPool {
 public:
  ConnectionPool();
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  bool usable() const;

 private:
  friend class curl::PoolLease;
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace tolvaren
