#include "simulated_clock.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ns::control {

namespace {

std::atomic<SimulatedClock::rep> g_offset{0};

struct Waiters {
  std::mutex mutex;
  std::vector<ClockWaiter*> all;  // guarded by mutex
};

Waiters& AllWaiters() {
  static Waiters* waiters = new Waiters();  // lives as long as the process
  return *waiters;
}

SimulatedClock::duration Offset() { return SimulatedClock::duration(g_offset.load(std::memory_order_acquire)); }

}  // namespace

SimulatedClock::time_point Now() { return SimulatedClock::now() + Offset(); }

void AdvanceClock(SimulatedClock::duration by) {
  if (by <= SimulatedClock::duration::zero()) return;
  Waiters& waiters = AllWaiters();
  std::lock_guard<std::mutex> registry(waiters.mutex);
  g_offset.fetch_add(by.count(), std::memory_order_acq_rel);
  for (ClockWaiter* waiter : waiters.all) {
    // A waiter holding its mutex has either read the new offset already or
    // is yet to wait; once it waits, the mutex is free and the wake finds it.
    { std::lock_guard<std::mutex> sync(waiter->mutex_); }
    waiter->wake_.notify_all();
  }
}

ClockWaiter::ClockWaiter(std::mutex& mutex, std::condition_variable& wake) : mutex_(mutex), wake_(wake) {
  Waiters& waiters = AllWaiters();
  std::lock_guard<std::mutex> registry(waiters.mutex);
  waiters.all.push_back(this);
}

ClockWaiter::~ClockWaiter() {
  Waiters& waiters = AllWaiters();
  std::lock_guard<std::mutex> registry(waiters.mutex);
  std::erase(waiters.all, this);
}

void ClockWaiter::WaitUntil(std::unique_lock<std::mutex>& lock, SimulatedClock::time_point due) {
  wake_.wait_until(lock, due - Offset());
}

}  // namespace ns::control
