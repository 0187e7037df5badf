#include "http/request_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace tolvaren {
namespace {

using namespace std::chrono_literals;
using Clock = RequestPacer::Clock;

// A clock that moves only when the pacer sleeps, by exactly the time asked, so a caller's start
// is the clock's reading when wait_turn returns. `during_sleep` runs at each sleep, before the
// clock moves: the place to act while a caller waits.
class PacerTest : public testing::Test {
 protected:
  static constexpr Clock::time_point kStart = Clock::time_point(1000h);

  RequestPacer::TimeSource fake_time() {
    return {[this] { return now_; },
            [this](Clock::duration d) {
              sleeps_.push_back(d);
              if (during_sleep_) during_sleep_();
              now_ += d;
            }};
  }

  // wait_turn, and the clock's reading when it returned true (nullopt when it gave false).
  std::optional<Clock::time_point> turn(RequestPacer& pacer,
                                        const std::atomic<bool>* cancel = nullptr) {
    if (!pacer.wait_turn(cancel)) return std::nullopt;
    return now_;
  }

  Clock::time_point now_ = kStart;
  std::vector<Clock::duration> sleeps_;
  std::function<void()> during_sleep_;
};

TEST_F(PacerTest, StartsCallersOneGapApartInShortSleeps) {
  RequestPacer pacer(120ms, fake_time());
  EXPECT_EQ(turn(pacer), kStart);
  EXPECT_TRUE(sleeps_.empty());
  EXPECT_EQ(turn(pacer), kStart + 120ms);
  EXPECT_EQ(turn(pacer), kStart + 240ms);
  EXPECT_TRUE(std::all_of(sleeps_.begin(), sleeps_.end(), [](Clock::duration d) {
    return d > 0s && d <= RequestPacer::kPollSlice;
  }));

  // A caller that comes after the gap has passed does not wait.
  now_ += 1s;
  sleeps_.clear();
  EXPECT_EQ(turn(pacer), kStart + 1240ms);
  EXPECT_TRUE(sleeps_.empty());
}

TEST_F(PacerTest, ZeroGapNeverWaits) {
  for (auto gap : {0ms, -5ms}) {
    RequestPacer pacer(gap, fake_time());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(turn(pacer), kStart);
  }
  EXPECT_TRUE(sleeps_.empty());
}

TEST_F(PacerTest, AHoldKeepsEveryoneWaitingThenSpacesThem) {
  RequestPacer pacer(100ms, fake_time());
  pacer.hold_until(kStart + 10s);
  pacer.hold_until(kStart + 2s);  // a shorter hold does not shorten it
  EXPECT_EQ(turn(pacer), kStart + 10s);
  EXPECT_EQ(turn(pacer), kStart + 10100ms);
}

// The caller already waiting for its turn when the site asks for a pause also waits it out, and
// the gap holds after it.
TEST_F(PacerTest, AHoldMovesACallerAlreadyWaiting) {
  RequestPacer pacer(100ms, fake_time());
  EXPECT_EQ(turn(pacer), kStart);
  during_sleep_ = [&] { pacer.hold_until(kStart + 5s); };
  EXPECT_EQ(turn(pacer), kStart + 5s);
  during_sleep_ = nullptr;
  EXPECT_EQ(turn(pacer), kStart + 5100ms);
}

TEST_F(PacerTest, ACancelledCallerGivesUpAndHandsBackItsStart) {
  RequestPacer pacer(100ms, fake_time());
  std::atomic<bool> cancel = true;
  EXPECT_EQ(turn(pacer, &cancel), std::nullopt);  // at once, without taking a start
  EXPECT_TRUE(sleeps_.empty());
  cancel = false;
  EXPECT_EQ(turn(pacer, &cancel), kStart);

  pacer.hold_until(kStart + 1h);
  during_sleep_ = [&] { cancel = true; };
  EXPECT_EQ(turn(pacer, &cancel), std::nullopt);
  EXPECT_EQ(sleeps_.size(), 1u);  // gave up at the first look after the flag was set

  during_sleep_ = nullptr;
  cancel = false;
  now_ = kStart + 1h;
  EXPECT_EQ(turn(pacer, &cancel), kStart + 1h);  // the cancelled caller's start, not one gap on
}

// Starts reserved by many threads at once are all one gap apart: none shared, none skipped.
TEST_F(PacerTest, ThreadsReserveDistinctStartsOneGapApart) {
  RequestPacer pacer(30ms, fake_time());  // the clock stands still: no thread sleeps here
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  std::vector<std::vector<Clock::time_point>> starts(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&pacer, &mine = starts[t]] {
        for (int i = 0; i < kEach; ++i) mine.push_back(pacer.reserve_start());
      });
    }
  }
  std::vector<Clock::time_point> all;
  for (const auto& mine : starts) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), size_t{kThreads * kEach});
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], kStart + i * 30ms);
}

// On the real clock: a caller held for an hour returns once another thread cancels it.
TEST(RequestPacer, ARealWaitEndsWhenCancelled) {
  RequestPacer pacer(0ms);
  pacer.hold_until(Clock::now() + 1h);
  std::atomic<bool> cancel = false;
  std::atomic<bool> result = true;
  std::jthread waiter([&] { result = pacer.wait_turn(&cancel); });
  cancel = true;
  waiter.join();
  EXPECT_FALSE(result);
}

}  // namespace
}  // namespace tolvaren
