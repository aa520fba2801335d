/*
 * Calls a tick function on its own thread, once per period, until Stop. The constructor starts the
 * thread, and the first tick comes one period later. Stop sets the flag under the mutex, wakes the
 * thread and joins it; the destructor calls Stop, and a second call finds nothing to join.
 */
#include "FramePump.h"

#include <algorithm>
#include <utility>

namespace zelt {

FramePump::FramePump(std::chrono::milliseconds period, std::function<void()> tick)
    : period_(period), tick_(std::move(tick)) {
  thread_ = std::thread([this] { Run(); });
}

FramePump::~FramePump() { Stop(); }

void FramePump::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void FramePump::Run() {
  // Each deadline is absolute, so waits do not drift by the time the ticks take.
  auto next = std::chrono::steady_clock::now() + period_;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // Returns true only when stopping was set, which exits without another tick; a timeout falls
    // through to the tick.
    if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
    // Unlocked during the tick so Stop can set the flag meanwhile; its join then waits for that
    // tick to end.
    lock.unlock();
    tick_();
    // For example, with a deadline of 100 ms, a period of 33 ms and a tick ending at 150 ms, the
    // next deadline is max(133, 150) = 150, so the next tick runs at once, and the one after at
    // 183.
    lock.lock();
    // A tick that ran long is not made up for.
    next = std::max(next + period_, std::chrono::steady_clock::now());
  }
}

}  // namespace zelt
