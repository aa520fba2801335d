#include <condition_variable>
#include <map>
#include <thread>

#include "dispatch/dispatch.h"
#include "dispatch_control.h"
#include "live_objects.h"
#include "simulated_clock.h"

namespace dispatch {

namespace {

using Clock = ns::control::SimulatedClock;
using ns::control::Now;

class Timer;

// One thread for every timer of the process: hands each due firing to the
// timer's queue.
class TimerThread {
 public:
  static TimerThread& Get() {
    static TimerThread* thread = new TimerThread();  // lives as long as the process
    return *thread;
  }

  // The generation names the timer's settings the firing belongs to; a
  // firing from older settings is dropped.
  void Schedule(Clock::time_point due, std::weak_ptr<Timer> timer, uint64_t generation) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      due_.emplace(due, Entry{std::move(timer), generation});
    }
    wake_.notify_one();
  }

 private:
  TimerThread() : waiter_(mutex_, wake_), thread_([this] { Run(); }) { thread_.detach(); }
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  struct Entry {
    std::weak_ptr<Timer> timer;
    uint64_t generation;
  };
  std::multimap<Clock::time_point, Entry> due_;  // guarded by mutex_
  ns::control::ClockWaiter waiter_;
  std::thread thread_;
};

class Timer : public TimerSource, public std::enable_shared_from_this<Timer> {
 public:
  explicit Timer(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}

  void setTimer(std::chrono::nanoseconds start_delay, std::chrono::nanoseconds interval,
                std::chrono::nanoseconds) override {
    // Every timer here keeps its schedule, strict or not: nothing coalesces
    // firings, so the leeway has nothing to allow.
    std::lock_guard<std::mutex> lock(mutex_);
    start_delay_ = start_delay;
    interval_ = interval;
    ++generation_;  // firings scheduled under the old settings are dropped
    if (resumed_ && !cancelled_) ScheduleLocked(Now() + start_delay_);
  }

  void setEventHandler(Block handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }

  void resume() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resumed_ || cancelled_) return;
    resumed_ = true;
    ScheduleLocked(Now() + start_delay_);
  }

  void cancel() override {
    Block dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    dropped.swap(handler_);  // what the handler holds goes with the timer
  }

  bool isCancelled() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }

  bool MayFire() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resumed_ && !cancelled_;
  }

  // On the timer thread: queues a firing unless one is waiting already,
  // then schedules the next.
  void Fire(Clock::time_point due, uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_ || generation != generation_) return;
    if (!firing_queued_) {
      firing_queued_ = true;
      queue_->async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->RunHandler();
      });
    }
    if (interval_.count() <= 0) return;
    // The next firing keeps the schedule; missed ones are not made up.
    Clock::time_point next = due + interval_;
    const Clock::time_point now = Now();
    while (next <= now) next += interval_;
    ScheduleLocked(next);
  }

 private:
  void RunHandler() {
    Block handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      firing_queued_ = false;
      if (cancelled_) return;
      handler = handler_;
    }
    if (handler) handler();
  }

  void ScheduleLocked(Clock::time_point due) { TimerThread::Get().Schedule(due, weak_from_this(), generation_); }

  const std::shared_ptr<Queue> queue_;
  mutable std::mutex mutex_;
  Block handler_;                                        // guarded by mutex_
  std::chrono::nanoseconds start_delay_{0};              // guarded by mutex_
  std::chrono::nanoseconds interval_{0};                 // guarded by mutex_
  uint64_t generation_ = 0;                              // guarded by mutex_
  bool resumed_ = false;                                 // guarded by mutex_
  bool cancelled_ = false;                               // guarded by mutex_
  bool firing_queued_ = false;                           // guarded by mutex_
};

// Every timer source made in the process, for the steering surface's count.
standin::LiveObjects<Timer>& Made() {
  static auto* made = new standin::LiveObjects<Timer>();  // lives as long as the process
  return *made;
}

void TimerThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const Clock::time_point due = due_.begin()->first;
    if (Now() < due) {
      waiter_.WaitUntil(lock, due);
      continue;
    }
    Entry entry = std::move(due_.begin()->second);
    due_.erase(due_.begin());
    lock.unlock();
    if (auto timer = entry.timer.lock()) timer->Fire(due, entry.generation);
    lock.lock();
  }
}

}  // namespace

std::shared_ptr<TimerSource> TimerSource::create(std::shared_ptr<Queue> queue, bool) {
  auto timer = std::make_shared<Timer>(std::move(queue));
  Made().Add(timer);
  return timer;
}

namespace control {

size_t LiveTimerSources() {
  return Made().Count([](const Timer& timer) { return timer.MayFire(); });
}

}  // namespace control

}  // namespace dispatch
