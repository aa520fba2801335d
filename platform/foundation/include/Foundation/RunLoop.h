#ifndef FOUNDATION_RUN_LOOP_H_
#define FOUNDATION_RUN_LOOP_H_

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ns {

class Timer;

// A thread's run loop: timers and blocks that run only while the thread
// runs its loop. Each thread has its own; the main thread's (the process's
// first thread) may be reached from any thread.
class RunLoop {
 public:
  using Clock = std::chrono::steady_clock;

  static RunLoop& current();
  static RunLoop& main();
  static bool isMainThread();

  // Runs, on the calling thread, what is due up to the limit date: blocks
  // queued before the pass started, then every timer whose fire date has
  // come, each once. Never waits.
  void runUntilDate(Clock::time_point limit);
  // The same with a limit date of now.
  void runOnce();

  // Queues a block for the loop's next pass. Callable from any thread.
  void performBlock(std::function<void()> block);

  void addTimer(const std::shared_ptr<Timer>& timer);

  RunLoop() = default;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> blocks_;     // guarded by mutex_
  std::vector<std::shared_ptr<Timer>> timers_;    // guarded by mutex_
};

// A timer on the run loop it was scheduled on. A repeating timer that falls
// behind fires once and moves on to its next fire date after now.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  // Schedules on the calling thread's run loop.
  static std::shared_ptr<Timer> scheduledTimer(double interval_seconds, bool repeats, Block block);

  // Stops the timer; it never fires again. Callable from any thread.
  void invalidate();
  bool isValid() const;
  double timeInterval() const { return interval_.count(); }

  Timer(double interval_seconds, bool repeats, Block block);

 private:
  friend class RunLoop;
  // Fires when due; answers whether the timer is still scheduled.
  bool fireIfDue(RunLoop::Clock::time_point limit);

  std::chrono::duration<double> interval_;
  bool repeats_;
  mutable std::mutex mutex_;
  Block block_;                                  // guarded by mutex_
  RunLoop::Clock::time_point fire_date_;         // guarded by mutex_
  bool valid_ = true;                            // guarded by mutex_
};

}  // namespace ns

#endif
