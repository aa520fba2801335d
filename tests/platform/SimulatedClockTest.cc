// The stand-ins' clock: moving it forward runs, without waiting for real
// time, what falls due on each kind of delayed work that keeps time by it.
// A program of its own: once moved, the clock no longer matches the steady
// clock that other tests reason with.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/RunLoop.h"
#include "MainLoop.h"
#include "dispatch/dispatch.h"
#include "simulated_clock.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kLater = std::chrono::hours(1);

// Each kind of delayed work: schedules a task due kLater from now, and runs
// whatever its owner must run for due work to happen (the owner's own
// thread runs by itself); answers whether the task ran.
struct DelayedWork {
  const char* name;
  std::function<void(std::function<void()>)> schedule;
  std::function<void()> turn;
};

bool WaitFor(const std::function<bool()>& done, const std::function<void()>& turn) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    turn();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SimulatedClockTest, MovingTheClockForwardRunsWhatFallsDue) {
  std::shared_ptr<ns::Timer> run_loop_timer;
  std::shared_ptr<dispatch::TimerSource> dispatch_timer;
  host::MainLoop main_loop;
  const std::vector<DelayedWork> kinds = {
      {"run-loop timer",
       [&](std::function<void()> task) {
         run_loop_timer = ns::Timer::scheduledTimer(std::chrono::duration<double>(kLater).count(), false,
                                                    [task](ns::Timer&) { task(); });
       },
       [] { ns::RunLoop::main().runOnce(); }},
      {"dispatch timer source",
       [&](std::function<void()> task) {
         dispatch_timer = dispatch::TimerSource::create(dispatch::queue_create("com.brindle.clock"), true);
         dispatch_timer->setTimer(kLater, 0ns, 0ns);
         dispatch_timer->setEventHandler(task);
         dispatch_timer->resume();
       },
       [] {}},
      {"page host main loop",
       [&](std::function<void()> task) {
         main_loop.PostTask(static_cast<int32_t>(std::chrono::milliseconds(kLater).count()), task);
       },
       [&] { main_loop.RunUntilTime(ns::control::Now() + 1ms); }},
  };

  std::vector<std::unique_ptr<std::atomic<bool>>> ran;
  for (const DelayedWork& kind : kinds) {
    auto& flag = *ran.emplace_back(std::make_unique<std::atomic<bool>>(false));
    kind.schedule([&flag] { flag = true; });
    kind.turn();
    EXPECT_FALSE(flag) << kind.name << " ran before its time";
  }
  ns::control::AdvanceClock(kLater);
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_TRUE(WaitFor([&] { return ran[i]->load(); }, kinds[i].turn)) << kinds[i].name << " never ran";
  }
  dispatch_timer->cancel();
}

}  // namespace
