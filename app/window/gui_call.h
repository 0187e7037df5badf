// Runs window work on the GUI thread for a caller on any thread, synchronously: directly when the
// caller is the GUI thread (a blocking queued call to itself would never return), through a
// blocking queued call (app/window/gui_hand_over.h) otherwise. A stopped worker never reaches the
// window.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <type_traits>
#include <utility>

#include "app/window/gui_hand_over.h"
#include "app/worker_thread.h"

namespace tolvaren {
namespace gui_call_detail {

// True unless the calling worker has been stopped; evaluated again on the GUI thread because the
// stop may come while the call waits in the queue.
inline auto still_wanted_check() {
  const std::atomic<bool>* stop = current_stop_flag();
  return [stop] { return stop == nullptr || !stop->load(); };
}

}  // namespace gui_call_detail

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
