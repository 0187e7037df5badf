#include "http/request_pacer.h"

#include <algorithm>
#include <thread>

namespace tolvaren {

RequestPacer::RequestPacer(std::chrono::milliseconds min_gap, TimeSource time)
    : min_gap_(std::max(min_gap, std::chrono::milliseconds(0))), time_(std::move(time)) {}

RequestPacer::Clock::time_point RequestPacer::now() const {
  return time_.now ? time_.now() : Clock::now();
}

RequestPacer::Clock::time_point RequestPacer::reserve_start() {
  const std::lock_guard lock(mutex_);
  const Clock::time_point start = std::max({now(), next_free_, hold_});
  next_free_ = start + min_gap_;
  return start;
}

void RequestPacer::hold_until(Clock::time_point until) {
  const std::lock_guard lock(mutex_);
  hold_ = std::max(hold_, until);
}

bool RequestPacer::wait_turn(const std::atomic<bool>* cancel) {
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  if (cancelled()) return false;
  Clock::time_point start = reserve_start();
  for (;;) {
    Clock::time_point current;
    {
      const std::lock_guard lock(mutex_);
      if (cancelled()) {
        // Nobody reserved after this caller: the next one may have its start.
        if (next_free_ == start + min_gap_) next_free_ = start;
        return false;
      }
      current = now();
      if (hold_ > start) {
        // A hold came after the reservation: queue again behind it, so that the waiting
        // callers still start one gap apart when it ends.
        start = std::max({current, next_free_, hold_});
        next_free_ = start + min_gap_;
      }
    }
    if (current >= start) return true;
    const Clock::duration slice = std::min<Clock::duration>(start - current, kPollSlice);
    if (time_.sleep) {
      time_.sleep(slice);
    } else {
      std::this_thread::sleep_for(slice);
    }
  }
}

}  // namespace tolvaren
