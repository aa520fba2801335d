// The real QxRTCPlugin.so with engine type 2 in the page host, over the
// simulated Zelt SDK, as a classroom page would drive it.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GraphicsHost.h"
#include "Host.h"
#include "SimRouter.h"
#include "media_control.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;
using Rgb = std::array<int, 3>;

const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 1};
const Rgb kBlue{0, 0, 255};
const Rgb kWhite{255, 255, 255};

class ZeltPluginLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media::control::Reset();
    std::string error;
    ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
  }
  void TearDown() override {
    host_.ShutdownModule();
    EXPECT_FALSE(zelt::control::EngineRunning()) << "the engine ends with the engine element";
  }

  PP_Instance Embed(const host::Attributes& attributes) {
    const std::optional<PP_Instance> instance = host_.Embed(attributes);
    EXPECT_TRUE(instance.has_value());
    return instance.value_or(0);
  }
  PP_Instance EmbedVideo(uint32_t uid, const std::string& mark) {
    const PP_Instance video =
        Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(uid)}, {"stream", mark}});
    host_.ChangeView(video, 320, 240);
    return video;
  }
  void Sim(const json& step) { EXPECT_EQ(sim_.Dispatch(step, host_), "") << step; }

  bool PageHas(const json& expected) const {
    for (const std::string& text : host_.PageTexts()) {
      if (json::parse(text, nullptr, false) == expected) return true;
    }
    return false;
  }
  void WaitForPage(const json& expected) {
    EXPECT_TRUE(host_.RunUntil([&] { return PageHas(expected); }, std::chrono::seconds(10)))
        << "never posted: " << expected;
  }
  // Within 3 of each of the colours at those points.
  bool Shows(PP_Instance video, const std::vector<std::pair<std::array<int, 2>, Rgb>>& points) {
    const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
    if (!image) return false;
    for (const auto& [point, rgb] : points) {
      const std::array<uint8_t, 4> pixel = image->Pixel(point[0], point[1]);
      for (size_t i = 0; i < 3; ++i) {
        if (std::abs(pixel[i] - rgb[i]) > 3) return false;
      }
    }
    return true;
  }

  host::Host host_;
  host::SimRouter sim_;
};

TEST_F(ZeltPluginLibraryTest, AClassroomOverTheSimulatedZeltEngine) {
  const PP_Instance engine = Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}});
  const PP_Instance camera = EmbedVideo(7, "Cam");
  const PP_Instance screen = EmbedVideo(7, "Rec");

  host_.PostJsonToPlugin(engine, {{"command", "joinChannel"}, {"uId", 1001}, {"cId", "room-1"}, {"cKey", "k"}});
  WaitForPage({{"command", "joinChannel"}, {"status", 0}, {"message", "Join channel successfully."}});
  WaitForPage({{"notify", "didJoinChannel"}, {"uId", 1001}});

  Sim({{"sim", "remote_join"}, {"uid", 7}, {"width", 640}, {"height", 480}, {"pattern", "quadrants"}});
  Sim({{"sim", "remote_join"}, {"uid", 7}, {"width", 1280}, {"height", 720}, {"pattern", "solid"}, {"stream", "Rec"}});
  WaitForPage({{"notify", "remoteUserJoined"}, {"uId", 7}, {"streamMark", "Cam"}, {"mute", 0}});
  WaitForPage({{"notify", "remoteUserJoined"}, {"uId", 7}, {"streamMark", "Rec"}, {"mute", 0}});

  for (const char* mark : {"Cam", "Rec"}) {
    host_.PostJsonToPlugin(engine, {{"command", "previewRemote"}, {"uid", 7}, {"streamMark", mark}});
  }
  WaitForPage({{"notify", "remoteStreamSize"}, {"uId", 7}, {"streamMark", "Rec"}, {"streamWidth", 1280},
               {"streamHeight", 720}});
  EXPECT_TRUE(host_.RunUntil(
      [&] {
        return Shows(camera, {{{80, 60}, kRed}, {{240, 60}, kGreen}, {{80, 180}, kBlue}, {{240, 180}, kWhite}});
      },
      std::chrono::seconds(10)))
      << "the camera stream's quadrants";
  EXPECT_TRUE(host_.RunUntil([&] { return Shows(screen, {{{10, 10}, kGreen}, {{310, 230}, kGreen}}); },
                             std::chrono::seconds(10)))
      << "the screen stream";

  Sim({{"sim", "remote_leave"}, {"uid", 7}, {"stream", "Rec"}});
  WaitForPage({{"notify", "remoteUserLeaved"}, {"uId", 7}, {"streamMark", "Rec"}});

  // While the connection is lost the screen cannot be shared; after the
  // rejoin it can.
  const json share = {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Rec"}, {"enable", true}};
  const json refused = {{"notify", "networkErrorOnRecStream"}};
  Sim({{"sim", "connection"}, {"state", "lost"}});
  zelt::control::Flush();
  host_.PostJsonToPlugin(engine, share);
  EXPECT_TRUE(PageHas(refused));
  host_.ClearEvents();
  Sim({{"sim", "connection"}, {"state", "rejoin"}});
  zelt::control::Flush();
  host_.PostJsonToPlugin(engine, share);
  EXPECT_FALSE(PageHas(refused));

  host_.Remove(camera);
  host_.Remove(screen);
  host_.Remove(engine);
}

}  // namespace
