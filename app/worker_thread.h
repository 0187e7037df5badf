// Worker threads and the workers' lock. A worker runs on a detached thread; stopping it sets its
// stop flag, which cancels its request and silences its window calls. The lock is re-entrant
// and can be deleted while a stopped worker still holds it or waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tolvaren {

struct Worker {
  std::atomic<bool> stopped{false};
};
using WorkerHandle = std::shared_ptr<Worker>;

// A critical section: re-entrant for its holder. Once destroyed it neither blocks nor locks:
// waiters return at once and later leave calls do nothing. A stopped worker's wait gives up.
class WorkerLock {
 public:
  void enter();
  void leave();
  void destroy();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::thread::id holder_;
  int depth_ = 0;
  bool deleted_ = false;
};
using LockHandle = std::shared_ptr<WorkerLock>;

// The stop flag of the worker running on the calling thread; nullptr on any other thread.
const std::atomic<bool>* current_stop_flag();

// Runs `routine` on a new detached thread as `worker`, whose stop flag is current_stop_flag()
// there; false when no thread could be started.
bool launch_worker_thread(WorkerHandle worker, std::function<void()> routine);

// True when the calling thread is a worker that has been stopped.
bool current_worker_stopped();

}  // namespace tolvaren
