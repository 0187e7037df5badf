// ConnectionPool on libcurl share handles, each sharing a connection cache and a DNS cache. A
// share is lent to one request at a time, never to two threads at once; the lending is the only
// thing the pool's mutex guards.
#include "http/connection_pool.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "http/curl_handles.h"
#include "http/socket_calls.h"

namespace tolvaren {

namespace {

// A share handle of its own for connections and host names; null when libcurl cannot make one.
CURLSH* new_share() {
  curl::ensure_global_init();
  CURLSH* share = curl_share_init();
  if (share == nullptr) return nullptr;
  if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
    curl_share_cleanup(share);
    return nullptr;
  }
  return share;
}

// The connections a cache remembers having left in it; older ones are forgotten.
constexpr size_t kMaxKeptSockets = 8;

}  // namespace

struct ConnectionPool::Shared {
  struct Cache {
    CURLSH* share = nullptr;
    std::vector<curl_socket_t> kept;  // the connections its requests left in it, latest last
  };

  std::mutex mutex;
  std::vector<Cache> idle;  // the one given back last at the end
  bool usable = false;

  Shared() {
    // One cache up front tells whether libcurl can make them at all.
    Cache first{new_share(), {}};
    usable = first.share != nullptr;
    if (usable) idle.push_back(first);
  }
  // Closes the pooled connections; every lease has ended by now.
  ~Shared() {
    for (const Cache& cache : idle) curl_share_cleanup(cache.share);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // A cache for one request, with the connections it remembers; a null share when none can
  // be had.
  Cache take() {
    Cache cache;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (!idle.empty()) {
        cache = std::move(idle.back());
        idle.pop_back();
      }
    }
    if (cache.share != nullptr && any_socket_readable(cache.kept)) {
      // Bytes nobody asked for (a late second answer, say) would be read as the next reply:
      // close the cache's connections and start a fresh one.
      curl_share_cleanup(cache.share);
      cache = Cache{};
    }
    if (cache.share == nullptr) cache.share = new_share();
    return cache;
  }

  void give_back(Cache cache, curl_socket_t kept) {
    if (kept != CURL_SOCKET_BAD && std::find(cache.kept.begin(), cache.kept.end(), kept) == cache.kept.end()) {
      cache.kept.push_back(kept);
      if (cache.kept.size() > kMaxKeptSockets) cache.kept.erase(cache.kept.begin());
    }
    std::lock_guard<std::mutex> guard(mutex);
    idle.push_back(std::move(cache));
  }
};

ConnectionPool::ConnectionPool() : shared_(std::make_unique<Shared>()) {}
ConnectionPool::~ConnectionPool() = default;

bool ConnectionPool::usable() const { return shared_->usable; }

namespace curl {

PoolLease::PoolLease(const ConnectionPool* pool, CURL* easy) : pool_(pool), easy_(easy) {
  if (pool_ == nullptr || !pool_->usable()) return;
  ConnectionPool::Shared::Cache cache = pool_->shared_->take();
  share_ = cache.share;
  remembered_ = std::move(cache.kept);
  if (share_ != nullptr) curl_easy_setopt(easy_, CURLOPT_SHARE, share_);
}

PoolLease::~PoolLease() {
  if (share_ == nullptr) return;
  curl_easy_setopt(easy_, CURLOPT_SHARE, nullptr);
  pool_->shared_->give_back({share_, std::move(remembered_)}, kept_);
}

void PoolLease::kept(curl_socket_t socket) { kept_ = socket; }

}  // namespace curl

}  // namespace tolvaren
