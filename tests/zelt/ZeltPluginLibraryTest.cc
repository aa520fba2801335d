// The real QxRTCPlugin.so with engine type 2 in the page host, over the
// simulated Zelt SDK, as a classroom page would drive it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "TinyHttpServer.h"
#include "ZeltPluginFixture.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;

using ZeltPluginLibraryTest = ZeltPluginFixture;

// User 7 sends two streams to two elements of the same uid; the test checks both are drawn, then
// removes one stream and checks that screen sharing is refused only while the connection is lost.
TEST_F(ZeltPluginLibraryTest, AClassroomOverTheSimulatedZeltEngine) {
  const PP_Instance engine = Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}});
  const PP_Instance camera = EmbedVideo(7, "Cam");
  const PP_Instance screen = EmbedVideo(7, "Rec");

  host_.PostJsonToPlugin(engine, {{"command", "joinChannel"}, {"uId", 1001}, {"cId", "room-1"}, {"cKey", "k"}});
  WaitForPage({{"command", "joinChannel"}, {"status", 0}, {"message", "Join channel successfully."}});
  WaitForPage({{"notify", "didJoinChannel"}, {"uId", 1001}});

  // The first stream has no stream key, and the page hears it as "Cam", as the next waits show.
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
        // These are the quadrant centres of a 320x240 view: 320/4 = 80 and 240/4 = 60, so (80, 60)
        // lies in the top-left quadrant. A remote view is not mirrored, so red stays top-left.
        return Shows(camera, {{{80, 60}, kRed}, {{240, 60}, kGreen}, {{80, 180}, kBlue}, {{240, 180}, kWhite}});
      },
      std::chrono::seconds(10)))
      << "the camera stream's quadrants";
  // Two opposite corners of the view are enough to check the solid pattern.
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
  // Flush so the plug-in has the lost state before the share command arrives.
  zelt::control::Flush();
  host_.PostJsonToPlugin(engine, share);
  EXPECT_TRUE(PageHas(refused));
  // Cleared so the refusal heard while the connection was lost cannot satisfy the next check.
  host_.ClearEvents();
  Sim({{"sim", "connection"}, {"state", "rejoin"}});
  zelt::control::Flush();
  host_.PostJsonToPlugin(engine, share);
  EXPECT_FALSE(PageHas(refused));

  host_.Remove(camera);
  host_.Remove(screen);
  host_.Remove(engine);
}

TEST_F(ZeltPluginLibraryTest, TheOperatorBehindARedirectWithALongBodyOfItsOwnReachesThePage) {
  // The redirect's own body is longer than the page may be; the cap is the
  // final answer's alone.
  const std::string moved(9000, 'm');
  // The redirect's Content-Length matches the 9000-byte body, so the whole redirect body is sent
  // before the final answer is fetched.
  TinyHttpServer server(TinyHttpServer::RespondByTarget({
      {"/ip.jsp", "HTTP/1.1 302 Found\r\nLocation: /where/ip.jsp\r\nContent-Length: 9000\r\n\r\n" + moved},
      {"/where/ip.jsp", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n\xd6\xd0\xb9\xfa"},  // "中国" in GB 18030
  }));
  // The variable is set only while the engine is embedded and is removed before the wait.
  setenv("BRINDLE_IP_LOCATION_HOST", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  const PP_Instance engine = EmbedEngine();
  unsetenv("BRINDLE_IP_LOCATION_HOST");

  // The statistics event, every five seconds, names the operator once known.
  auto names_operator = [&] {
    for (const std::string& text : host_.PageTexts()) {
      // Parsing without exceptions turns a text that is not JSON into a discarded value, which the
      // is_object check skips.
      const json event = json::parse(text, nullptr, false);
      if (event.is_object() && event.value("notify", "") == "onNetworkStatsChanged" &&
          event.value("userOperator", "") == "中国") {
        return true;
      }
    }
    return false;
  };
  // Thirty seconds leaves room for several five-second statistics events.
  EXPECT_TRUE(host_.RunUntil(names_operator, std::chrono::seconds(30))) << "no statistics event named the operator";
  // Two requests: the redirect and its target, with no repeat.
  EXPECT_EQ(server.requests().size(), 2u);
  host_.Remove(engine);
}

}  // namespace
