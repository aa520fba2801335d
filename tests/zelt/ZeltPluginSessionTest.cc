// The real QxRTCPlugin.so over the simulated Zelt SDK where one part of a
// session meets the next: a second join after a leave, a local video
// element embedded again while the placeholder picture is pushed, a failed
// preview beside the running camera, the page's last word on the camera and
// the microphone at every publish, and stream marks longer than a mark
// holds.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "ZeltPluginFixture.h"
#include "simulated_clock.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;

constexpr uint32_t kLocal = 1001;
constexpr uint32_t kRemote = 7;

json VideoEnable(const char* mark, bool enable) {
  return {{"command", "msg_w2n_set_video_enable"}, {"streamMark", mark}, {"enable", enable}};
}
json RemoteJoined(uint32_t uid, const std::string& mark) {
  return {{"notify", "remoteUserJoined"}, {"uId", uid}, {"streamMark", mark}, {"mute", 0}};
}
const json kPreviewed = {{"command", "preview"}, {"status", 0}, {"message", "Start preview successfully."}};
const json kRemotePreviewed = {
    {"command", "previewRemote"}, {"status", 0}, {"message", "Start remote preview successfully."}};
const json kNoNetworkForScreen = {{"notify", "networkErrorOnRecStream"}};

bool HasDesktopStream() {
  for (const zelt::control::SendStreamState& stream : zelt::control::State().sendStreams) {
    if (stream.desktop) return true;
  }
  return false;
}

class ZeltPluginSessionTest : public ZeltPluginFixture {
 protected:
  void SetUp() override {
    ZeltPluginFixture::SetUp();
    engine_ = EmbedEngine();
  }

  // The local video element, then the local preview with these keys too.
  PP_Instance PreviewLocally(const json& keys = json::object()) {
    const PP_Instance local = EmbedVideo(kLocal, "Cam");
    json preview = {{"command", "preview"}, {"uid", kLocal}};
    preview.update(keys);
    Post(engine_, preview);
    WaitForPage(kPreviewed);
    return local;
  }
  void Leave() {
    Post(engine_, {{"command", "leaveChannel"}});
    zelt::control::Flush();
  }
  void Mute(int isMute) {
    Post(engine_, {{"command", "muteLocalAudioStream"}, {"isMute", isMute}});
    WaitForPage({{"command", "muteLocalAudioStream"},
                 {"status", 0},
                 {"message", isMute ? "Local auido stream is mute." : "Local auido stream is unmute."},
                 {"isMute", isMute}});
  }
  // Joins again, heard afresh.
  void JoinAfresh() {
    host_.ClearEvents();
    Join(engine_, kLocal);
  }
  // A guest's preview, for the local element already there.
  void PreviewAsGuest() {
    Post(engine_, {{"command", "preview"}, {"uid", kLocal}, {"isGuest", 1}});
    WaitForPage(kPreviewed);
  }
  void ChangeRoleToBroadcaster(bool cameraMask = false) {
    Post(engine_, {{"command", "changeRole"},
                   {"uid", kLocal},
                   {"roleType", 1},
                   {"enableVideo", 1},
                   {"enableCameraMask", cameraMask}});
  }

  PP_Instance engine_ = 0;
};

TEST_F(ZeltPluginSessionTest, ALeftRoomIsForgottenAndTheNextJoinAnnouncesEveryStreamInIt) {
  Sim({{"sim", "remote_join"}, {"uid", kRemote}, {"pattern", "quadrants"}});
  Join(engine_, kLocal);
  WaitForPage(RemoteJoined(kRemote, "Cam"));
  Leave();
  host_.ClearEvents();

  Join(engine_, kLocal);
  WaitForPage(RemoteJoined(kRemote, "Cam"));
  const PP_Instance remote = EmbedVideo(kRemote, "Cam");
  Post(engine_, {{"command", "previewRemote"}, {"uid", kRemote}, {"streamMark", "Cam"}});
  WaitForPage(kRemotePreviewed);
  EXPECT_TRUE(RunUntil([&] {
    return Shows(remote, {{{80, 60}, kRed}, {{240, 60}, kGreen}, {{80, 180}, kBlue}, {{240, 180}, kWhite}});
  })) << "the remote camera, unmirrored";
}

TEST_F(ZeltPluginSessionTest, AfterALeaveNothingIsSharedUntilTheNextJoin) {
  PreviewLocally();
  Join(engine_, kLocal);
  Leave();
  host_.ClearEvents();

  // As before the first join.
  Post(engine_, VideoEnable("Rec", true));
  EXPECT_TRUE(PageHas(kNoNetworkForScreen));
  EXPECT_FALSE(NotificationPosted("StartScreenShare"));
  EXPECT_FALSE(HasDesktopStream());
  Post(engine_, VideoEnable("Cam", false));
  EXPECT_FALSE(CameraStream().capturing) << "the camera stops at once, with no room for the placeholder";

  Post(engine_, VideoEnable("Cam", true));
  Join(engine_, kLocal);
  host_.ClearEvents();
  Post(engine_, VideoEnable("Rec", true));
  EXPECT_FALSE(PageHas(kNoNetworkForScreen));
  EXPECT_TRUE(NotificationPosted("StartScreenShare"));
  EXPECT_TRUE(HasDesktopStream());
}

// A remote preview of the user's own streams fails (the screen stream is
// not listed; the camera stream is the user's own, or not listed before the
// join) and leaves the camera drawing into its element.
TEST_F(ZeltPluginSessionTest, AFailedPreviewOfTheUsersOwnStreamsLeavesTheCameraRunning) {
  struct Case {
    const char* mark;
    bool before_join;
  };
  for (const Case& c : {Case{"Rec", false}, Case{"Cam", false}, Case{"Cam", true}}) {
    SCOPED_TRACE(std::string(c.mark) + (c.before_join ? " before the join" : " in the room"));
    host_.Remove(engine_);
    engine_ = EmbedEngine();
    Sim({{"sim", "camera"}, {"pattern", "quadrants"}});
    const PP_Instance local = PreviewLocally();
    if (!c.before_join) Join(engine_, kLocal);
    EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));

    Post(engine_, {{"command", "previewRemote"}, {"uid", kLocal}, {"streamMark", c.mark}});
    EXPECT_TRUE(PageHas({{"notify", "error"},
                         {"condition", "previewRemote"},
                         {"errCode", -20000},
                         {"errDesc", "start previewRemote failed."}}));
    EXPECT_TRUE(CameraStream().previewing);
    EXPECT_TRUE(CameraStream().hasRenderer);
    if (c.before_join) Join(engine_, kLocal);
    Sim({{"sim", "camera"}, {"pattern", "solid"}});
    EXPECT_TRUE(RunUntil([&] { return Shows(local, {{{160, 120}, kGreen}}); })) << "the local view goes on";
    // Camera off: the same element shows the placeholder.
    Post(engine_, VideoEnable("Cam", false));
    EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
    host_.Remove(local);
    host_.ClearEvents();
  }
}

// A camera that a role change started stops with its element, as one that
// "preview" started does.
TEST_F(ZeltPluginSessionTest, ACameraStartedByARoleChangeStopsWithItsElement) {
  const PP_Instance local = EmbedVideo(kLocal, "Cam");
  Join(engine_, kLocal);
  Post(engine_, {{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 1}, {"enableVideo", 1}});
  // The local view shows the camera, so mirrored.
  EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));
  EXPECT_TRUE(CameraStream().previewing);

  host_.Remove(local);
  EXPECT_FALSE(CameraStream().previewing);
  EXPECT_FALSE(CameraStream().hasRenderer);
}

// The camera stream is published with the page's last mute command,
// whenever it came: before the join, between two joins, as audience.
class ZeltPluginMuteTest;
struct MuteCase {
  const char* name;
  // Ends as the stream is published; the events before are cleared.
  std::function<void(ZeltPluginMuteTest&)> steps;
  bool muted;
};
void PrintTo(const MuteCase& c, std::ostream* os) { *os << c.name; }

class ZeltPluginMuteTest : public ZeltPluginSessionTest, public ::testing::WithParamInterface<MuteCase> {
 public:
  void MutedBeforeTheJoin() {
    PreviewLocally();
    Mute(1);
    JoinAfresh();
  }
  void UnmutedBetweenTwoJoins() {
    PreviewLocally();
    Join(engine_, kLocal);
    Mute(1);
    WaitForPage({{"notify", "onAudioMuteStateChanged"}, {"uId", kLocal}, {"mute", true}});
    Leave();
    Mute(0);
    JoinAfresh();
  }
  void MutedAsAudienceThenBroadcasting() {
    PreviewLocally({{"isGuest", 1}});
    Join(engine_, kLocal);
    Mute(1);
    host_.ClearEvents();
    Post(engine_, {{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 1}, {"enableVideo", 1}});
  }
  void MutedAsAGuestAfterBroadcastingThenBroadcasting() {
    PreviewLocally();
    Join(engine_, kLocal);
    PreviewAsGuest();
    Mute(1);
    host_.ClearEvents();
    ChangeRoleToBroadcaster();
  }
  void MutedInTheRoomThenPreviewed() {
    Join(engine_, kLocal);
    Mute(1);
    host_.ClearEvents();
    PreviewLocally();
  }
};

TEST_P(ZeltPluginMuteTest, TheStreamIsPublishedAsThePageLastSaid) {
  GetParam().steps(*this);
  const bool muted = GetParam().muted;
  WaitForPage({{"notify", "streamStateConnected"}, {"uId", kLocal}, {"streamMark", "Cam"}, {"mute", muted}});
  WaitForPage({{"notify", "onAudioMuteStateChanged"}, {"uId", kLocal}, {"mute", muted}});
  EXPECT_FALSE(PageHas({{"notify", "onAudioMuteStateChanged"}, {"uId", kLocal}, {"mute", !muted}}));
  EXPECT_TRUE(CameraStream().published);
  EXPECT_EQ(CameraStream().audioMute, muted) << "what the room hears";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltPluginMuteTest,
    ::testing::Values(MuteCase{"MutedBeforeTheJoin", &ZeltPluginMuteTest::MutedBeforeTheJoin, true},
                      MuteCase{"UnmutedBetweenTwoJoins", &ZeltPluginMuteTest::UnmutedBetweenTwoJoins, false},
                      MuteCase{"MutedAsAudienceThenBroadcasting", &ZeltPluginMuteTest::MutedAsAudienceThenBroadcasting,
                               true},
                      MuteCase{"MutedAsAGuestAfterBroadcastingThenBroadcasting",
                               &ZeltPluginMuteTest::MutedAsAGuestAfterBroadcastingThenBroadcasting, true},
                      MuteCase{"MutedInTheRoomThenPreviewed", &ZeltPluginMuteTest::MutedInTheRoomThenPreviewed, true}),
    [](const ::testing::TestParamInfo<MuteCase>& info) { return std::string(info.param.name); });

// What the camera stream sends, with what the local view shows: the page's
// last word on the camera ("Cam" off or on, a role change's camera mask)
// holds at every join, whenever it was given; a guest's preview sends
// nothing; a broadcaster's preview in a room publishes.
enum class Sent { kNothing, kCamera, kPlaceholder };
class ZeltPluginPublishTest;
constexpr PP_Instance kNoView = 0;
struct PublishCase {
  const char* name;
  // Answers the local video element once the steps are done.
  std::function<PP_Instance(ZeltPluginPublishTest&)> steps;
  Sent sent;
};
void PrintTo(const PublishCase& c, std::ostream* os) { *os << c.name; }

class ZeltPluginPublishTest : public ZeltPluginSessionTest, public ::testing::WithParamInterface<PublishCase> {
 public:
  PP_Instance CameraOffBeforeTheFirstJoin() {
    const PP_Instance local = PreviewLocally();
    Post(engine_, VideoEnable("Cam", false));
    Join(engine_, kLocal);
    return local;
  }
  PP_Instance CameraOffBetweenALeaveAndAJoin() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));
    Leave();
    Post(engine_, VideoEnable("Cam", false));
    JoinAfresh();
    return local;
  }
  PP_Instance CameraOnAgainBetweenALeaveAndAJoin() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    Post(engine_, VideoEnable("Cam", false));
    EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
    Leave();
    Post(engine_, VideoEnable("Cam", true));
    JoinAfresh();
    return local;
  }
  PP_Instance CameraMaskBetweenALeaveAndAJoin() {
    const PP_Instance local = PreviewLocally({{"isGuest", 1}});
    Join(engine_, kLocal);
    Leave();
    ChangeRoleToBroadcaster(true);
    JoinAfresh();
    return local;
  }
  PP_Instance CameraOffWhileTheConnectionIsLost() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    Sim({{"sim", "connection"}, {"state", "lost"}});
    zelt::control::Flush();
    Post(engine_, VideoEnable("Cam", false));
    Sim({{"sim", "connection"}, {"state", "rejoin"}});
    zelt::control::Flush();
    return local;
  }
  PP_Instance GuestPreviewAfterBroadcasting() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    EXPECT_TRUE(CameraStream().published);
    PreviewAsGuest();
    Mute(1);
    return local;
  }
  // No view shows the camera, so nothing marks the placeholder as shown.
  PP_Instance CameraSwitchedWhileOffWithNoLocalView() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    host_.Remove(local);
    Post(engine_, VideoEnable("Cam", false));
    Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "camera-2"}, {"name", "camera"}});
    Post(engine_, {{"command", "deviceChanged"}, {"currentCameraDeviceId", "camera-2"}});
    return kNoView;
  }
  PP_Instance PreviewAfterTheJoin() {
    Join(engine_, kLocal);
    return PreviewLocally();
  }
  PP_Instance PreviewAfterTheJoinWithTheCameraOff() {
    Join(engine_, kLocal);
    Post(engine_, VideoEnable("Cam", false));
    return PreviewLocally();
  }
};

TEST_P(ZeltPluginPublishTest, TheCameraStreamSendsWhatThePageLastSaid) {
  const PP_Instance local = GetParam().steps(*this);
  zelt::control::Flush();
  const zelt::control::SendStreamState camera = CameraStream();
  switch (GetParam().sent) {
    case Sent::kNothing:
      EXPECT_FALSE(camera.published) << "the room neither hears nor sees this user";
      EXPECT_FALSE(camera.previewing);
      EXPECT_FALSE(camera.hasRenderer);
      break;
    case Sent::kCamera:
      EXPECT_TRUE(camera.published);
      EXPECT_TRUE(camera.capturing);
      EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));
      break;
    case Sent::kPlaceholder: {
      EXPECT_TRUE(camera.published);
      EXPECT_FALSE(camera.capturing);
      EXPECT_TRUE(RunUntil([&] { return CameraStream().pushedFrames > camera.pushedFrames; })) << "pushed";
      if (local != kNoView) {
        EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
      }
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltPluginPublishTest,
    ::testing::Values(
        PublishCase{"CameraOffBeforeTheFirstJoin", &ZeltPluginPublishTest::CameraOffBeforeTheFirstJoin,
                    Sent::kPlaceholder},
        PublishCase{"CameraOffBetweenALeaveAndAJoin", &ZeltPluginPublishTest::CameraOffBetweenALeaveAndAJoin,
                    Sent::kPlaceholder},
        PublishCase{"CameraOnAgainBetweenALeaveAndAJoin", &ZeltPluginPublishTest::CameraOnAgainBetweenALeaveAndAJoin,
                    Sent::kCamera},
        PublishCase{"CameraMaskBetweenALeaveAndAJoin", &ZeltPluginPublishTest::CameraMaskBetweenALeaveAndAJoin,
                    Sent::kPlaceholder},
        PublishCase{"CameraOffWhileTheConnectionIsLost", &ZeltPluginPublishTest::CameraOffWhileTheConnectionIsLost,
                    Sent::kPlaceholder},
        PublishCase{"GuestPreviewAfterBroadcasting", &ZeltPluginPublishTest::GuestPreviewAfterBroadcasting,
                    Sent::kNothing},
        PublishCase{"CameraSwitchedWhileOffWithNoLocalView",
                    &ZeltPluginPublishTest::CameraSwitchedWhileOffWithNoLocalView, Sent::kPlaceholder},
        PublishCase{"PreviewAfterTheJoin", &ZeltPluginPublishTest::PreviewAfterTheJoin, Sent::kCamera},
        PublishCase{"PreviewAfterTheJoinWithTheCameraOff", &ZeltPluginPublishTest::PreviewAfterTheJoinWithTheCameraOff,
                    Sent::kPlaceholder}),
    [](const ::testing::TestParamInfo<PublishCase>& info) { return std::string(info.param.name); });

// One rule decides what the camera stream shows, whatever event changed
// what it depends on: a camera whose access was denied comes back at the
// next join, preview or camera switch once access is granted; "Cam" off or
// a camera mask while the connection is lost takes effect at once, and no
// camera frame leaves for the room after it, across the rejoin; the camera
// unplugged and plugged back gives way to the placeholder and back.
class ZeltPluginCameraRuleTest;
struct CameraRuleCase {
  const char* name;
  // Answers the local video element once the steps are done.
  std::function<PP_Instance(ZeltPluginCameraRuleTest&)> steps;
  Sent sent;
};
void PrintTo(const CameraRuleCase& c, std::ostream* os) { *os << c.name; }

class ZeltPluginCameraRuleTest : public ZeltPluginSessionTest, public ::testing::WithParamInterface<CameraRuleCase> {
 public:
  // Broadcasting in the room with access denied: the placeholder stands in
  // and the page hears why; then access is granted.
  PP_Instance DeniedAtTheJoinThenGranted() {
    Sim({{"sim", "authorization"}, {"media", "video"}, {"status", 2}});
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    WaitForPage({{"notify", "cameraNotAvailable"}, {"type", 1}});
    EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
    Sim({{"sim", "authorization"}, {"media", "video"}, {"status", 3}});
    return local;
  }
  PP_Instance GrantedThenJoinedAgain() {
    const PP_Instance local = DeniedAtTheJoinThenGranted();
    Leave();
    JoinAfresh();
    return local;
  }
  PP_Instance GrantedThenPreviewedAgain() {
    const PP_Instance local = DeniedAtTheJoinThenGranted();
    host_.Remove(local);
    return PreviewLocally();
  }
  PP_Instance GrantedThenCameraSwitched() {
    const PP_Instance local = DeniedAtTheJoinThenGranted();
    Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "camera-2"}, {"name", "camera"}});
    Post(engine_, {{"command", "deviceChanged"}, {"currentCameraDeviceId", "camera-2"}});
    return local;
  }
  PP_Instance GrantedThenAudienceAndBack() {
    const PP_Instance local = DeniedAtTheJoinThenGranted();
    Post(engine_, {{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 2}});
    ChangeRoleToBroadcaster();
    return local;
  }

  // In the room, sending the camera; then the connection is lost.
  PP_Instance SendingThenLost() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    EXPECT_TRUE(RunUntil([&] { return CameraStream().cameraFramesSent > 0; })) << "the camera is sent";
    Sim({{"sim", "connection"}, {"state", "lost"}});
    zelt::control::Flush();
    return local;
  }
  // The word took effect at once, before the rejoin; from here on no
  // camera frame may leave.
  void OffAtOnceThenRejoin(PP_Instance local) {
    zelt::control::Flush();
    EXPECT_FALSE(CameraStream().capturing) << "while the connection is lost";
    EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); })) << "while the connection is lost";
    sent_at_the_word_ = CameraStream().cameraFramesSent;
    Sim({{"sim", "connection"}, {"state", "rejoin"}});
    zelt::control::Flush();
  }
  PP_Instance CameraOffWhileLost() {
    const PP_Instance local = SendingThenLost();
    Post(engine_, VideoEnable("Cam", false));
    OffAtOnceThenRejoin(local);
    return local;
  }
  PP_Instance CameraMaskWhileLost() {
    const PP_Instance local = SendingThenLost();
    Post(engine_, {{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 2}});
    ChangeRoleToBroadcaster(true);
    OffAtOnceThenRejoin(local);
    return local;
  }

  PP_Instance CameraUnpluggedInTheRoom() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));
    Sim({{"sim", "device_unplug"}, {"kind", "camera"}, {"id", "camera-1"}});
    WaitForPage({{"notify", "cameraNotAvailable"}, {"type", 2}});
    return local;
  }
  PP_Instance CameraPluggedBackInTheRoom() {
    const PP_Instance local = CameraUnpluggedInTheRoom();
    EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
    Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "camera-1"}, {"name", "camera"}});
    EXPECT_TRUE(RunUntil([&] { return CameraStream().capturing; }));
    return local;
  }

  // Set by the cases of a word given while the connection is lost.
  std::optional<uint64_t> sent_at_the_word_;
};

TEST_P(ZeltPluginCameraRuleTest, TheCameraStreamFollowsTheRuleAtOnce) {
  const PP_Instance local = GetParam().steps(*this);
  zelt::control::Flush();
  const zelt::control::SendStreamState camera = CameraStream();
  EXPECT_TRUE(camera.published);
  if (GetParam().sent == Sent::kCamera) {
    EXPECT_TRUE(camera.capturing);
    EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));
    EXPECT_TRUE(RunUntil([&] { return CameraStream().cameraFramesSent > camera.cameraFramesSent; }));
    EXPECT_EQ(CameraStream().pushedFrames, camera.pushedFrames) << "no placeholder beside the camera";
    return;
  }
  EXPECT_FALSE(camera.capturing);
  EXPECT_TRUE(RunUntil([&] { return CameraStream().pushedFrames > camera.pushedFrames + 2; })) << "pushed";
  EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
  if (sent_at_the_word_) {
    EXPECT_EQ(CameraStream().cameraFramesSent, *sent_at_the_word_) << "camera frames left after the word";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltPluginCameraRuleTest,
    ::testing::Values(
        CameraRuleCase{"GrantedThenJoinedAgain", &ZeltPluginCameraRuleTest::GrantedThenJoinedAgain, Sent::kCamera},
        CameraRuleCase{"GrantedThenPreviewedAgain", &ZeltPluginCameraRuleTest::GrantedThenPreviewedAgain,
                       Sent::kCamera},
        CameraRuleCase{"GrantedThenCameraSwitched", &ZeltPluginCameraRuleTest::GrantedThenCameraSwitched,
                       Sent::kCamera},
        CameraRuleCase{"GrantedThenAudienceAndBack", &ZeltPluginCameraRuleTest::GrantedThenAudienceAndBack,
                       Sent::kCamera},
        CameraRuleCase{"CameraOffWhileLost", &ZeltPluginCameraRuleTest::CameraOffWhileLost, Sent::kPlaceholder},
        CameraRuleCase{"CameraMaskWhileLost", &ZeltPluginCameraRuleTest::CameraMaskWhileLost, Sent::kPlaceholder},
        CameraRuleCase{"CameraUnpluggedInTheRoom", &ZeltPluginCameraRuleTest::CameraUnpluggedInTheRoom,
                       Sent::kPlaceholder},
        CameraRuleCase{"CameraPluggedBackInTheRoom", &ZeltPluginCameraRuleTest::CameraPluggedBackInTheRoom,
                       Sent::kCamera}),
    [](const ::testing::TestParamInfo<CameraRuleCase>& info) { return std::string(info.param.name); });

// A broadcaster's preview made while the connection is lost publishes, as
// one in the room does: the room has the camera once the rejoin comes, and
// the page hears the stream connect. The role change after it finds the
// role already taken.
TEST_F(ZeltPluginSessionTest, APreviewWhileTheConnectionIsLostPublishesByTheRejoin) {
  const PP_Instance local = EmbedVideo(kLocal, "Cam");
  Post(engine_, {{"command", "preview"}, {"uid", kLocal}, {"isGuest", 1}});
  WaitForPage(kPreviewed);
  Join(engine_, kLocal);
  Sim({{"sim", "connection"}, {"state", "lost"}});
  zelt::control::Flush();
  host_.ClearEvents();

  Post(engine_, {{"command", "preview"}, {"uid", kLocal}});
  WaitForPage(kPreviewed);
  Sim({{"sim", "connection"}, {"state", "rejoin"}});
  zelt::control::Flush();
  ChangeRoleToBroadcaster();
  zelt::control::Flush();

  EXPECT_TRUE(CameraStream().published);
  const uint64_t sent = CameraStream().cameraFramesSent;
  EXPECT_TRUE(RunUntil([&] { return CameraStream().cameraFramesSent > sent + 2; })) << "the room has the camera";
  WaitForPage({{"notify", "streamStateConnected"}, {"uId", kLocal}, {"streamMark", "Cam"}, {"mute", false}});
  EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));
}

// A leave is final until the next join: a connection report that comes
// around it, before or after, leaves nothing of the room behind. The camera
// is off, so a room still counted would show as placeholder pushes.
enum class Report { kLost, kRejoin };
struct LeaveCase {
  const char* name;
  Report report;
  bool after_the_leave;  // the report reaches the adapter once the leave is done
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class ZeltPluginLeaveTest : public ZeltPluginSessionTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ZeltPluginLeaveTest, AConnectionReportAroundALeaveChangesNothingAfterIt) {
  // Long enough that nothing but the clock moved on purpose delivers it.
  constexpr std::chrono::hours kLate(1);
  constexpr std::chrono::milliseconds kPushPeriod(67);
  const LeaveCase& c = GetParam();
  const PP_Instance local = PreviewLocally();
  Join(engine_, kLocal);
  Post(engine_, VideoEnable("Cam", false));
  EXPECT_TRUE(RunUntil([&] { return CameraStream().pushesMade > 2; })) << "the placeholder stands in";
  if (c.report == Report::kRejoin) {
    Sim({{"sim", "connection"}, {"state", "lost"}});
    zelt::control::Flush();
  }
  const std::chrono::milliseconds late = c.after_the_leave ? kLate : std::chrono::milliseconds(0);
  ASSERT_EQ(c.report == Report::kLost ? zelt::control::LoseConnection(late) : zelt::control::Rejoin(late), "");
  if (!c.after_the_leave) zelt::control::Flush();

  Post(engine_, {{"command", "leaveChannel"}});
  ns::control::AdvanceClock(late);
  zelt::control::Flush();
  const uint64_t made = CameraStream().pushesMade;
  // A few push periods, on the clock and in frames of the local view, which
  // goes on showing the last picture pushed.
  ns::control::AdvanceClock(4 * kPushPeriod);
  const uint64_t shown = host_.graphics()->FramesShown(local);
  EXPECT_TRUE(RunUntil([&] { return host_.graphics()->FramesShown(local) >= shown + 4; }));
  EXPECT_EQ(CameraStream().pushesMade, made) << "pushed after the leave";
  EXPECT_FALSE(CameraStream().published);

  host_.ClearEvents();
  Post(engine_, VideoEnable("Rec", true));
  EXPECT_TRUE(PageHas(kNoNetworkForScreen));
  EXPECT_FALSE(NotificationPosted("StartScreenShare"));
  EXPECT_FALSE(HasDesktopStream());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltPluginLeaveTest,
    ::testing::Values(LeaveCase{"LostBeforeTheLeave", Report::kLost, false},
                      LeaveCase{"LostAfterTheLeave", Report::kLost, true},
                      LeaveCase{"RejoinBeforeTheLeave", Report::kRejoin, false},
                      LeaveCase{"RejoinAfterTheLeave", Report::kRejoin, true}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(ZeltPluginSessionTest, MarksLongerThanAMarkHoldsReachThePageCutAndPreviewTheirStream) {
  // The cut falls inside the two bytes of the "é".
  const std::string engineMark = std::string(30, 's') + "\xC3\xA9-and-more";
  const std::string pageMark(30, 's');
  Join(engine_, kLocal);
  Sim({{"sim", "remote_join"}, {"uid", kRemote}, {"stream", engineMark}, {"pattern", "solid"}});
  WaitForPage(RemoteJoined(kRemote, pageMark));

  const PP_Instance remote = EmbedVideo(kRemote, engineMark);
  Post(engine_, {{"command", "previewRemote"}, {"uid", kRemote}, {"streamMark", pageMark}});
  WaitForPage(kRemotePreviewed);
  WaitForPage({{"notify", "streamStateConnected"}, {"uId", kRemote}, {"streamMark", pageMark}});
  EXPECT_TRUE(RunUntil([&] { return Shows(remote, {{{10, 10}, kGreen}, {{310, 230}, kGreen}}); }));

  Sim({{"sim", "remote_leave"}, {"uid", kRemote}, {"stream", engineMark}});
  WaitForPage({{"notify", "remoteUserLeaved"}, {"uId", kRemote}, {"streamMark", pageMark}});
  for (const std::string& text : host_.PageTexts()) {
    const json event = json::parse(text, nullptr, false);
    if (event.contains("streamMark")) {
      EXPECT_EQ(event["streamMark"], pageMark) << text;
    }
  }
}

// While the placeholder picture is pushed, a local preview started again
// (the page embedded its local element anew) or a role change that starts
// the camera's preview leaves capture off, and the local view shows the
// placeholder.
class ZeltPluginLocalViewTest;
struct LocalViewCase {
  const char* name;
  // Answers the local video element once the steps are done.
  std::function<PP_Instance(ZeltPluginLocalViewTest&)> steps;
};
void PrintTo(const LocalViewCase& c, std::ostream* os) { *os << c.name; }

class ZeltPluginLocalViewTest : public ZeltPluginSessionTest,
                                public ::testing::WithParamInterface<LocalViewCase> {
 public:
  // Removal destroys the element's sinker; the page previews again for the
  // new element.
  PP_Instance EmbedAgainAndPreview(PP_Instance local) {
    host_.Remove(local);
    host_.ClearEvents();
    return PreviewLocally();
  }
  PP_Instance CameraOffThenEmbedAgain() {
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    EXPECT_TRUE(RunUntil([&] { return ShowsMirroredCamera(local); }));
    Post(engine_, VideoEnable("Cam", false));
    EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
    return EmbedAgainAndPreview(local);
  }
  PP_Instance CameraDeniedThenEmbedAgain() {
    Sim({{"sim", "authorization"}, {"media", "video"}, {"status", 2}});
    const PP_Instance local = PreviewLocally();
    Join(engine_, kLocal);
    EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
    return EmbedAgainAndPreview(local);
  }
  PP_Instance TeacherWithTheCameraMask() {
    const PP_Instance local = PreviewLocally({{"isGuest", 1}});
    Join(engine_, kLocal);
    Post(engine_, {{"command", "changeRole"},
                   {"uid", kLocal},
                   {"roleType", 1},
                   {"enableVideo", 1},
                   {"enableCameraMask", true}});
    return local;
  }
};

TEST_P(ZeltPluginLocalViewTest, ThePlaceholderStaysInTheCamerasPlace) {
  const PP_Instance local = GetParam().steps(*this);
  EXPECT_FALSE(CameraStream().capturing);
  EXPECT_TRUE(RunUntil([&] { return ShowsPlaceholder(local); }));
  const uint64_t pushed = CameraStream().pushedFrames;
  EXPECT_TRUE(RunUntil([&] { return CameraStream().pushedFrames > pushed; })) << "still pushed";
  EXPECT_FALSE(CameraStream().capturing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltPluginLocalViewTest,
    ::testing::Values(LocalViewCase{"CameraOffThenEmbedAgain", &ZeltPluginLocalViewTest::CameraOffThenEmbedAgain},
                      LocalViewCase{"CameraDeniedThenEmbedAgain",
                                    &ZeltPluginLocalViewTest::CameraDeniedThenEmbedAgain},
                      LocalViewCase{"TeacherWithTheCameraMask", &ZeltPluginLocalViewTest::TeacherWithTheCameraMask}),
    [](const ::testing::TestParamInfo<LocalViewCase>& info) { return std::string(info.param.name); });

}  // namespace
