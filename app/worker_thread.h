// Worker threads and the workers' lock. A worker runs on a detached thread; stopping it sets its
// stop flag, which cancels its request and silences its window calls. The lock is re-entrant
// and can be deleted while a stopped worker still holds it or waits for it.
#pragma once

#include <atomic>
#include <memory>

namespace tolvaren {

struct Worker {
  std::atomic<bool> stopped{false};
};
using WorkerHandle = std::shared_ptr<Worker>;

class WorkerLock;  // defined in worker_thread.cpp
using LockHandle = std::shared_ptr<WorkerLock>;

// The stop flag of the worker running on the calling thread; nullptr on any other thread.
const std::atomic<bool>* current_stop_flag();
// True when the calling thread is a worker that has been stopped.
bool current_worker_stopped();

}  // namespace tolvaren
