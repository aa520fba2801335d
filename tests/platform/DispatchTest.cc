// The dispatch stand-in: queues and timer sources.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/RunLoop.h"
#include "dispatch/dispatch.h"
#include "dispatch_control.h"

namespace {

using namespace std::chrono_literals;

// Waits, without a fixed sleep, until done holds or the time-out passes.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
  // The deadline is fixed once, before the first check, so a slow done() uses up the same time-out
  // rather than extending it; polling is every millisecond.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Answers once a block queued on the queue after delay has run, so firings
// due before it have run too.
void PassTimeOn(const std::shared_ptr<dispatch::Queue>& queue, std::chrono::milliseconds delay) {
  std::atomic<bool> passed{false};
  auto probe = dispatch::TimerSource::create(queue, true);
  // The probe is armed delay from now on the same queue, so on this serial queue it fires only
  // after every block queued ahead of it.
  probe->setTimer(delay, 0ns, 0ns);
  probe->setEventHandler([&] { passed = true; });
  probe->resume();
  ASSERT_TRUE(WaitFor([&] { return passed.load(); }));
  // Cancelling stops the probe from firing again and from counting as a live timer source in later
  // checks.
  probe->cancel();
}

TEST(DispatchTest, SerialQueueRunsInOrderOnOneThreadAndFinishesBeforeItGoes) {
  std::vector<int> order;
  std::thread::id first;
  bool one_thread = true;
  {
    auto queue = dispatch::queue_create("com.brindle.test");
    for (int i = 0; i < 100; ++i) {
      queue->async([&, i] {
        // Block 0 writes first and the others only read it; the queue runs one block at a time, so
        // no lock guards first, one_thread or order.
        if (i == 0) first = std::this_thread::get_id();
        one_thread = one_thread && std::this_thread::get_id() == first;
        order.push_back(i);
      });
    }
  }
  // All 100 blocks must have run by the time the queue's last reference went.
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(one_thread);
  // The blocks ran on a worker thread, not on the test's own thread.
  EXPECT_NE(first, std::this_thread::get_id());
}

// What sync waits for runs after the blocks queued before it, one of them
// still running when sync is called; the caller is counted while it waits.
TEST(DispatchTest, SyncReturnsOnceItsBlockRanAfterWhatWasQueuedBefore) {
  auto queue = dispatch::queue_create("com.brindle.test");
  std::vector<int> order;
  queue->async([&] {
    // The first block holds the queue until the sync caller is counted as waiting, so sync is
    // called while a block is still running and block 2 is still queued.
    EXPECT_TRUE(WaitFor([&] { return dispatch::control::SyncWaiters() == 1; }));
    order.push_back(1);
  });
  queue->async([&] { order.push_back(2); });
  // The sync block goes behind 1 and 2, so order ends 1, 2, 3.
  dispatch::sync(queue, [&] { order.push_back(3); });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The waiter count is back to 0 once sync has returned.
  EXPECT_EQ(dispatch::control::SyncWaiters(), 0u);
}

TEST(DispatchTest, MainQueueRunsOnlyWhenTheMainRunLoopTurns) {
  std::atomic<bool> ran{false};
  // The queuing thread is joined first, so the block is already waiting on the main queue when ran
  // is checked.
  std::thread([&] { dispatch::get_main_queue()->async([&] { ran = true; }); }).join();
  EXPECT_FALSE(ran);
  // One turn of the main run loop, on this thread, drains what the main queue holds.
  ns::RunLoop::main().runOnce();
  EXPECT_TRUE(ran);
}

TEST(DispatchTest, GlobalQueueRunsConcurrently) {
  std::mutex mutex;
  std::condition_variable both;
  int arrived = 0;
  std::atomic<int> done{0};
  // Each block waits up to 5 s for the other to arrive; if the queue ran them one after the other,
  // the first would sit out its whole wait alone.
  for (int i = 0; i < 2; ++i) {
    dispatch::get_global_queue()->async([&] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        both.notify_all();
        // Only two blocks running at once get past this.
        both.wait_for(lock, 5s, [&] { return arrived == 2; });
      }
      // The last touch of the test's locals: once both are done it may return.
      ++done;
    });
  }
  EXPECT_TRUE(WaitFor([&] { return done == 2; }));
  // arrived is read without the lock because both blocks have finished with it by now.
  EXPECT_EQ(arrived, 2);
}

TEST(DispatchTest, TimerFiresRepeatedlyOnItsQueueUntilCancelled) {
  auto queue = dispatch::queue_create("com.brindle.timer");
  std::atomic<int> firings{0};
  std::atomic<bool> on_queue_thread{true};
  std::thread::id queue_thread;
  // Queued before the timer exists, so this block runs before any firing and queue_thread is set
  // before the handler reads it.
  queue->async([&] { queue_thread = std::this_thread::get_id(); });
  auto timer = dispatch::TimerSource::create(queue, true);
  timer->setTimer(0ns, 5ms, 0ns);
  timer->setEventHandler([&] {
    if (std::this_thread::get_id() != queue_thread) on_queue_thread = false;
    ++firings;
  });
  EXPECT_EQ(firings, 0) << "a timer starts suspended";
  timer->resume();
  // At least five firings show the timer repeats, not just fires once.
  EXPECT_TRUE(WaitFor([&] { return firings >= 5; }));
  timer->cancel();
  // Once a firing queued before the cancel has drained, nothing more comes.
  PassTimeOn(queue, 0ms);
  // after is read only once the queue has drained; the next 30 ms spans six more 5 ms intervals,
  // none of which may add a firing.
  const int after = firings;
  PassTimeOn(queue, 30ms);
  EXPECT_EQ(firings, after);
  EXPECT_TRUE(on_queue_thread);
  EXPECT_TRUE(timer->isCancelled());
}

TEST(DispatchTest, TimerSourcesCountWhileTheyMayFire) {
  auto queue = dispatch::queue_create("com.brindle.timer");
  const size_t before = dispatch::control::LiveTimerSources();
  auto cancelled = dispatch::TimerSource::create(queue, true);
  auto dropped = dispatch::TimerSource::create(queue, true);
  // Both first fire 1 s out, well after the checks, so only the live count is looked at.
  for (const auto& timer : {cancelled, dropped}) timer->setTimer(1s, 1s, 0ns);
  EXPECT_EQ(dispatch::control::LiveTimerSources(), before) << "a timer starts suspended";
  cancelled->resume();
  dropped->resume();
  EXPECT_EQ(dispatch::control::LiveTimerSources(), before + 2);
  cancelled->cancel();
  EXPECT_EQ(dispatch::control::LiveTimerSources(), before + 1);
  // Dropping the last reference to a running timer lowers the count just as cancel does.
  dropped.reset();
  EXPECT_EQ(dispatch::control::LiveTimerSources(), before) << "a freed timer never fires";
}

TEST(DispatchTest, CancelFromTheHandlerStopsIt) {
  auto queue = dispatch::queue_create("com.brindle.timer");
  std::atomic<int> firings{0};
  auto timer = dispatch::TimerSource::create(queue, true);
  timer->setTimer(0ns, 1ms, 0ns);
  // The handler holds only a weak reference, since a strong one stored in the timer's own handler
  // would keep the timer alive through itself.
  std::weak_ptr<dispatch::TimerSource> weak = timer;
  timer->setEventHandler([&firings, weak] {
    ++firings;
    if (auto self = weak.lock()) self->cancel();
  });
  timer->resume();
  EXPECT_TRUE(WaitFor([&] { return firings >= 1; }));
  // About twenty 1 ms intervals pass; a second firing would show the cancel from inside the
  // handler did not stop it.
  PassTimeOn(queue, 20ms);
  EXPECT_EQ(firings, 1);
}

TEST(DispatchTest, OnceRunsOnce) {
  dispatch::once_t flag;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  // Eight threads race on one flag; the block runs once among all of them.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { dispatch::once(flag, [&] { ++runs; }); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runs, 1);
}

TEST(DispatchTest, AQueueMayBeDroppedByItsOwnBlock) {
  std::atomic<bool> after{false};
  {
    auto queue = dispatch::queue_create("com.brindle.self");
    // A heap-held reference that becomes the only one once the scope ends, so the queue's last
    // reference is dropped from inside its own block.
    auto* held = new std::shared_ptr<dispatch::Queue>(queue);
    queue->async([held, &after] {
      delete held;  // the last reference goes inside the queue's own block
      after = true;
    });
  }
  // after being set shows the block went on running after its queue's last reference was deleted.
  EXPECT_TRUE(WaitFor([&] { return after.load(); }));
}

}  // namespace
