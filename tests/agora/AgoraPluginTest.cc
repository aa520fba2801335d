// The loadable plug-in with the Agora engine (engine type 0), as a browser
// loads it, steered by the page host's sim verbs: the channel, remote
// users, the camera, and what the video elements show.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Foundation/RunLoop.h"
#include "GraphicsHost.h"
#include "PluginLibraryFixture.h"
#include "agora_control.h"
#include "simulated_clock.h"

namespace {

using nlohmann::json;

struct Rgb {
  int r;
  int g;
  int b;
};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 1};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr int kTolerance = 3;

// Top-left, top-right, bottom-left, bottom-right.
using Quadrants = std::array<Rgb, 4>;
constexpr Quadrants kUpright = {kRed, kGreen, kBlue, kWhite};
constexpr Quadrants kMirrored = {kGreen, kRed, kWhite, kBlue};
// A quarter turn clockwise, then mirrored.
constexpr Quadrants kTurnedMirrored = {kRed, kBlue, kGreen, kWhite};
constexpr Quadrants kAllGreen = {kGreen, kGreen, kGreen, kGreen};

// The stand-in's nominal send and receive rates while a stream flows.
constexpr int kVideoKBitRate = 500;
constexpr int kAudioKBitRate = 48;

bool Near(const uint8_t* pixel, Rgb colour) {
  return std::abs(pixel[0] - colour.r) <= kTolerance && std::abs(pixel[1] - colour.g) <= kTolerance &&
         std::abs(pixel[2] - colour.b) <= kTolerance;
}

// Whether the image (RGBA, top row first) shows the four colours at the
// centres of its quadrants; if not, what it shows.
std::string Shows(int32_t width, int32_t height, const uint8_t* rgba, const Quadrants& expected) {
  std::string seen;
  bool all = true;
  for (int i = 0; i < 4; ++i) {
    const int32_t x = (i % 2 == 0 ? 1 : 3) * width / 4;
    const int32_t y = (i < 2 ? 1 : 3) * height / 4;
    const uint8_t* pixel = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
    all = all && Near(pixel, expected[i]);
    seen += " " + std::to_string(pixel[0]) + "/" + std::to_string(pixel[1]) + "/" + std::to_string(pixel[2]);
  }
  return all ? std::string() : "shows" + seen;
}

class AgoraPluginTest : public PluginLibraryFixture {
 protected:
  void SetUp() override {
    agora::control::Reset();
    ASSERT_NO_FATAL_FAILURE(PluginLibraryFixture::SetUp());
    const std::optional<PP_Instance> engine = host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "0"}});
    ASSERT_TRUE(engine);
    engine_ = *engine;
  }
  void TearDown() override {
    PluginLibraryFixture::TearDown();
    agora::control::Reset();
  }

  void Post(const json& message) { host_.PostJsonToPlugin(engine_, message); }

  // Runs the loop until the page gets an event with this "notify"; answers
  // it (null after the time-out). Earlier texts are passed over.
  json AwaitEvent(const std::string& notify) {
    json found;
    host_.RunUntil([&] { return TakeEvent(notify, nullptr, found); }, std::chrono::seconds(10));
    EXPECT_FALSE(found.is_null()) << "no \"" << notify << "\"";
    return found;
  }

  // The same for the engine's periodic reports, with the stand-ins' clock
  // moved on so they come without waiting for them. A stalled machine only
  // makes the last, generous wait longer.
  json AwaitReport(const std::string& notify, const std::function<bool(const json&)>& accept = nullptr) {
    constexpr int kSteps = 120;
    constexpr std::chrono::milliseconds kStep(250);
    json found;
    const auto take = [&] { return TakeEvent(notify, accept, found); };
    for (int step = 0; step < kSteps && found.is_null(); ++step) {
      ns::control::AdvanceClock(kStep);
      host_.RunUntil(take, std::chrono::milliseconds(20));
    }
    if (found.is_null()) host_.RunUntil(take, std::chrono::seconds(30));
    EXPECT_FALSE(found.is_null()) << "no \"" << notify << "\" report";
    return found;
  }

  // Statistics made after everything done so far: every report made
  // before now reaches the page first and is passed over.
  json FreshStats() {
    agora::control::FlushReports();
    ns::RunLoop::main().runOnce();
    read_ = host_.PageTexts(engine_).size();
    return AwaitReport("rtcStats")["rtcStats"];
  }

  // The next unread event with this "notify" that accept takes, into found.
  bool TakeEvent(const std::string& notify, const std::function<bool(const json&)>& accept, json& found) {
    const std::vector<std::string> texts = host_.PageTexts(engine_);
    for (; read_ < texts.size(); ++read_) {
      json event = json::parse(texts[read_], nullptr, false);
      if (event.is_object() && event.value("notify", event.value("command", "")) == notify &&
          (!accept || accept(event))) {
        found = std::move(event);
        ++read_;
        return true;
      }
    }
    return false;
  }

  // The engine element goes and a new one comes in its place.
  void ReplaceEngine(int engine_type = 0) {
    host_.Remove(engine_);
    engine_ = EmbedEngine(engine_type);
    read_ = 0;
  }

  void Join(uint32_t uid) {
    Post({{"command", "joinChannel"}, {"uId", uid}, {"cId", "room"}});
    AwaitEvent("didJoinChannel");
  }

  // Runs the loop until the element's visible image shows the quadrants.
  void AwaitPicture(PP_Instance video, const Quadrants& expected) {
    std::string last = "nothing";
    const bool shown = host_.RunUntil([&] {
      const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
      if (!image) return false;
      last = Shows(image->width, image->height, image->rgba.data(), expected);
      return last.empty();
    }, std::chrono::seconds(10));
    EXPECT_TRUE(shown) << "the element " << last;
  }

  // Frames drawn: each uploads its three planes.
  uint64_t FramesDrawn() { return host_.graphics()->GlCallCount("TexSubImage2D") / 3; }

  PP_Instance engine_ = 0;
  size_t read_ = 0;
};

TEST_F(AgoraPluginTest, ARemoteUserIsSeenUprightAcrossLeavingAndRejoining) {
  Post({{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}});
  EXPECT_EQ(AwaitEvent("didJoinChannel"), (json{{"notify", "didJoinChannel"}, {"uId", 5}}));

  Sim({{"sim", "remote_join"}, {"uid", 7}, {"width", 320}, {"height", 240}, {"pattern", "quadrants"}});
  EXPECT_EQ(AwaitEvent("remoteUserJoined"),
            (json{{"notify", "remoteUserJoined"}, {"uId", 7}, {"streamMark", ""}, {"mute", 0}}));
  Post({{"command", "previewRemote"}, {"uid", 7}, {"streamMark", ""}});
  EXPECT_EQ(AwaitEvent("previewRemote")["status"], 0);
  const PP_Instance remote = EmbedVideo(7, "", 320, 240);
  AwaitPicture(remote, kUpright);

  // Leaving stops the user's frames; rejoining hears of the user again and
  // a new preview brings the frames back.
  Post({{"command", "leaveChannel"}});
  const uint64_t after_leave = FramesDrawn();
  Post({{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}});
  AwaitEvent("didJoinChannel");
  EXPECT_EQ(AwaitEvent("remoteUserJoined")["uId"], 7);
  EXPECT_LE(FramesDrawn(), after_leave + 1) << "frames after leaving, beyond one handed over before";
  Post({{"command", "previewRemote"}, {"uid", 7}, {"streamMark", ""}});
  EXPECT_TRUE(host_.RunUntil([&] { return FramesDrawn() > after_leave + 3; }, std::chrono::seconds(10)));
  AwaitPicture(remote, kUpright);

  Sim({{"sim", "remote_leave"}, {"uid", 7}});
  EXPECT_EQ(AwaitEvent("remoteUserLeaved"), (json{{"notify", "remoteUserLeaved"}, {"uId", 7}, {"streamMark", ""}}));
  host_.Remove(remote);
}

TEST_F(AgoraPluginTest, TheLocalPreviewIsMirroredAndARotatedCameraIsDrawnRotated) {
  const PP_Instance local = EmbedVideo(5, "Cam", 320, 240);
  Post({{"command", "preview"}, {"uid", 5}});
  EXPECT_EQ(AwaitEvent("preview")["message"], "Start preview successfully.");
  AwaitPicture(local, kMirrored);

  // Standing upright, turned a quarter: it fills the landscape view again.
  Sim({{"sim", "camera"}, {"width", 240}, {"height", 320}, {"rotation", 90}});
  AwaitPicture(local, kTurnedMirrored);
  host_.Remove(local);
}

// The engine's messages wait on the main queue for the next pump. Those
// raised for an element that went before it came belong to no later element.
TEST_F(AgoraPluginTest, WhatTheEngineRaisedForAGoneElementReachesNoLaterOne) {
  for (const json& step : {json{{"sim", "connection"}, {"state", "lost"}},
                           json{{"sim", "connection"}, {"state", "interrupted"}},
                           json{{"sim", "connection"}, {"state", "banned"}},
                           json{{"sim", "engine_warning"}, {"code", 104}},
                           json{{"sim", "engine_error"}, {"code", 17}}}) {
    Sim(step);
  }
  host_.Remove(engine_);
  const std::optional<PP_Instance> next = host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "0"}});
  ASSERT_TRUE(next);
  engine_ = *next;
  read_ = 0;

  // Raised for this element, so queued after everything raised before it.
  Sim({{"sim", "engine_warning"}, {"code", 8}});
  const json own = AwaitEvent("error");
  EXPECT_EQ(own["errCode"], 8);
  std::vector<json> heard;
  for (const std::string& text : host_.PageTexts(engine_)) {
    const json event = json::parse(text, nullptr, false);
    const std::string notify = event.is_object() ? event.value("notify", "") : "";
    if (notify == "error" || notify.rfind("connection", 0) == 0) heard.push_back(event);
  }
  EXPECT_EQ(heard, std::vector<json>{own});
}

TEST_F(AgoraPluginTest, SimVerbsCheckTheirSteps) {
  struct Case {
    json step;
    const char* says;
  };
  for (const Case& c : {
           Case{{{"sim", "remote_join"}}, "\"uid\""},
           Case{{{"sim", "remote_join"}, {"uid", 7}, {"rotation", 45}}, "\"rotation\""},
           Case{{{"sim", "remote_join"}, {"uid", 7}, {"width", 10}}, "come together"},
           Case{{{"sim", "remote_join"}, {"uid", 7}, {"pattern", "solid"}, {"colour", "mauve"}}, "\"colour\""},
           Case{{{"sim", "remote_join"}, {"uid", 7}, {"pattern", "stripes"}}, "\"pattern\""},
           Case{{{"sim", "remote_leave"}, {"uid", 8}}, "not in the channel"},
           Case{{{"sim", "camera"}, {"width", 0}, {"height", 5}}, "\"width\""},
           Case{{{"sim", "engine_error"}, {"code", "x"}}, "\"code\""},
           Case{{{"sim", "connection"}, {"state", "gone"}}, "\"state\""},
           Case{{{"sim", "remote_mute"}, {"uid", 7}}, "remote_mute"},
       }) {
    EXPECT_NE(sim_.Dispatch(c.step, host_).find(c.says), std::string::npos) << c.step.dump();
  }
  Sim({{"sim", "remote_join"}, {"uid", 7}, {"pattern", "solid"}, {"colour", {81, 90, 240}}});
  // Without a colour a solid picture is green, as on every engine.
  Sim({{"sim", "remote_join"}, {"uid", 8}, {"pattern", "solid"}});
  EXPECT_EQ(agora::control::CurrentState().remoteUsers, (std::vector<uint64_t>{7, 8}));
}

// The camera, the microphone and the views belong to the engine element
// that started them: whatever the page removes first, the next engine
// element finds the shared kit with the camera off, watching no one and
// unmuted.
constexpr uint32_t kLocal = 1001;
constexpr uint32_t kOther = 2002;

class AgoraPluginHandOverTest;
struct HandOverCase {
  const char* name;
  std::function<void(AgoraPluginHandOverTest&)> steps;  // ends with the engine element removed
};
void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class AgoraPluginHandOverTest : public AgoraPluginTest, public ::testing::WithParamInterface<HandOverCase> {
 public:
  void BroadcastByRoleChange() {
    Join(kLocal);
    Post({{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 1}, {"enableVideo", 1}});
    ASSERT_TRUE(agora::control::CurrentState().previewing);
  }
  void RoleChangeThenVideoThenEngine() {
    const PP_Instance local = EmbedVideo(kLocal, "Cam");
    BroadcastByRoleChange();
    host_.Remove(local);
    host_.Remove(engine_);
  }
  void RoleChangeWithoutVideoThenEngine() {
    BroadcastByRoleChange();
    host_.Remove(engine_);
  }
  void PreviewThenEngineBeforeVideo() {
    EmbedVideo(kLocal, "Cam");
    Post({{"command", "preview"}, {"uid", kLocal}});
    Join(kLocal);
    host_.Remove(engine_);
  }
  void RemoteViewBeforeAnyJoinThenEngine() {
    const PP_Instance remote = EmbedVideo(kOther, "");
    Post({{"command", "previewRemote"}, {"uid", kOther}, {"streamMark", ""}});
    EXPECT_EQ(AwaitEvent("previewRemote")["status"], 0);
    host_.Remove(remote);
    host_.Remove(engine_);
  }
};

TEST_P(AgoraPluginHandOverTest, TheNextEngineElementStartsWithTheCameraOffAndWatchingNoOne) {
  Sim({{"sim", "remote_join"}, {"uid", kOther}});
  GetParam().steps(*this);
  EXPECT_FALSE(agora::control::CurrentState().previewing);
  EXPECT_EQ(agora::control::LocalRenderer(), nullptr);
  EXPECT_EQ(agora::control::RemoteRenderer(kOther), nullptr);

  engine_ = EmbedEngine(0);
  read_ = 0;
  Join(kLocal);
  const json stats = FreshStats();
  EXPECT_EQ(stats["txVideoKBitRate"], 0) << "the camera sends";
  EXPECT_EQ(stats["rxVideoKBitRate"], 0) << "a stream no one asked for is received";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgoraPluginHandOverTest,
    ::testing::Values(
        HandOverCase{"RoleChangeThenVideoThenEngine", &AgoraPluginHandOverTest::RoleChangeThenVideoThenEngine},
        HandOverCase{"RoleChangeWithoutVideoThenEngine", &AgoraPluginHandOverTest::RoleChangeWithoutVideoThenEngine},
        HandOverCase{"PreviewThenEngineBeforeVideo", &AgoraPluginHandOverTest::PreviewThenEngineBeforeVideo},
        HandOverCase{"RemoteViewBeforeAnyJoinThenEngine",
                     &AgoraPluginHandOverTest::RemoteViewBeforeAnyJoinThenEngine}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

TEST_F(AgoraPluginTest, ACameraStartedByARoleChangeStopsWithItsElement) {
  const PP_Instance local = EmbedVideo(kLocal, "Cam");
  Join(kLocal);
  Post({{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 1}, {"enableVideo", 1}});
  // A role change does not mirror.
  AwaitPicture(local, kUpright);
  EXPECT_EQ(FreshStats()["txVideoKBitRate"], kVideoKBitRate);

  host_.Remove(local);
  EXPECT_FALSE(agora::control::CurrentState().previewing);
  EXPECT_EQ(FreshStats()["txVideoKBitRate"], 0);
}

// Another view of the local user's id, the user's own screen stream or a
// remote user who has the same id, is only a view: its element's removal
// leaves the camera and every other stream running.
TEST_F(AgoraPluginTest, RemovingAnotherViewOfTheLocalUserLeavesTheCameraAndVideoRunning) {
  struct Case {
    const char* name;
    const char* mark;
    bool remote_user;  // someone else in the channel has the local user's id
  };
  for (const Case& c : {Case{"the user's screen stream", "Rec", false},
                        Case{"a remote user with the same id", "", true}}) {
    SCOPED_TRACE(c.name);
    ReplaceEngine();
    Sim({{"sim", "camera"}, {"pattern", "quadrants"}});
    Sim({{"sim", "remote_join"}, {"uid", kOther}});
    if (c.remote_user) Sim({{"sim", "remote_join"}, {"uid", kLocal}});
    const PP_Instance local = EmbedVideo(kLocal, "Cam");
    Post({{"command", "preview"}, {"uid", kLocal}});
    Join(kLocal);
    const PP_Instance other = EmbedVideo(kOther, "");
    Post({{"command", "previewRemote"}, {"uid", kOther}, {"streamMark", ""}});
    const PP_Instance same_id = EmbedVideo(kLocal, c.mark);
    Post({{"command", "previewRemote"}, {"uid", kLocal}, {"streamMark", c.mark}});
    EXPECT_EQ(AwaitEvent("previewRemote")["message"], "Start remote preview successfully.");
    AwaitPicture(local, kMirrored);

    host_.Remove(same_id);
    EXPECT_TRUE(agora::control::CurrentState().previewing);
    EXPECT_TRUE(agora::control::CurrentState().videoEnabled);
    Sim({{"sim", "camera"}, {"pattern", "solid"}});
    AwaitPicture(local, kAllGreen);
    const json stats = FreshStats();
    EXPECT_EQ(stats["txVideoKBitRate"], kVideoKBitRate) << "the camera stopped sending";
    EXPECT_GE(stats["rxVideoKBitRate"], kVideoKBitRate) << "the watched user's video stopped";
    host_.Remove(other);
    host_.Remove(local);
    Sim({{"sim", "remote_leave"}, {"uid", kOther}});
    if (c.remote_user) Sim({{"sim", "remote_leave"}, {"uid", kLocal}});
  }
}

// The page of a new engine element believes itself unmuted, whatever the
// one before said and whichever engine came between.
TEST_F(AgoraPluginTest, ANewEngineElementStartsUnmuted) {
  for (const bool zelt_between : {false, true}) {
    SCOPED_TRACE(zelt_between ? "a Zelt element between" : "one after the other");
    ReplaceEngine();
    Join(kLocal);
    Post({{"command", "muteLocalAudioStream"}, {"isMute", 1}});
    EXPECT_EQ(AwaitEvent("muteLocalAudioStream")["message"], "Local auido stream is mute.");
    if (zelt_between) ReplaceEngine(2);
    ReplaceEngine();
    EXPECT_FALSE(agora::control::CurrentState().localAudioMuted);

    Join(kLocal);
    Sim({{"sim", "speaking"}, {"uid", 0}, {"volume", 40}});
    const json volumes = AwaitReport("volumesChanged", [](const json& event) {
      for (const json& volume : event["volumes"]) {
        if (volume["uid"] == 0) return true;
      }
      return false;
    });
    EXPECT_FALSE(volumes.is_null()) << "the local user is never heard";
    EXPECT_EQ(FreshStats()["txAudioKBitRate"], kAudioKBitRate);
  }
}

// Only a broadcaster sends audio: after a change to the audience or a
// guest's preview, with the microphone unmuted and speaking, the page hears
// no local volume and no audio sent, until the user broadcasts again.
TEST_F(AgoraPluginTest, AnAudienceMemberSendsNoAudioUntilBroadcastingAgain) {
  struct Case {
    const char* name;
    json listen;  // the command that makes the user a listener
  };
  for (const Case& c : {Case{"a change to the audience", {{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 2}}},
                        Case{"a guest's preview", {{"command", "preview"}, {"uid", kLocal}, {"isGuest", 1}}}}) {
    SCOPED_TRACE(c.name);
    ReplaceEngine();
    const PP_Instance local = EmbedVideo(kLocal, "Cam");
    Post({{"command", "preview"}, {"uid", kLocal}});
    Join(kLocal);
    Sim({{"sim", "remote_join"}, {"uid", kOther}});
    Sim({{"sim", "speaking"}, {"uid", 0}, {"volume", 40}});
    Sim({{"sim", "speaking"}, {"uid", kOther}, {"volume", 30}});
    // A report after everything so far that names the other user, and with
    // it the local one when the local user is heard.
    const auto local_volume = [&] {
      agora::control::FlushReports();
      ns::RunLoop::main().runOnce();
      read_ = host_.PageTexts(engine_).size();
      const json volumes = AwaitReport("volumesChanged", [](const json& event) {
        for (const json& volume : event["volumes"]) {
          if (volume["uid"] == kOther) return true;
        }
        return false;
      });
      int heard = 0;
      for (const json& volume : volumes["volumes"]) {
        if (volume["uid"] == 0) heard = volume["volume"].get<int>();
      }
      return heard;
    };
    EXPECT_EQ(local_volume(), 40) << "broadcasting";
    EXPECT_EQ(FreshStats()["txAudioKBitRate"], kAudioKBitRate);

    Post(c.listen);
    EXPECT_EQ(local_volume(), 0) << "listening";
    EXPECT_EQ(FreshStats()["txAudioKBitRate"], 0);

    Post({{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 1}, {"enableVideo", 1}});
    EXPECT_EQ(local_volume(), 40) << "broadcasting again";
    EXPECT_EQ(FreshStats()["txAudioKBitRate"], kAudioKBitRate);
    host_.Remove(local);
    Sim({{"sim", "remote_leave"}, {"uid", kOther}});
  }
}

}  // namespace
