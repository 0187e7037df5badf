// Detached worker threads with a stop flag, and the workers' re-entrant lock, which may be
// deleted while a stopped worker holds or awaits it.
#include "app/worker_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tolvaren {

namespace {

// The worker that runs on this thread; its thread routine keeps it alive while it is set.
thread_local const Worker* t_current_worker = nullptr;

// How often a stopped worker that waits for the lock notices its stop.
constexpr auto kStopPollInterval = std::chrono::milliseconds(50);

}  // namespace

void WorkerLock::enter() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(mutex_);
  if (deleted_) return;
  if (depth_ > 0 && holder_ == self) {
    ++depth_;
    return;
  }
  const std::atomic<bool>* stop = current_stop_flag();
  const auto may_go_on = [&] {
    return deleted_ || depth_ == 0 || (stop != nullptr && stop->load());
  };
  if (stop == nullptr) {
    freed_.wait(guard, may_go_on);
  } else {
    while (!may_go_on()) freed_.wait_for(guard, kStopPollInterval);
  }
  // A deleted lock, or a stopped worker that gave up waiting, goes on without the lock; its
  // later leave finds another holder (or none) and does nothing.
  if (deleted_ || depth_ > 0) return;
  holder_ = self;
  depth_ = 1;
}

void WorkerLock::leave() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (deleted_ || depth_ == 0 || holder_ != std::this_thread::get_id()) return;
  if (--depth_ == 0) {
    holder_ = std::thread::id();
    freed_.notify_all();
  }
}

void WorkerLock::destroy() {
  std::lock_guard<std::mutex> guard(mutex_);
  deleted_ = true;
  freed_.notify_all();
}

const std::atomic<bool>* current_stop_flag() {
  return t_current_worker != nullptr ? &t_current_worker->stopped : nullptr;
}

bool current_worker_stopped() {
  return t_current_worker != nullptr && t_current_worker->stopped.load();
}

bool launch_worker_thread(WorkerHandle worker, std::function<void()> routine) {
  try {
    std::thread([worker = std::move(worker), routine = std::move(routine)] {
      t_current_worker = worker.get();
      routine();
      t_current_worker = nullptr;
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace tolvaren
