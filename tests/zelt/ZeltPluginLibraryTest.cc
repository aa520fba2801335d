// The real QxRTCPlugin.so with engine type 2 in the page host, over the
// simulated Zelt SDK, as a classroom page would drive it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ZeltPluginFixture.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;

using ZeltPluginLibraryTest = ZeltPluginFixture;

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
