#ifndef SIMULATED_CLOCK_H_
#define SIMULATED_CLOCK_H_

// The one clock by which the stand-ins' timers and delayed work and the page
// host's main loop run: the machine's steady clock, moved forward by
// AdvanceClock. Nothing moves it but a test or a fuzzer that wants seconds
// of a session to pass in moments; until then it is the steady clock.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ns::control {

using SimulatedClock = std::chrono::steady_clock;

SimulatedClock::time_point Now();

// Moves the clock forward; every wait for a time of the clock wakes to look
// again. Never from a thread that holds a waiter's mutex.
void AdvanceClock(SimulatedClock::duration by);

// A thread's waits on its own mutex and condition variable for times of the
// clock. The pair is known to AdvanceClock while the waiter lives.
class ClockWaiter {
 public:
  ClockWaiter(std::mutex& mutex, std::condition_variable& wake);
  ~ClockWaiter();
  ClockWaiter(const ClockWaiter&) = delete;
  ClockWaiter& operator=(const ClockWaiter&) = delete;

  // The lock holds the mutex. Returns when the clock reads due, or earlier
  // when woken (spuriously too).
  void WaitUntil(std::unique_lock<std::mutex>& lock, SimulatedClock::time_point due);

  // Waits until stop holds (answers true) or the clock reads due (answers
  // what stop answers then).
  template <typename Stop>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, SimulatedClock::time_point due, Stop stop) {
    while (!stop()) {
      if (Now() >= due) return stop();
      WaitUntil(lock, due);
    }
    return true;
  }

 private:
  friend void AdvanceClock(SimulatedClock::duration by);
  std::mutex& mutex_;
  std::condition_variable& wake_;
};

}  // namespace ns::control

#endif
