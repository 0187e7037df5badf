// ConnectionPool on a libcurl share handle that shares the connection cache and the DNS cache.
// libcurl asks for a lock around every use of shared data; each kind of data has a mutex of its
// own, so a look-up in the DNS cache never waits for the connection cache.
#include "http/connection_pool.h"

#include <array>
#include <mutex>

#include "http/curl_handles.h"

namespace tolvaren {

struct ConnectionPool::Shared {
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  CURLSH* share = nullptr;

  Shared() {
    curl::ensure_global_init();
    share = curl_share_init();
    if (share == nullptr) return;
    const bool ready =
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (!ready) {
      curl_share_cleanup(share);
      share = nullptr;
    }
  }
  // The share goes first: its clean-up closes the pooled connections under the locks.
  ~Shared() {
    if (share != nullptr) curl_share_cleanup(share);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  std::mutex& lock_for(curl_lock_data data) {
    const auto index = static_cast<size_t>(data);
    return locks[index < locks.size() ? index : 0];
  }
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->lock_for(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->lock_for(data).unlock();
  }
};

ConnectionPool::ConnectionPool() : shared_(std::make_unique<Shared>()) {}
ConnectionPool::~ConnectionPool() = default;

bool ConnectionPool::usable() const { return shared_->share != nullptr; }

namespace curl {

void PoolAccess::join(const ConnectionPool* pool, CURL* easy) {
  if (pool == nullptr || !pool->usable()) return;
  curl_easy_setopt(easy, CURLOPT_SHARE, pool->shared_->share);
}

}  // namespace curl

}  // namespace tolvaren
