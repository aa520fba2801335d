#ifndef AGORARTCKIT_AGORA_RTC_DEFAULT_RENDERER_H_
#define AGORARTCKIT_AGORA_RTC_DEFAULT_RENDERER_H_

#include <atomic>
#include <cstdint>

#include "AgoraRtcKit/AgoraTypes.h"
#include "AgoraRtcKit/AgoraVideoSinkProtocol.h"

// The kit's own renderer: draws frames into a view. Without a view it takes
// the stream and shows nothing. Frames arrive on the kit's threads.
class AgoraRtcDefaultRenderer : public AgoraVideoSinkProtocol {
 public:
  AgoraRtcDefaultRenderer(const void* view, AgoraVideoRenderMode renderMode);

  const void* view() const { return view_; }
  AgoraVideoRenderMode renderMode() const { return render_mode_; }
  // Frames taken so far.
  uint64_t framesRendered() const { return frames_.load(std::memory_order_relaxed); }

  bool shouldInitialize() override { return true; }
  void shouldStart() override {}
  void shouldStop() override {}
  void shouldDispose() override {}
  AgoraVideoBufferType bufferType() override { return AgoraVideoBufferType::kRawData; }
  AgoraVideoPixelFormat pixelFormat() override { return AgoraVideoPixelFormat::kI420; }
  void renderRawData(const void* rawData, CGSize size, int64_t rotation) override;

 private:
  const void* const view_;
  const AgoraVideoRenderMode render_mode_;
  std::atomic<uint64_t> frames_{0};
};

#endif
