// A pool of kept-alive connections (and resolved host names) that several web_request calls
// share, so that a run of requests to one site does not open a new connection for each.
// libcurl only hands a connection to a request of the same scheme, host, port and proxy; a
// connection that failed or was cut off mid-transfer is closed instead of going back.
#pragma once

#include <memory>

namespace tolvaren {

namespace curl {
struct PoolAccess;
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
  friend struct curl::PoolAccess;
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace tolvaren
