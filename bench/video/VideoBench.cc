// The video path's hot loops beside their physical baselines, 1280 x 720:
//   intake (on the engine thread) against one allocation and three plane
//   copies of the same bytes;
//   hand-over and draw (on the main thread) against the bare GL calls the
//   same frame needs on the same context.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "GraphicsHost.h"
#include "Host.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoExports.h"
#include "PPApiRTCVideoInstance.h"
#include "TestPicture/I420Picture.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/module.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr auto kTimeout = std::chrono::seconds(10);
constexpr auto kTurn = std::chrono::microseconds(20);

// A page with one video element showing 1280 x 720 frames.
class Page {
 public:
  Page() : frame_(picture::I420Picture::Quadrants(kWidth, kHeight)) {
    std::string error;
    host_.AttachPlugin({&PPP_InitializeModule, &PPP_GetInterface, &PPP_ShutdownModule}, &error);
    host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "0"}});
    video_ = host_.Embed({{"type", "application/x-rtc-video"}, {"uid", "7"}, {"stream", "Cam"}}).value_or(0);
    host_.ChangeView(video_, kWidth, kHeight);
    element_ = static_cast<PPApiRTCModule*>(pp::Module::Get())->FindVideoInstanceByUId(7, "Cam");
    Deliver();
    HandOver();
  }
  ~Page() { host_.ShutdownModule(); }

  bool ready() const { return element_ != nullptr; }
  const picture::I420Picture& frame() const { return frame_; }
  PP_Resource context() const { return host_.BoundGraphics(video_); }

  void Deliver() {
    OnRTCVideoData(element_, frame_.width(), frame_.height(), frame_.data_y(), frame_.data_u(), frame_.data_v(),
                   frame_.stride_y(), frame_.stride_u(), frame_.stride_v(), 0);
  }
  // Runs the main thread until the frame in transit is drawn, its swap has
  // completed and GL has finished the drawing.
  void HandOver() {
    host::GraphicsHost* graphics = host_.graphics();
    const uint64_t uploads = graphics->GlCallCount("TexSubImage2D");
    const auto deadline = host::MainLoop::Clock::now() + kTimeout;
    while (graphics->GlCallCount("TexSubImage2D") < uploads + 3 ||
           graphics->counters().swaps != graphics->counters().swaps_completed) {
      // Short turns: the host's own waiting polls far too coarsely to time.
      if (host::MainLoop::Clock::now() > deadline) return;
      host_.main_loop().RunUntilTime(host::MainLoop::Clock::now() + kTurn);
    }
    gl()->Finish(context());
  }
  const PPB_OpenGLES2* gl() {
    return static_cast<const PPB_OpenGLES2*>(host_.GetBrowserInterface(PPB_OPENGLES2_INTERFACE));
  }

 private:
  host::Host host_;
  picture::I420Picture frame_;
  PP_Instance video_ = 0;
  PPApiRTCVideoInstance* element_ = nullptr;
};

void BM_FrameIntake(benchmark::State& state) {
  Page page;
  if (!page.ready()) return state.SkipWithError("no video element");
  for (auto _ : state) {
    page.Deliver();
    state.PauseTiming();
    page.HandOver();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3 / 2);
}
BENCHMARK(BM_FrameIntake)->Name("frame intake 1280x720/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FrameIntakeBaseline_PlainCopy(benchmark::State& state) {
  const picture::I420Picture frame = picture::I420Picture::Quadrants(kWidth, kHeight);
  const size_t y_bytes = size_t(kWidth) * kHeight;
  const size_t uv_bytes = y_bytes / 4;
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[y_bytes + 2 * uv_bytes]);
    std::memcpy(copy.get(), frame.data_y(), y_bytes);
    std::memcpy(copy.get() + y_bytes, frame.data_u(), uv_bytes);
    std::memcpy(copy.get() + y_bytes + uv_bytes, frame.data_v(), uv_bytes);
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (y_bytes + 2 * uv_bytes));
}
BENCHMARK(BM_FrameIntakeBaseline_PlainCopy)->Name("frame intake 1280x720/baseline")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HandOverAndDraw(benchmark::State& state) {
  Page page;
  if (!page.ready()) return state.SkipWithError("no video element");
  for (auto _ : state) {
    state.PauseTiming();
    page.Deliver();
    state.ResumeTiming();
    page.HandOver();
  }
}
BENCHMARK(BM_HandOverAndDraw)->Name("hand-over and draw 1280x720/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same uploads, draw and flush issued straight to the element's context,
// with the program, textures and quad it left bound.
void BM_HandOverAndDrawBaseline_BareGL(benchmark::State& state) {
  Page page;
  if (!page.ready()) return state.SkipWithError("no video element");
  const PPB_OpenGLES2* gl = page.gl();
  const PP_Resource context = page.context();
  const picture::I420Picture& frame = page.frame();
  const GLenum units[] = {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2};
  const uint8_t* planes[] = {frame.data_y(), frame.data_u(), frame.data_v()};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      const int32_t shift = i == 0 ? 0 : 1;
      gl->ActiveTexture(context, units[i]);
      gl->TexSubImage2D(context, GL_TEXTURE_2D, 0, 0, 0, kWidth >> shift, kHeight >> shift, GL_LUMINANCE,
                        GL_UNSIGNED_BYTE, planes[i]);
    }
    gl->Clear(context, GL_COLOR_BUFFER_BIT);
    gl->DrawArrays(context, GL_TRIANGLE_STRIP, 0, 4);
    gl->Finish(context);
  }
}
BENCHMARK(BM_HandOverAndDrawBaseline_BareGL)->Name("hand-over and draw 1280x720/baseline")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace


