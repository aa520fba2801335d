#ifndef TESTS_AGORA_RECORDING_RENDERER_H_
#define TESTS_AGORA_RECORDING_RENDERER_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AgoraRtcKit/AgoraVideoSinkProtocol.h"

// A renderer that notes the frames the kit gives it and its life-cycle
// messages. Frames arrive on the kit's threads; any thread may read.
class RecordingRenderer : public AgoraVideoSinkProtocol {
 public:
  struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    int64_t rotation = 0;
    uint8_t first_y = 0;  // the top-left luma
    uint8_t first_u = 0;  // the top-left chroma, from the packed layout
    std::thread::id thread;
  };

  size_t FrameCount() const;
  Frame LastFrame() const;
  // Waits for count frames in all; false after the time-out.
  bool WaitForFrames(size_t count);
  std::vector<std::string> LifeCycle() const;

  bool shouldInitialize() override;
  void shouldStart() override;
  void shouldStop() override;
  void shouldDispose() override;
  AgoraVideoBufferType bufferType() override { return AgoraVideoBufferType::kRawData; }
  AgoraVideoPixelFormat pixelFormat() override { return AgoraVideoPixelFormat::kI420; }
  void renderRawData(const void* rawData, CGSize size, int64_t rotation) override;

 private:
  void Note(const char* message);

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  size_t frames_ = 0;                  // guarded by mutex_
  Frame last_;                         // guarded by mutex_
  std::vector<std::string> messages_;  // guarded by mutex_
};

#endif
