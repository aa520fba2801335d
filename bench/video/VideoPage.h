#ifndef BENCH_VIDEO_VIDEO_PAGE_H_
#define BENCH_VIDEO_VIDEO_PAGE_H_

#include <chrono>
#include <string>

#include "GraphicsHost.h"
#include "Host.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoExports.h"
#include "PPApiRTCVideoInstance.h"
#include "TestPicture/I420Picture.h"
#include "ppapi/c/ppb_opengles2.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/module.h"

// A page with an engine element and the video elements a benchmark adds,
// each shown at its own size; frames go in as an engine thread hands them
// to an element.
class VideoPage {
 public:
  struct Video {
    PP_Instance instance = 0;
    PPApiRTCVideoInstance* element = nullptr;
  };

  VideoPage() {
    std::string error;
    host_.AttachPlugin({&PPP_InitializeModule, &PPP_GetInterface, &PPP_ShutdownModule}, &error);
    host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "0"}});
  }
  ~VideoPage() { host_.ShutdownModule(); }
  VideoPage(const VideoPage&) = delete;
  VideoPage& operator=(const VideoPage&) = delete;

  Video AddVideo(uint32_t uid, const std::string& stream, int32_t width, int32_t height) {
    Video video;
    video.instance =
        host_.Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(uid)}, {"stream", stream}})
            .value_or(0);
    host_.ChangeView(video.instance, width, height);
    video.element = static_cast<PPApiRTCModule*>(pp::Module::Get())->FindVideoInstanceByUId(uid, stream.c_str());
    return video;
  }

  static void Deliver(const Video& video, const picture::I420Picture& frame) {
    Deliver(video, frame.width(), frame.height(), frame.data_y(), frame.data_u(), frame.data_v(), frame.stride_y(),
            frame.stride_u());
  }
  static void Deliver(const Video& video, int32_t width, int32_t height, const uint8_t* y, const uint8_t* u,
                      const uint8_t* v, int32_t stride_y, int32_t stride_uv) {
    OnRTCVideoData(video.element, width, height, y, u, v, stride_y, stride_uv, stride_uv, 0);
  }

  // Runs the main thread until the frame in transit is uploaded, its swap
  // has completed and GL has finished the drawing.
  void HandOver(const Video& video) {
    host::GraphicsHost* graphics = host_.graphics();
    const uint64_t uploads = graphics->GlCallCount("TexSubImage2D");
    const auto deadline = host::MainLoop::Clock::now() + std::chrono::seconds(10);
    while (graphics->GlCallCount("TexSubImage2D") < uploads + 3 ||
           graphics->counters().swaps != graphics->counters().swaps_completed) {
      // Short turns: the host's own waiting polls far too coarsely to time.
      if (host::MainLoop::Clock::now() > deadline) return;
      host_.main_loop().RunUntilTime(host::MainLoop::Clock::now() + std::chrono::microseconds(20));
    }
    gl()->Finish(context(video));
  }

  PP_Resource context(const Video& video) const { return host_.BoundGraphics(video.instance); }
  const PPB_OpenGLES2* gl() {
    return static_cast<const PPB_OpenGLES2*>(host_.GetBrowserInterface(PPB_OPENGLES2_INTERFACE));
  }
  host::Host& host() { return host_; }

 private:
  host::Host host_;
};

#endif
