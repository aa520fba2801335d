#ifndef HOST_MAIN_LOOP_H_
#define HOST_MAIN_LOOP_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "ppapi/c/pp_completion_callback.h"
#include "simulated_clock.h"

namespace host {

// The browser's main thread for the plug-in: delayed tasks, run in due
// order (first posted first among equals) on the thread that runs the
// loop, by the stand-ins' clock. Posting is safe from any thread.
class MainLoop {
 public:
  using Clock = ns::control::SimulatedClock;

  MainLoop();

  // A plug-in completion callback: if the loop is torn down first, it
  // still runs, with PP_ERROR_ABORTED, so the plug-in can free its data.
  void PostCallback(int32_t delay_ms, PP_CompletionCallback callback, int32_t result);
  // A task of the browser's own; dropped if never due.
  void PostTask(int32_t delay_ms, std::function<void()> task);

  // Runs due tasks until the limit; waits between them.
  void RunUntilTime(Clock::time_point limit);
  // Runs until the predicate holds (checked after every task and at least
  // every 5 ms) or the time-out passes; answers the predicate's last value.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs every callback still queued with PP_ERROR_ABORTED, and drops the
  // rest.
  void AbortPending();

  bool IsMainThread() const { return std::this_thread::get_id() == main_thread_; }
  size_t PendingCount() const;

 private:
  struct Task {
    PP_CompletionCallback callback;
    int32_t result;
    std::function<void()> task;
  };
  using Key = std::tuple<Clock::time_point, uint64_t>;

  void Post(int32_t delay_ms, Task task);
  // Pops one task due by limit, or none.
  bool TakeDue(Clock::time_point limit, Task* task, Clock::time_point* next_due);

  std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  ns::control::ClockWaiter waiter_{mutex_, wake_};
  uint64_t sequence_ = 0;           // guarded by mutex_
  std::map<Key, Task> tasks_;       // guarded by mutex_
};

}  // namespace host

#endif
