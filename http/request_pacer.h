// Keeps the requests of several threads to one site apart: at least a minimum gap between the
// starts of any two, and none at all while the site has asked everyone to wait (after a 429 or
// 503). Each caller reserves its own start time, so N waiting threads start one gap apart in
// turn rather than all at once when a wait ends. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace tolvaren {

class RequestPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The time and the sleep the pacer uses; tests replace them to run without waiting.
  // Either left empty means the real one (Clock::now, std::this_thread::sleep_for).
  struct TimeSource {
    std::function<Clock::time_point()> now;
    std::function<void(Clock::duration)> sleep;
  };

  // The longest single sleep: how soon a waiting caller sees its cancel flag or a new hold.
  static constexpr std::chrono::milliseconds kPollSlice{50};

  // A min_gap of zero or less never keeps requests apart (holds still apply).
  explicit RequestPacer(std::chrono::milliseconds min_gap, TimeSource time = {});

  // Blocks until the caller may start its request and gives true; false as soon as *cancel
  // (which may be null: never cancelled) is seen true, before or while waiting. A caller that
  // gives up hands its start time back when no later caller has reserved one after it.
  bool wait_turn(const std::atomic<bool>* cancel);

  // Keeps every request, also those already waiting their turn, from starting before `until`.
  // A hold never shortens an earlier, longer one. The pacer does not cap it: pass a bounded wait
  // (parse_retry_after gives one).
  void hold_until(Clock::time_point until);

  // The start time reserved for the next caller: the latest of now, the hold, and the last
  // reserved start plus the gap. The step wait_turn begins with; callers that wait by
  // themselves (and tests) may use it directly.
  Clock::time_point reserve_start();

 private:
  Clock::time_point now() const;

  const Clock::duration min_gap_;
  const TimeSource time_;
  std::mutex mutex_;
  Clock::time_point next_free_;  // the earliest start the next reservation may have
  Clock::time_point hold_;       // no start before this
};

}  // namespace tolvaren
