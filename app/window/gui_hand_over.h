// Hands work to the GUI thread (or any QObject's thread) through a queued call whose ordering
// ThreadSanitizer sees. Every hand-over in the program goes through queue_on_gui_thread, never
// QMetaObject::invokeMethod directly; app/window/gui_call.h builds the window's synchronous calls
// from workers on it.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace tolvaren {
namespace gui_call_detail {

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
// blocking call what `body` did is visible to the caller after the return. Qt drops the call
// when `context` is destroyed before it runs.
template <class Body>
void queue_on_gui_thread(QObject* context, Body body, Qt::ConnectionType type) {
  const bool blocking = type == Qt::BlockingQueuedConnection;
  char returned = 0;
  QMetaObject::invokeMethod(
      context, gui_call_detail::QueuedCall<Body>{std::move(body), blocking ? &returned : nullptr, {}},
      type);
  if (blocking) gui_call_detail::tsan_acquire(&returned);
}

}  // namespace tolvaren
