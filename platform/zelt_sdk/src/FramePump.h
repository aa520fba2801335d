#ifndef ZELT_SDK_FRAME_PUMP_H_
#define ZELT_SDK_FRAME_PUMP_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zelt {

// The SDK's video thread: calls the tick at a steady rate until stopped.
class FramePump {
 public:
  FramePump(std::chrono::milliseconds period, std::function<void()> tick);
  ~FramePump();
  FramePump(const FramePump&) = delete;
  FramePump& operator=(const FramePump&) = delete;

  // Returns after the tick under way; never from the tick itself.
  void Stop();

 private:
  void Run();

  const std::chrono::milliseconds period_;
  const std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace zelt

#endif
