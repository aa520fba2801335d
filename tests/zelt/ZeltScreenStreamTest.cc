// The screen stream: published while joined with the screen's or the page's
// configuration, and stopped by the page, the host application, a lost
// connection, leaving or the engine element going, with exactly the events
// and notifications each should raise.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppKit/Screen.h"
#include "Foundation/NotificationCenter.h"
#include "ZeltFixture.h"
#include "foundation_control.h"

namespace {

using nlohmann::json;

// User id the local participant joins with in every test here.
constexpr uint32_t kLocal = 1001;
// Window number reported as the key window; the published screen stream's source is expected to be
// this number, or 0 when no key window is set.
constexpr long kKeyWindow = 42;

// The page's message that turns the screen stream on or off. Its streamMark "Rec" comes back as
// the published stream's userData.
json Share(bool enable) { return {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Rec"}, {"enable", enable}}; }
// Expected form of an event sent to the page, for comparison with what TakeSharing returns.
json Page(const std::string& notify) { return {{"page", {{"notify", notify}}}}; }
// Expected form of a notification to the host application.
json Notification(const std::string& name) { return {{"notification", name}}; }

class ZeltScreenStreamTest : public ZeltFixture {
 protected:
  // Puts back the 1440 x 900 main screen and no key window, so a case's screen or window does not
  // carry into the next test.
  ~ZeltScreenStreamTest() override {
    ns::control::SetMainScreen(ns::Screen(1, {0, 0, 1440, 900}));
    ns::control::SetKeyWindowNumber(std::nullopt);
  }

  // Returns the first send stream marked desktop in the state read back. Only the first is
  // returned, so duplicates are checked with DesktopStreams instead.
  std::optional<zelt::control::SendStreamState> Screen() {
    for (const zelt::control::SendStreamState& stream : zelt::control::State().sendStreams) {
      if (stream.desktop) return stream;
    }
    return std::nullopt;
  }
  // Adds each stream's desktop flag, so each desktop stream adds 1 and others add 0.
  size_t DesktopStreams() {
    size_t count = 0;
    for (const zelt::control::SendStreamState& stream : zelt::control::State().sendStreams) count += stream.desktop;
    return count;
  }
  // What went out about sharing: notifications to the host application and
  // the page's screen events (stream states come and go on their own).
  std::vector<json> TakeSharing() {
    static const std::set<std::string> kScreenEvents = {"screenStreamDidStop", "networkErrorOnRecStream"};
    std::vector<json> sharing;
    // Host notifications are kept unless they are PPApiLoaded. Page messages are kept only when
    // their notify names a screen event; a page message without notify reads as "" and is dropped.
    for (json& out : TakeOutgoing()) {
      if (out.contains("notification") ? out["notification"] != "PPApiLoaded"
                                       : kScreenEvents.count(out["page"].value("notify", "")) > 0) {
        sharing.push_back(std::move(out));
      }
    }
    return sharing;
  }
  // Starting point for the stopping tests: joined, sharing, and only StartScreenShare reported.
  // ASSERT_TRUE here returns only from this helper, not from the calling test.
  void JoinAndShare() {
    JoinQuietly(kLocal);
    Post(engine_id_, Share(true));
    ASSERT_TRUE(Screen().has_value());
    EXPECT_EQ(TakeSharing(), std::vector<json>{Notification("StartScreenShare")});
  }
};

// The default width keeps the screen's shape at height 720: 1440 * 720 / 900 = 1152. On 1366 x 768
// it is 1366 * 720 / 768 = 1280.6, truncated to 1280. The page's kbps is multiplied by 1000, so
// 800 gives 800000, and 3000000 gives more than an int holds, which is clamped to INT_MAX.
// Negative values all become 0, and a missing fps gives 0.
TEST_F(ZeltScreenStreamTest, PublishesWithTheScreensDefaultsOrThePagesConfiguration) {
  struct Case {
    const char* name;
    std::optional<ns::Screen> screen;
    std::optional<json> pageConfig;
    std::optional<long> keyWindow;
    int width;
    int height;
    int fps;
    int bitrate;
  };
  const ns::Screen wide(1, {0, 0, 1440, 900});
  const std::vector<Case> cases = {
      {"defaults on 1440 x 900", wide, std::nullopt, kKeyWindow, 1152, 720, 20, 600000},
      {"defaults on 1366 x 768", ns::Screen(2, {0, 0, 1366, 768}), std::nullopt, kKeyWindow, 1280, 720, 20, 600000},
      {"defaults without a screen", std::nullopt, std::nullopt, kKeyWindow, 1280, 720, 20, 600000},
      {"no key window", wide, std::nullopt, std::nullopt, 1152, 720, 20, 600000},
      {"the page's", wide, json{{"h", 540}, {"fps", 15}, {"kbps", 800}}, kKeyWindow, 864, 540, 15, 800000},
      {"the page's without fps", wide, json{{"h", 720}, {"kbps", 600}}, kKeyWindow, 1152, 720, 0, 600000},
      {"a bit rate beyond an int", wide, json{{"h", 720}, {"fps", 20}, {"kbps", 3000000}}, kKeyWindow, 1152, 720,
       20, INT_MAX},
      {"negative numbers", wide, json{{"h", -720}, {"fps", -5}, {"kbps", -600}}, kKeyWindow, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    ns::control::SetMainScreen(c.screen);
    ns::control::SetKeyWindowNumber(c.keyWindow);
    JoinQuietly(kLocal);
    if (c.pageConfig) {
      // The page's configuration goes out as its own fields plus the command name, and before the
      // share, so the stream is created with it.
      json message = *c.pageConfig;
      message["command"] = "msg_w2n_set_recConfig";
      Post(engine_id_, message);
    }
    Post(engine_id_, Share(true));
    const std::optional<zelt::control::SendStreamState> screen = Screen();
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->captureType, 1);
    EXPECT_EQ(screen->config.pushWidth(), c.width);
    EXPECT_EQ(screen->config.pushHeight(), c.height);
    EXPECT_EQ(screen->config.videoFrameRate(), c.fps);
    EXPECT_EQ(screen->config.videoBitrate(), c.bitrate);
    EXPECT_EQ(screen->config.audioBitrate(), 64000);
    EXPECT_EQ(screen->userData, "Rec");
    EXPECT_EQ(screen->source, c.keyWindow.value_or(0));
    EXPECT_TRUE(screen->published);
    EXPECT_TRUE(screen->audioMute);
    // Sharing is reported once to the host application and never to the page.
    EXPECT_EQ(TakeSharing(), std::vector<json>{Notification("StartScreenShare")});
  }
}

TEST_F(ZeltScreenStreamTest, EachWayOfStoppingSaysWhatItShould) {
  struct Case {
    const char* name;
    std::function<void()> stop;
    std::vector<json> sharing;
  };
  // Each expected list is compared in order. The host application's stop is echoed back to it
  // before the page hears of it, while a lost connection or leaving tells the page first. A plain
  // stop from the page reports nothing.
  const std::vector<Case> cases = {
      {"the page", [&] { Post(engine_id_, Share(false)); }, {}},
      {"the page, asking the host application",
       [&] {
         json stop = Share(false);
         // With noComfirm set, the page's stop also tells the host application StopScreenShare.
         stop["noComfirm"] = true;
         Post(engine_id_, stop);
       },
       {Notification("StopScreenShare")}},
      {"the host application",
       [&] { ns::DistributedNotificationCenter::defaultCenter().postNotificationName("DidStopScreenShare"); },
       {Notification("DidStopScreenShare"), Page("screenStreamDidStop")}},
      {"a lost connection", [&] { Sim({{"sim", "connection"}, {"state", "lost"}}); },
       {Page("screenStreamDidStop"), Notification("StopScreenShare")}},
      {"leaving", [&] { Post(engine_id_, {{"command", "leaveChannel"}}); },
       {Page("screenStreamDidStop"), Notification("StopScreenShare")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    JoinAndShare();
    c.stop();
    // Waits until the screen stream is gone, then flushes queued reports before reading what went
    // out.
    RunUntil([&] { return !Screen().has_value(); });
    zelt::control::Flush();
    EXPECT_EQ(TakeSharing(), c.sharing);
    // Only the screen stream ends; the camera stream stays published.
    EXPECT_EQ(zelt::control::State().sendStreams.size(), 1u) << "the camera stream only";
  }
  // After a lost connection the rejoined user shares again only when asked.
  Restart();
  JoinAndShare();
  Sim({{"sim", "connection"}, {"state", "lost"}});
  RunUntil([&] { return !Screen().has_value(); });
  // Rejoining does not bring the screen stream back by itself; the check waits until the adapter
  // reports the network available again.
  Sim({{"sim", "connection"}, {"state", "rejoin"}});
  RunUntil([&] { return adapter().isNetworkAvailable() == 1; });
  EXPECT_FALSE(Screen().has_value());
}

TEST_F(ZeltScreenStreamTest, WithoutAScreenStreamOnlyTheHostApplicationsStopIsReported) {
  JoinQuietly(kLocal);
  // With no screen stream, stopping or unpublishing raises nothing.
  adapter().stopScreenStream();
  adapter().unpublishScreenStream();
  EXPECT_EQ(TakeSharing(), std::vector<json>{});
  // The stop callback still tells the page, even with no stream.
  adapter().onStopScreenStream();
  EXPECT_EQ(TakeSharing(), std::vector<json>{Page("screenStreamDidStop")});

  // Sharing twice keeps one stream.
  Post(engine_id_, Share(true));
  Post(engine_id_, Share(true));
  EXPECT_EQ(DesktopStreams(), 1u);
}

TEST_F(ZeltScreenStreamTest, NothingIsSharedBeforeTheJoin) {
  Post(engine_id_, Share(true));
  // Before joining, the page gets networkErrorOnRecStream, and the host application is not told of
  // any share.
  EXPECT_EQ(TakeSharing(), std::vector<json>{Page("networkErrorOnRecStream")}) << "no StartScreenShare";
  // Publishing directly before the join creates no stream either.
  adapter().publishScreenStream();
  EXPECT_FALSE(Screen().has_value());
}

TEST_F(ZeltScreenStreamTest, TheScreenStreamEndsWithTheEngineElement) {
  JoinAndShare();
  // Destroying the engine element removes the screen stream at once, with no wait.
  adapter().onDestroy();
  EXPECT_FALSE(Screen().has_value());
  EXPECT_EQ(TakeSharing(), std::vector<json>{Notification("StopScreenShare")})
      << "the page is going; the host application still has to hear the share ended";
}

}  // namespace
