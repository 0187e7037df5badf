// Runs window work on the GUI thread for a caller on any thread, synchronously: directly when the
// caller is the GUI thread (a blocking queued call to itself would never return), through a
// blocking queued call otherwise. A stopped worker never reaches the window.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <type_traits>
#include <utility>

#include "app/worker_thread.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace tolvaren {
namespace gui_call_detail {

// True unless the calling worker has been stopped; evaluated again on the GUI thread because the
// stop may come while the call waits in the queue.
inline auto still_wanted_check() {
  const std::atomic<bool>* stop = current_stop_flag();
  return [stop] { return stop == nullptr || !stop->load(); };
}

// Qt hands a queued call to the GUI thread, and a blocking one back, through its own
// synchronisation, which ThreadSanitizer cannot see: a ThreadSanitizer build states those two
// orderings itself, per call. Nothing otherwise.
inline void tsan_release([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
  if (token != nullptr) __tsan_release(token);
#endif
}
inline void tsan_acquire([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
  if (token != nullptr) __tsan_acquire(token);
#endif
}

// Built last inside a queued call, after everything the call holds, it marks the hand-over at
// its own address; the receiving side takes it up before reading the call (when it runs it)
// and whoever frees the call (either side, or Qt dropping it) takes it up before that.
struct HandOverMark {
  HandOverMark() { tsan_release(this); }
  HandOverMark(const HandOverMark&) { tsan_release(this); }
  HandOverMark& operator=(const HandOverMark&) = default;
  ~HandOverMark() { tsan_acquire(this); }
};

// A call queued for the GUI thread: `body` runs there once the hand-over is taken up; the
// return is marked on the caller's `returned` token (none for a call nobody waits for).
template <class Body>
struct QueuedCall {
  Body body;
  void* returned;
  HandOverMark mark;  // last: built after the rest
  void operator()() {
    tsan_acquire(&mark);
    void* const caller = returned;  // the call may be freed once the mark is released
    body();
    tsan_release(&mark);  // for whichever thread frees the call
    tsan_release(caller);
  }
};

}  // namespace gui_call_detail

// Queues `body` to run on `context`'s thread with the connection `type` (QueuedConnection or
// BlockingQueuedConnection); what the caller did before is visible to `body`, and with a
// blocking call what `body` did is visible to the caller after the return.
template <class Body>
void queue_on_gui_thread(QObject* context, Body body, Qt::ConnectionType type) {
  const bool blocking = type == Qt::BlockingQueuedConnection;
  char returned = 0;
  QMetaObject::invokeMethod(
      context, gui_call_detail::QueuedCall<Body>{std::move(body), blocking ? &returned : nullptr, {}},
      type);
  if (blocking) gui_call_detail::tsan_acquire(&returned);
}

// Runs `work` on the GUI thread and returns when it has run. Skips it for a stopped worker or
// when `context` is destroyed first. Requires: `context` lives on the GUI thread.
template <class Work>
void run_on_gui_thread(QObject* context, Work work) {
  if (QThread::currentThread() == context->thread()) {
    work();
    return;
  }
  if (current_worker_stopped()) return;
  const auto still_wanted = gui_call_detail::still_wanted_check();
  queue_on_gui_thread(
      context, [&] { if (still_wanted()) work(); }, Qt::BlockingQueuedConnection);
}

// As run_on_gui_thread, returning what `work` returns, or `fallback` when `work` was skipped.
template <class Work, class Result = std::invoke_result_t<Work&>>
Result ask_gui_thread(QObject* context, Work work, Result fallback = Result()) {
  if (QThread::currentThread() == context->thread()) return work();
  Result result = std::move(fallback);
  run_on_gui_thread(context, [&] { result = work(); });
  return result;
}

}  // namespace tolvaren
