#include "AgoraVideoSinker.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "Foundation/Log.h"
#include "PPApiRTCVideoExports.h"
#include "QxFrameLayout.h"

namespace {

constexpr int64_t kQuarterTurnsPerTurn = 4;
constexpr int32_t kDegreesPerQuarterTurn = 90;

// Truncation toward zero; values no int32_t holds (and NaN) become 0, which
// the element refuses.
int32_t TruncateToInt32(double value) {
  if (!(value > std::numeric_limits<int32_t>::min() - 1.0 && value < std::numeric_limits<int32_t>::max() + 1.0)) {
    return 0;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

void AgoraVideoSinker::shouldStart() { ns::Log("Agora engine should start. callbacked"); }

void AgoraVideoSinker::shouldStop() { ns::Log("Agora engine should stop. callbacked"); }

void AgoraVideoSinker::shouldDispose() { ns::Log("Agora engine should dispose. callbacked"); }

int32_t AgoraVideoSinker::RotationDegrees(int64_t quarter_turns) {
  if (quarter_turns < 0 || quarter_turns >= kQuarterTurnsPerTurn) return 0;
  return static_cast<int32_t>(quarter_turns) * kDegreesPerQuarterTurn;
}

void AgoraVideoSinker::renderRawData(const void* rawData, CGSize size, int64_t rotation) {
  DeliverToBoundInstance([&](PPApiRTCVideoInstance* element) {
    const int32_t width = TruncateToInt32(size.width);
    const int32_t height = TruncateToInt32(size.height);
    // Only a frame the element could take has planes to find.
    if (!rawData || width <= 0 || height <= 0) return;
    const int32_t chroma_width = QxFrameLayout::ChromaSide(width);
    const int32_t chroma_height = QxFrameLayout::ChromaSide(height);
    // Packed: every row exactly as long as its plane is wide.
    const auto* y = static_cast<const uint8_t*>(rawData);
    const uint8_t* u = y + size_t(width) * size_t(height);
    const uint8_t* v = u + size_t(chroma_width) * size_t(chroma_height);
    OnRTCVideoData(element, width, height, y, u, v, width, chroma_width, chroma_width, RotationDegrees(rotation));
  });
}
