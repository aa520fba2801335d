/*
 * Queues blocks and timers on one run loop per thread and runs them when the loop is driven.
 * performBlock and addTimer append under the loop's mutex. runUntilDate takes the blocks and a
 * copy of the timer list under that mutex, then runs them unlocked, so callbacks may queue more
 * work for the next pass. Each due timer fires once per pass by the simulated clock and reports
 * whether it is still valid; invalid ones are dropped from the list. Every scheduled timer is also
 * tracked process-wide so that the valid ones can be counted.
 */
#include "Foundation/RunLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "foundation_control.h"
#include "live_objects.h"
#include "simulated_clock.h"

namespace ns {

namespace {

// Every timer scheduled in the process, for the steering surface's count.
standin::LiveObjects<Timer>& Scheduled() {
  static auto* scheduled = new standin::LiveObjects<Timer>();  // lives as long as the process
  return *scheduled;
}

}  // namespace

namespace control {

size_t LiveScheduledTimers() {
  return Scheduled().Count([](const Timer& timer) { return timer.isValid(); });
}

}  // namespace control

RunLoop& RunLoop::main() {
  static RunLoop* main_loop = new RunLoop();  // lives as long as the process
  return *main_loop;
}

RunLoop& RunLoop::current() {
  if (isMainThread()) return main();
  // Each other thread gets its own loop, destroyed with that thread.
  thread_local RunLoop loop;
  return loop;
}

// On Linux the main thread's thread id equals the process id.
bool RunLoop::isMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

void RunLoop::runOnce() { runUntilDate(control::Now()); }

void RunLoop::performBlock(std::function<void()> block) {
  std::lock_guard<std::mutex> lock(mutex_);
  blocks_.push_back(std::move(block));
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  Scheduled().Add(timer);
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.push_back(timer);
}

void RunLoop::runUntilDate(Clock::time_point limit) {
  std::vector<std::function<void()>> blocks;
  std::vector<std::shared_ptr<Timer>> timers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping empties the queue, so blocks added while these run wait for the next call.
    blocks.swap(blocks_);
    // The list is copied rather than swapped, so timers added during callbacks stay listed.
    timers = timers_;
  }
  for (auto& block : blocks) block();

  std::vector<std::shared_ptr<Timer>> finished;
  for (const auto& timer : timers) {
    if (!timer->fireIfDue(limit)) finished.push_back(timer);
  }
  if (finished.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(timers_, [&](const std::shared_ptr<Timer>& t) {
    return std::find(finished.begin(), finished.end(), t) != finished.end();
  });
}

// Zero, negative or NaN intervals become 0.0001 seconds.
Timer::Timer(double interval_seconds, bool repeats, Block block)
    : interval_(interval_seconds > 0 ? interval_seconds : 0.0001),
      repeats_(repeats),
      block_(std::move(block)),
      fire_date_(control::Now() + std::chrono::duration_cast<RunLoop::Clock::duration>(interval_)) {}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval_seconds, bool repeats, Block block) {
  auto timer = std::make_shared<Timer>(interval_seconds, repeats, std::move(block));
  RunLoop::current().addTimer(timer);
  return timer;
}

void Timer::invalidate() {
  Block dropped;
  // dropped is declared before the lock, so the old block and what it captured are destroyed after
  // the mutex is released.
  std::lock_guard<std::mutex> lock(mutex_);
  valid_ = false;
  dropped.swap(block_);  // what the block holds goes with the timer
}

bool Timer::isValid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return valid_;
}

bool Timer::fireIfDue(RunLoop::Clock::time_point limit) {
  Block block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_) return false;
    if (fire_date_ > limit) return true;
    const auto step = std::chrono::duration_cast<RunLoop::Clock::duration>(interval_);
    // Missed firings are skipped. With a 1 s interval, a date of 10 s and a limit of 13.5 s, the
    // date moves to 14 s and the block runs once.
    if (repeats_) {
      while (fire_date_ <= limit) fire_date_ += step;
    } else {
      valid_ = false;
    }
    block = block_;
  }
  // The block is run outside the mutex so that it can call invalidate, and the isValid result then
  // lets that call remove a repeating timer.
  if (block) block(*this);
  return isValid();
}

}  // namespace ns
