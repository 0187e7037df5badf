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

// The stop flag of the worker running on the calling thread (or of a StopFlagScope there);
// nullptr on any other thread.
const std::atomic<bool>* current_stop_flag();

// While it lives, the calling thread's lock waits give up once `stop` is true, as a stopped
// worker's do: for a thread that waits for g_lock without being a worker (a batch's resolver),
// so that its owner can stop it while a worker holds the lock.
class StopFlagScope {
 public:
  explicit StopFlagScope(const std::atomic<bool>& stop);
  ~StopFlagScope();
  StopFlagScope(const StopFlagScope&) = delete;
  StopFlagScope& operator=(const StopFlagScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};
// Runs `routine` on a new detached thread as `worker`, whose stop flag is current_stop_flag()
// there; false when no thread could be started.
bool launch_worker_thread(WorkerHandle worker, std::function<void()> routine);

// True when the calling thread is a worker that has been stopped.
bool current_worker_stopped();

}  // namespace tolvaren
