#include "AgoraRtcKit/AgoraRtcDefaultRenderer.h"

AgoraRtcDefaultRenderer::AgoraRtcDefaultRenderer(const void* view, AgoraVideoRenderMode renderMode)
    : view_(view), render_mode_(renderMode) {}

// There are no views here to draw into: the frame is taken and counted.
void AgoraRtcDefaultRenderer::renderRawData(const void* rawData, CGSize size, int64_t rotation) {
  if (rawData) frames_.fetch_add(1, std::memory_order_relaxed);
}
