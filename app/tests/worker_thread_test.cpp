#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/shared_state.h"
#include "app/tests/fake_view.h"

namespace tolvaren {
namespace {

using testing::FakeView;
using namespace std::chrono_literals;

// Long enough for a blocked thread to show that it is blocked; a bound, not a speed target.
constexpr auto kGrace = 100ms;
constexpr auto kPatience = 10s;

class WorkerThreadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(view_.wait_for_finished_workers(view_.started_workers()));
    g_worker.store(nullptr);
  }
  // Runs enter_lock on another thread; the future is ready once it returned.
  std::future<void> enter_elsewhere(const LockHandle& lock) {
    return std::async(std::launch::async, [this, lock] { view_.enter_lock(lock); });
  }
  FakeView view_;
};

// A thread that takes the lock and stays alive until finish(): a thread that ended could hand
// its id to the next new thread, which would then pass the lock as its re-entrant holder.
class HoldingThread {
 public:
  HoldingThread(FakeView& view, const LockHandle& lock)
      : thread_([&view, lock, this] {
          view.enter_lock(lock);
          entered_.set_value();
          finish_.get_future().wait();
        }) {}
  ~HoldingThread() {
    finish();
    thread_.join();
  }
  std::future<void> entered() { return entered_.get_future(); }
  void finish() {
    if (!finished_) finish_.set_value();
    finished_ = true;
  }

 private:
  std::promise<void> entered_;
  std::promise<void> finish_;
  bool finished_ = false;
  std::thread thread_;  // last: starts once the promises exist
};

TEST_F(WorkerThreadTest, LockIsReentrantForItsHolderAndExcludesOthers) {
  const LockHandle lock = view_.create_lock();
  view_.enter_lock(lock);
  view_.enter_lock(lock);  // the holder passes again
  HoldingThread other(view_, lock);
  auto other_entered = other.entered();
  view_.leave_lock(lock);
  EXPECT_EQ(other_entered.wait_for(kGrace), std::future_status::timeout);  // still held once
  view_.leave_lock(lock);
  ASSERT_EQ(other_entered.wait_for(kPatience), std::future_status::ready);
  // The other thread holds it now; a leave from here is not the holder's and changes nothing.
  view_.leave_lock(lock);
  auto third = enter_elsewhere(lock);
  EXPECT_EQ(third.wait_for(kGrace), std::future_status::timeout);
  view_.delete_lock(lock);
  EXPECT_EQ(third.wait_for(kPatience), std::future_status::ready);
}

TEST_F(WorkerThreadTest, MissingOrDeletedLockDoesNothing) {
  view_.enter_lock(nullptr);
  view_.leave_lock(nullptr);
  view_.delete_lock(nullptr);

  const LockHandle lock = view_.create_lock();
  auto holder = enter_elsewhere(lock);
  ASSERT_EQ(holder.wait_for(kPatience), std::future_status::ready);
  view_.delete_lock(lock);
  view_.delete_lock(lock);
  // Held by a thread that never left it, yet a deleted lock lets everyone through.
  view_.enter_lock(lock);
  view_.enter_lock(lock);
  view_.leave_lock(lock);
  auto after = enter_elsewhere(lock);
  EXPECT_EQ(after.wait_for(kPatience), std::future_status::ready);
}

TEST_F(WorkerThreadTest, DeletingWakesEveryWaiter) {
  const LockHandle lock = view_.create_lock();
  view_.enter_lock(lock);
  auto first = enter_elsewhere(lock);
  auto second = enter_elsewhere(lock);
  EXPECT_EQ(first.wait_for(kGrace), std::future_status::timeout);
  view_.delete_lock(lock);
  EXPECT_EQ(first.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(second.wait_for(kPatience), std::future_status::ready);
  view_.leave_lock(lock);  // the former holder's leave is a no-op now
}

TEST_F(WorkerThreadTest, WorkerRunsWithItsOwnStopFlag) {
  EXPECT_EQ(current_stop_flag(), nullptr);
  EXPECT_FALSE(current_worker_stopped());

  std::promise<const std::atomic<bool>*> flag_seen;
  std::promise<void> stop_done;
  std::atomic<bool> saw_stop{false};
  ASSERT_TRUE(view_.start_worker([&] {
    flag_seen.set_value(current_stop_flag());
    stop_done.get_future().wait();
    saw_stop = current_worker_stopped();
  }));
  const WorkerHandle worker = g_worker.load();
  ASSERT_TRUE(worker);
  EXPECT_EQ(flag_seen.get_future().get(), &worker->stopped);

  view_.end_worker(worker);
  view_.end_worker(nullptr);
  stop_done.set_value();
  ASSERT_TRUE(view_.wait_for_finished_workers(1));
  EXPECT_TRUE(saw_stop);

  ASSERT_TRUE(view_.start_worker([] {}));
  EXPECT_NE(g_worker.load(), worker);  // each start replaces the handle
}

TEST_F(WorkerThreadTest, StoppedWorkerGivesUpWaitingForTheLock) {
  const LockHandle lock = view_.create_lock();
  view_.enter_lock(lock);
  ASSERT_TRUE(view_.start_worker([&] {
    view_.enter_lock(lock);
    view_.leave_lock(lock);  // not the holder: must not free the test's hold
  }));
  view_.end_worker(g_worker.load());
  ASSERT_TRUE(view_.wait_for_finished_workers(1));
  auto other = enter_elsewhere(lock);
  EXPECT_EQ(other.wait_for(kGrace), std::future_status::timeout);
  view_.leave_lock(lock);
  EXPECT_EQ(other.wait_for(kPatience), std::future_status::ready);
}

}  // namespace
}  // namespace tolvaren
