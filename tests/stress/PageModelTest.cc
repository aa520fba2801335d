// The page model's checks (LeftBehind.h) on sessions that meet the Zelt
// camera stream's edges, played against the real QxRTCPlugin.so in the page
// host as the fuzzer and the stress test play theirs: a connection report
// around a leave, a preview while the connection is lost, the camera back
// after the placeholder. Each session must pass every check; a plug-in that
// pushes the placeholder where the rule says not to, publishes nothing for
// an answered preview or mirrors the camera's view against the rule fails
// them.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GraphicsHost.h"
#include "Host.h"
#include "LeftBehind.h"
#include "SimRouter.h"
#include "media_control.h"
#include "simulated_clock.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;

constexpr uint32_t kLocal = 1001;
constexpr std::chrono::seconds kPatience(10);

json CameraWord(bool on) { return {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Cam"}, {"enable", on}}; }

class PageModelTest;
struct ModelCase {
  const char* name;
  std::function<void(PageModelTest&)> steps;
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class PageModelTest : public ::testing::TestWithParam<ModelCase> {
 public:
  void SetUp() override {
    media::control::Reset();
    std::string error;
    ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
    engine_ = Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}});
  }
  void TearDown() override {
    Note("closing the page", page_.Remove(host_, engine_));
    host_.ShutdownModule();
    media::control::Reset();
  }

  // Each step through the model, checked after it as the fuzzer does.
  PP_Instance Embed(const host::Attributes& attributes) {
    const std::optional<PP_Instance> element = host_.Embed(attributes);
    page_.Embedded(element, attributes);
    return element.value_or(0);
  }
  void Post(const json& message) {
    Note(message.dump(), page_.Post(host_, engine_, message, [&] { host_.PostJsonToPlugin(engine_, message); }));
    Check(message.dump());
  }
  void Sim(const json& step) {
    EXPECT_EQ(sim_.Dispatch(step, host_), "") << step;
    Check(step.dump());
  }
  // Time for the engines' threads: the camera's view shows a few frames more.
  void Frames(int frames = 4) {
    const uint64_t shown = host_.graphics()->FramesShown(view_);
    EXPECT_TRUE(host_.RunUntil([&] { return host_.graphics()->FramesShown(view_) >= shown + frames; }, kPatience));
    Check("frames of the camera's view");
  }

  // The local view and a broadcaster's preview into it.
  void Preview() {
    view_ = Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(kLocal)}, {"stream", "Cam"}});
    host_.ChangeView(view_, 160, 120);
    Post({{"command", "preview"}, {"uid", kLocal}, {"cameraDeviceId", "camera-1"}});
  }
  void Join() {
    Post({{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
    EXPECT_TRUE(host_.RunUntil([] { return zelt::control::State().room == zelt::control::RoomState::kJoined; },
                               kPatience));
    zelt::control::Flush();
    Check("the join");
  }

  // A connection report that reaches the plug-in only after the leave,
  // while the placeholder stands in.
  void ReportedAfterALeave(const std::string& state) {
    Preview();
    Join();
    Post(CameraWord(false));
    if (state == "rejoin") Sim({{"sim", "connection"}, {"state", "lost"}});
    Frames();
    Sim({{"sim", "connection"}, {"state", state}, {"report_after_ms", 60000}});
    Post({{"command", "leaveChannel"}});
    ns::control::AdvanceClock(std::chrono::minutes(1));
    Check("the report");
    Frames();
  }
  void LostAroundALeave() { ReportedAfterALeave("lost"); }
  void RejoinAroundALeave() { ReportedAfterALeave("rejoin"); }
  void PreviewWhileLost() {
    view_ = Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(kLocal)}, {"stream", "Cam"}});
    host_.ChangeView(view_, 160, 120);
    Post({{"command", "preview"}, {"uid", kLocal}, {"isGuest", 1}});
    Join();
    Sim({{"sim", "connection"}, {"state", "lost"}});
    Post({{"command", "preview"}, {"uid", kLocal}});
    Frames();
    Sim({{"sim", "connection"}, {"state", "rejoin"}});
    Frames();
  }
  void CameraBackAfterThePlaceholder() {
    Preview();
    Join();
    Frames();
    Post(CameraWord(false));
    Frames();
    Post(CameraWord(true));
    Frames();
    Frames();
  }

  const std::vector<std::string>& wrong() const { return wrong_; }

 private:
  void Check(const std::string& after) { Note(after, page_.Check(host_)); }
  void Note(const std::string& after, const std::vector<std::string>& wrong) {
    for (const std::string& line : wrong) wrong_.push_back("after " + after + ": " + line);
  }

  host::Host host_;
  host::SimRouter sim_;
  session_checks::PageModel page_;
  PP_Instance engine_ = 0;
  PP_Instance view_ = 0;
  std::vector<std::string> wrong_;
};

TEST_P(PageModelTest, TheSessionPassesEveryCheck) {
  GetParam().steps(*this);
  EXPECT_EQ(wrong(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PageModelTest,
    ::testing::Values(ModelCase{"LostReportedAfterALeave", &PageModelTest::LostAroundALeave},
                      ModelCase{"RejoinReportedAfterALeave", &PageModelTest::RejoinAroundALeave},
                      ModelCase{"PreviewWhileTheConnectionIsLost", &PageModelTest::PreviewWhileLost},
                      ModelCase{"CameraBackAfterThePlaceholder", &PageModelTest::CameraBackAfterThePlaceholder}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

}  // namespace
