/*
 * Records, for tests, what a video sink is handed: each raw I420 frame bumps a counter and
 * replaces a snapshot of its size, rotation, first luma and chroma bytes and calling thread under
 * one mutex, then wakes waiters. Life-cycle callbacks append their names in call order. Getters
 * copy state out under the same lock, and WaitForFrames blocks on the condition variable until the
 * running total reaches the target.
 */
#include "RecordingRenderer.h"

#include <chrono>

size_t RecordingRenderer::FrameCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

RecordingRenderer::Frame RecordingRenderer::LastFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

bool RecordingRenderer::WaitForFrames(size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return frames_ >= count; });
}

std::vector<std::string> RecordingRenderer::LifeCycle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

void RecordingRenderer::Note(const char* message) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(message);
}

bool RecordingRenderer::shouldInitialize() {
  Note("initialize");
  return true;
}

void RecordingRenderer::shouldStart() { Note("start"); }

void RecordingRenderer::shouldStop() { Note("stop"); }

void RecordingRenderer::shouldDispose() { Note("dispose"); }

void RecordingRenderer::renderRawData(const void* rawData, CGSize size, int64_t rotation) {
  const auto* bytes = static_cast<const uint8_t*>(rawData);
  Frame frame;
  frame.width = static_cast<int32_t>(size.width);
  frame.height = static_cast<int32_t>(size.height);
  frame.rotation = rotation;
  frame.first_y = bytes[0];
  // The U plane starts right after width*height luma bytes: a 640x480 frame reads its first U byte
  // at index 307200.
  frame.first_u = bytes[size_t(frame.width) * size_t(frame.height)];
  frame.thread = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    last_ = frame;
  }
  arrived_.notify_all();
}
