#ifndef ZELT_SDK_CALLBACK_QUEUE_H_
#define ZELT_SDK_CALLBACK_QUEUE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "simulated_clock.h"

namespace zelt {

// One thread of the SDK running tasks when they are due, in due order, and
// in posting order among tasks due at once. Any thread may post.
class CallbackQueue {
 public:
  using Clock = ns::control::SimulatedClock;
  using Task = std::function<void()>;

  CallbackQueue();
  ~CallbackQueue();
  CallbackQueue(const CallbackQueue&) = delete;
  CallbackQueue& operator=(const CallbackQueue&) = delete;

  // Periodic tasks post themselves again; Flush does not wait for them.
  void Post(std::chrono::milliseconds delay, Task task, bool periodic = false);
  // Waits until every one-time task posted so far has run. Never from the
  // queue's own thread.
  void Flush();
  // Waits until every task due by now on the clock has run, and what those
  // posted for now. Never from the queue's own thread.
  void FlushDue();
  // Drops what is queued and ends the thread after the task under way.
  void Stop();
  bool IsCurrent() const { return std::this_thread::get_id() == thread_id_; }

 private:
  struct Entry {
    Task task;
    bool periodic;
  };
  using Key = std::pair<Clock::time_point, uint64_t>;

  void Run();
  // Waits for a task queued due now, or behind every one-time task.
  void WaitForBarrier(bool behind_every_task);

  std::mutex mutex_;
  std::condition_variable wake_;
  ns::control::ClockWaiter waiter_{mutex_, wake_};
  std::map<Key, Entry> tasks_;  // guarded by mutex_
  uint64_t next_sequence_ = 0;  // guarded by mutex_
  bool stopping_ = false;       // guarded by mutex_
  std::thread thread_;
  std::thread::id thread_id_;
};

}  // namespace zelt

#endif
