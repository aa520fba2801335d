/*
 * Runs tick_ on a thread of its own every period_ while switched on. SetRunning starts that
 * thread, or sets stopping_, wakes the waiter and joins; the destructor stops it the same way.
 * Loop waits on the simulated clock until each due time.
 */
#include "StandIn/FrameThread.h"

#include <algorithm>
#include <utility>

namespace standin {

FrameThread::FrameThread(std::chrono::milliseconds period, std::function<void()> tick)
    : period_(period), tick_(std::move(tick)) {}

FrameThread::~FrameThread() { SetRunning(false); }

void FrameThread::SetRunning(bool running) {
  if (running == thread_.joinable()) return;
  if (running) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = false;
    }
    thread_ = std::thread([this] { Loop(); });
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void FrameThread::Loop() {
  auto next = ns::control::Now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (waiter_.WaitUntil(lock, next, [this] { return stopping_; })) return;
    }
    tick_();
    // Taking the later of the next slot and now drops the slots a long tick overran instead of
    // firing them back to back.
    next = std::max(next + period_, ns::control::Now());
  }
}

}  // namespace standin
