#ifndef STAND_IN_FRAME_THREAD_H_
#define STAND_IN_FRAME_THREAD_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "simulated_clock.h"

namespace standin {

// A thread of a simulated engine's own that runs a tick at a steady period
// while it is switched on: a camera's capture thread, a render thread. The
// first tick comes at once; a tick that runs long is not made up for.
// SetRunning is called by one thread at a time (the engine serialises it),
// never from the tick.
class FrameThread {
 public:
  FrameThread(std::chrono::milliseconds period, std::function<void()> tick);
  ~FrameThread();
  FrameThread(const FrameThread&) = delete;
  FrameThread& operator=(const FrameThread&) = delete;

  // Starts the thread, or stops it and waits for a tick in progress.
  void SetRunning(bool running);

 private:
  void Loop();

  const std::chrono::milliseconds period_;
  const std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  ns::control::ClockWaiter waiter_{mutex_, wake_};
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;     // touched only by SetRunning's caller
};

}  // namespace standin

#endif
