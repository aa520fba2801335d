#ifndef AGORA_STANDIN_FRAME_THREAD_H_
#define AGORA_STANDIN_FRAME_THREAD_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace agora_standin {

// A thread of the engine's own that runs a tick at a steady period while
// it is switched on: the camera's capture thread, the render thread.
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
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;     // touched only by SetRunning's caller
};

}  // namespace agora_standin

#endif
