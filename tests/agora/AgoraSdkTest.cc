// The Agora SDK stand-in on its own: the process's engine, the channel and
// its remote users, the camera, reports, devices, and its threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AgoraRtcKit/AgoraRtcDefaultRenderer.h"
#include "AgoraRtcKit/AgoraRtcEngineKit.h"
#include "Foundation/RunLoop.h"
#include "RecordingDelegate.h"
#include "RecordingRenderer.h"
#include "agora_control.h"
#include "media_control.h"

namespace {

using agora::control::Picture;
using Lines = std::vector<std::string>;

// Passed to every engine fetch in SetUp. The first-engine test checks that the control layer still
// reports this id after a later fetch with another id.
constexpr const char* kAppId = "00112233445566778899aabbccddeeff";

// Only size and rotation are set; every other Picture field keeps its default. Rotation counts
// quarter turns: 0 to 3 are accepted, and 4 is refused.
Picture Quadrants(int32_t width, int32_t height, int64_t rotation = 0) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rotation = rotation;
  return picture;
}

// Each test starts with both control layers reset, a fresh RecordingDelegate and the process's
// engine. The fixture holds the delegate strongly because the kit only holds it weakly.
class AgoraSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both resets come before the engine fetch, so the fetch below is the first one the control
    // layer sees in each test.
    agora::control::Reset();
    media::control::Reset();
    delegate_ = std::make_shared<RecordingDelegate>();
    kit_ = AgoraRtcEngineKit::sharedEngineWithAppId(kAppId, delegate_);
  }
  void TearDown() override {
    // The control state is reset before the fixture drops its engine reference.
    agora::control::Reset();
    kit_.reset();
    // What the engine queued for the main thread runs here, not in the next
    // test.
    ns::RunLoop::main().runOnce();
  }

  // Joins and waits until the delegate heard it.
  void Join(uint64_t uid = 5) {
    // ASSERT inside a void helper ends only the helper, so callers should not count on the test
    // stopping here.
    ASSERT_EQ(kit_->joinChannelByToken(std::nullopt, "room", std::nullopt, uid, nullptr), 0);
    ASSERT_TRUE(Hear("didJoinChannel(room, " + std::to_string(uid) + ")"));
  }

  // Runs the main loop until the delegate heard the line.
  bool Hear(const std::string& line) {
    // The whole list is searched on every turn, so a matching line heard earlier in the test also
    // counts. The wait uses the default ten-second timeout.
    const bool heard = RunMainLoopUntil([&] {
      const Lines lines = delegate_->Lines();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
    // Failure is recorded here and false is still returned, so callers can ASSERT_TRUE on the
    // result to stop.
    if (!heard) ADD_FAILURE() << "never heard " << line;
    return heard;
  }

  std::shared_ptr<RecordingDelegate> delegate_;
  std::shared_ptr<AgoraRtcEngineKit> kit_;
};

// A second fetch returns the same engine and keeps the first application id, but it points the
// delegate at the new one.
TEST_F(AgoraSdkTest, OneEngineForTheProcessWithAWeakDelegate) {
  auto second = std::make_shared<RecordingDelegate>();
  EXPECT_EQ(AgoraRtcEngineKit::sharedEngineWithAppId("ffffffffffffffffffffffffffffffff", second), kit_);
  EXPECT_EQ(agora::control::AppId(), kAppId) << "the first call's application id counts";
  EXPECT_EQ(kit_->delegate().lock(), second) << "every call points the delegate anew";

  // Control calls answer an empty string on success and a message on refusal.
  ASSERT_EQ(agora::control::RaiseWarning(8), "");
  // Only the newest delegate hears the warning; the fixture's delegate is checked to have heard
  // nothing.
  ASSERT_TRUE(RunMainLoopUntil([&] { return !second->Lines().empty(); }));
  EXPECT_EQ(second->Lines(), Lines{"didOccurWarning(8)"});
  EXPECT_TRUE(delegate_->Lines().empty());

  // Held weakly: a delegate that goes hears nothing and nothing breaks.
  ASSERT_EQ(agora::control::RaiseError(9), "");
  // The error was queued before the delegate went, so the runOnce below delivers it with nobody
  // left to hear it. The test passes if that does not crash.
  second.reset();
  EXPECT_TRUE(kit_->delegate().expired());
  EXPECT_FALSE(agora::control::EngineInUse());
  ns::RunLoop::main().runOnce();
}

TEST_F(AgoraSdkTest, JoinIsReportedLaterOnTheMainQueue) {
  // Join answers 0 at once, but the delegate hears nothing until the main loop turns. While that
  // join stands, a second one is rejected.
  ASSERT_EQ(kit_->joinChannelByToken(std::string("secret"), "room", std::nullopt, 5, nullptr), 0);
  EXPECT_TRUE(delegate_->Lines().empty()) << "the join is reported when the main loop turns";
  EXPECT_EQ(kit_->joinChannelByToken(std::nullopt, "room", std::nullopt, 6, nullptr),
            -AgoraErrorCodeJoinChannelRejected);
  ASSERT_TRUE(Hear("didJoinChannel(room, 5)"));
  EXPECT_TRUE(delegate_->AllOnMainThread());
  const Lines calls = agora::control::Calls();
  // The journal writes "token" in place of the secret and "nil" for absent optionals.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "joinChannelByToken(token, room, nil, 5, nil)"), calls.end())
      << "the journal never shows the token";

  // With a join block the block hears it, not the delegate; uid 0 gets one.
  ASSERT_EQ(kit_->leaveChannel(nullptr), 0);
  // The polling below relies on the uid handed to the block never being 0.
  uint64_t given = 0;
  ASSERT_EQ(kit_->joinChannelByToken(std::nullopt, "room-2", std::nullopt, 0,
                                     [&](const std::string&, uint64_t uid, int64_t) { given = uid; }),
            0);
  ASSERT_TRUE(RunMainLoopUntil([&] { return given != 0; }));
  EXPECT_EQ(agora::control::CurrentState().uid, given);
  // The only delegate line is the first join, because the block, not the delegate, hears the
  // second join.
  EXPECT_EQ(delegate_->Lines().size(), 1u);
}

TEST_F(AgoraSdkTest, BadJoinsAreRefused) {
  // Refused names here are empty, 65 characters long, containing a slash, and non-ASCII.
  for (const std::string& channel : {std::string(), std::string(65, 'a'), std::string("a/b"), std::string("é")}) {
    EXPECT_EQ(kit_->joinChannelByToken(std::nullopt, channel, std::nullopt, 5, nullptr),
              -AgoraErrorCodeInvalidArgument)
        << channel;
  }
  // A uid of 2^32 is refused, so accepted uids fit in 32 bits. After all these refusals the state
  // is still not joined.
  EXPECT_EQ(kit_->joinChannelByToken(std::nullopt, "room", std::nullopt, uint64_t{1} << 32, nullptr),
            -AgoraErrorCodeInvalidArgument);
  EXPECT_FALSE(agora::control::CurrentState().joined);
}

TEST_F(AgoraSdkTest, JoinAfterLeaveDropsTheOldSessionsReports) {
  ASSERT_EQ(agora::control::RemoteJoin(7, Quadrants(32, 32)), "");
  // Join and leave happen before the loop turns. The reports queued for that first session are
  // dropped, so only the second session's lines arrive, join first.
  ASSERT_EQ(kit_->joinChannelByToken(std::nullopt, "room", std::nullopt, 5, nullptr), 0);
  ASSERT_EQ(kit_->leaveChannel(nullptr), 0);
  ASSERT_EQ(kit_->joinChannelByToken(std::nullopt, "room", std::nullopt, 6, nullptr), 0);
  ASSERT_TRUE(Hear("didJoinedOfUid(7)"));
  EXPECT_EQ(delegate_->Lines(), (Lines{"didJoinChannel(room, 6)", "didJoinedOfUid(7)"}));
}

TEST_F(AgoraSdkTest, RemoteUsersComeGoAndSendTheirPictureOnTheRenderThread) {
  ASSERT_EQ(agora::control::RemoteJoin(7, Quadrants(64, 48, 1)), "") << "users already there are heard on joining";
  // A uid that is already present is refused, and so is uid 0.
  EXPECT_NE(agora::control::RemoteJoin(7, Quadrants(64, 48)), "");
  EXPECT_NE(agora::control::RemoteJoin(0, Quadrants(64, 48)), "");
  ASSERT_EQ(kit_->enableVideo(), 0);
  Join();
  ASSERT_TRUE(Hear("didJoinedOfUid(7)"));

  auto renderer = std::make_shared<RecordingRenderer>();
  std::weak_ptr<RecordingRenderer> held = renderer;
  ASSERT_EQ(kit_->setRemoteVideoRenderer(renderer, 7), 0);
  // The fixture drops its own reference; the weak pointer stays alive only because the kit now
  // holds the renderer.
  renderer.reset();
  ASSERT_FALSE(held.expired()) << "the kit holds a renderer it uses";
  // Frames arrive on the render thread, so the test waits for two of them rather than reading at
  // once.
  ASSERT_TRUE(held.lock()->WaitForFrames(2));
  const RecordingRenderer::Frame frame = held.lock()->LastFrame();
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 48);
  EXPECT_EQ(frame.rotation, 1) << "quarter turns, as the kit gives them";
  EXPECT_EQ(frame.first_y, picture::kRed.y);
  // For a 64x48 picture the U plane starts at byte 64*48 = 3072, right after Y.
  EXPECT_EQ(frame.first_u, picture::kRed.u) << "packed I420: the U plane follows the Y plane at once";
  EXPECT_NE(frame.thread, std::this_thread::get_id());
  // The renderer was told to initialize and start, with no stop yet.
  EXPECT_EQ(held.lock()->LifeCycle(), (Lines{"initialize", "start"}));

  ASSERT_EQ(agora::control::RemoteJoin(9, Quadrants(16, 16)), "");
  ASSERT_TRUE(Hear("didJoinedOfUid(9)"));
  ASSERT_EQ(agora::control::RemoteLeave(7), "");
  ASSERT_TRUE(Hear("didOfflineOfUid(7, 0)"));
  // Leaving a second time is refused, and the remote list keeps only user 9.
  EXPECT_NE(agora::control::RemoteLeave(7), "");
  EXPECT_EQ(agora::control::CurrentState().remoteUsers, std::vector<uint64_t>{9});

  // Leaving lets go of the remote renderers.
  ASSERT_EQ(kit_->leaveChannel(nullptr), 0);
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(agora::control::RemoteRenderer(7), nullptr);
}

TEST_F(AgoraSdkTest, RenderersAreHeldWhileUsedAndToldTheirLifeCycle) {
  auto first = std::make_shared<RecordingRenderer>();
  auto second = std::make_shared<RecordingRenderer>();
  ASSERT_EQ(kit_->setRemoteVideoRenderer(first, 7), 0);
  ASSERT_EQ(kit_->setRemoteVideoRenderer(second, 7), 0);
  // Replacing the renderer for a uid runs the old one through stop and dispose, and the kit lets
  // go of it. This works before any join.
  EXPECT_EQ(first->LifeCycle(), (Lines{"initialize", "start", "stop", "dispose"}));
  EXPECT_EQ(first.use_count(), 1);
  ASSERT_EQ(kit_->setRemoteVideoRenderer(nullptr, 7), 0);
  EXPECT_EQ(second.use_count(), 1);
  // A remote renderer for uid 0 is refused.
  EXPECT_EQ(kit_->setRemoteVideoRenderer(second, 0), -AgoraErrorCodeInvalidArgument);

  // A view-less default renderer takes a stream and shows nothing.
  AgoraRtcVideoCanvas canvas;
  // A default canvas with no view installs a default renderer whose view is null. Passing nullptr
  // removes it.
  ASSERT_EQ(kit_->setupLocalVideo(&canvas), 0);
  auto local = std::dynamic_pointer_cast<AgoraRtcDefaultRenderer>(agora::control::LocalRenderer());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->view(), nullptr);
  ASSERT_EQ(kit_->setupLocalVideo(nullptr), 0);
  EXPECT_EQ(agora::control::LocalRenderer(), nullptr);
}

TEST_F(AgoraSdkTest, TheCameraDeliversAtTheProfilesSizeOnItsOwnThread) {
  auto renderer = std::make_shared<RecordingRenderer>();
  ASSERT_EQ(kit_->setLocalVideoRenderer(renderer), 0);
  ASSERT_EQ(kit_->setVideoProfile(AgoraVideoProfileLandscape240P, false), 0);
  ASSERT_EQ(kit_->startPreview(), 0);
  // This is read immediately, so it shows only that nothing arrived by then. Frames begin once
  // video is enabled.
  EXPECT_EQ(renderer->FrameCount(), 0u) << "no frames while video is off";
  ASSERT_EQ(kit_->enableVideo(), 0);
  ASSERT_TRUE(renderer->WaitForFrames(1));
  // The 240P landscape profile gives 320x240 frames, delivered on a thread other than the test's.
  EXPECT_EQ(renderer->LastFrame().width, 320);
  EXPECT_EQ(renderer->LastFrame().height, 240);
  EXPECT_NE(renderer->LastFrame().thread, std::this_thread::get_id());

  struct Case {
    AgoraVideoProfile profile;
    bool swap;
    Picture camera;
    int32_t width;
    int32_t height;
    int64_t rotation;
  };
  for (const Case& c : {
           // The cases trace as follows. 120P gives 160x120. 480P with swap exchanges 640x480 into
           // 480x640. A camera picture with its own size and rotation (100x60, 3 quarter turns)
           // overrides the profile's size.
           Case{AgoraVideoProfileLandscape120P, false, Picture{}, 160, 120, 0},
           Case{AgoraVideoProfileLandscape480P, true, Picture{}, 480, 640, 0},
           Case{AgoraVideoProfileLandscape120P, false, Quadrants(100, 60, 3), 100, 60, 3},
       }) {
    ASSERT_EQ(kit_->setVideoProfile(c.profile, c.swap), 0);
    ASSERT_EQ(agora::control::SetCamera(c.camera), "");
    // The test polls on the last frame, because frames from the previous case may still arrive
    // first.
    ASSERT_TRUE(RunMainLoopUntil([&] {
      const RecordingRenderer::Frame frame = renderer->LastFrame();
      return frame.width == c.width && frame.height == c.height && frame.rotation == c.rotation;
    })) << c.width << "x" << c.height << " never came";
  }

  ASSERT_EQ(kit_->stopPreview(), 0);
  const size_t stopped = renderer->FrameCount();
  // Preview resumes after stop, so the wait is for one frame beyond the count taken at stop.
  ASSERT_EQ(kit_->startPreview(), 0);
  ASSERT_TRUE(renderer->WaitForFrames(stopped + 1));
  ASSERT_EQ(kit_->disableVideo(), 0);
  const size_t disabled = renderer->FrameCount();
  ASSERT_EQ(kit_->setLocalVideoRenderer(nullptr), 0);
  // The count is unchanged even after the renderer is removed, so disabling video stopped frames
  // immediately. The kit has also let go of the renderer.
  EXPECT_EQ(renderer->FrameCount(), disabled) << "disabled video stops the camera at once";
  EXPECT_EQ(renderer.use_count(), 1);
}

TEST_F(AgoraSdkTest, BadPicturesAreRefused) {
  Picture rotated = Quadrants(8, 8, 4);
  // Refused pictures here are zero width, negative height, width 5000 and rotation 4. Each one is
  // refused both as a remote user's picture and as the camera's.
  for (const Picture& picture : {Quadrants(0, 8), Quadrants(8, -1), Quadrants(5000, 8), rotated}) {
    EXPECT_NE(agora::control::RemoteJoin(3, picture), "");
    EXPECT_NE(agora::control::SetCamera(picture), "");
  }
  EXPECT_EQ(agora::control::SetCamera(Picture{}), "") << "the camera may keep the profile's size";
  // The refused RemoteJoin calls added no users.
  EXPECT_TRUE(agora::control::CurrentState().remoteUsers.empty());
}

TEST_F(AgoraSdkTest, VolumeReportsComeWhileJoined) {
  ASSERT_EQ(kit_->enableAudioVolumeIndication(250, 3), 0);
  // An interval of 250 ms with a second argument of 3 is accepted; 11 in that place is refused.
  EXPECT_EQ(kit_->enableAudioVolumeIndication(250, 11), -AgoraErrorCodeInvalidArgument);
  ASSERT_EQ(agora::control::RemoteJoin(7, Quadrants(8, 8)), "");
  ASSERT_EQ(agora::control::SetSpeakingVolume(7, 90), "");
  // Uid 0 is the local speaker. A uid not in the channel (8) and a volume of 256 are both refused.
  ASSERT_EQ(agora::control::SetSpeakingVolume(0, 40), "");
  EXPECT_NE(agora::control::SetSpeakingVolume(8, 40), "");
  EXPECT_NE(agora::control::SetSpeakingVolume(7, 256), "");
  Join();
  // The total is the sum of the speakers listed: 40 + 90 = 130.
  ASSERT_TRUE(Hear("volumes(0:40 7:90 total 130)"));

  ASSERT_EQ(kit_->muteLocalAudioStream(true), 0);
  // Muting the local stream drops uid 0 from the report, leaving a total of 90.
  ASSERT_TRUE(Hear("volumes(7:90 total 90)"));
  ASSERT_EQ(agora::control::SetSpeakingVolume(7, 0), "");
  // A speaker whose volume is 0 is left out of the report.
  ASSERT_TRUE(Hear("volumes(total 0)")) << "a report comes also when nobody speaks";

  const size_t heard = delegate_->Lines().size();
  // Three more lines are awaited with no further steering, so reports keep coming on their own.
  ASSERT_TRUE(RunMainLoopUntil([&] { return delegate_->Lines().size() >= heard + 3; })) << "reports keep coming";

  ASSERT_EQ(kit_->leaveChannel(nullptr), 0);
  // This turn delivers whatever was already queued before the count is taken.
  ns::RunLoop::main().runOnce();
  const size_t after_leave = delegate_->Lines().size();
  // Nothing to await here: a report due after leaving would come in 250 ms.
  RunMainLoopUntil([] { return false; }, std::chrono::milliseconds(600));
  EXPECT_EQ(delegate_->Lines().size(), after_leave);
}

TEST_F(AgoraSdkTest, ChannelReportsEveryTwoSecondsAndOnDemand) {
  ASSERT_EQ(agora::control::RemoteJoin(7, Quadrants(8, 8)), "");
  Join();
  // The first periodic stats count 2 users, the local one plus user 7, with zero video bitrates.
  // Quality is reported for uid 0 and for 7.
  ASSERT_TRUE(Hear("rtcStats(users 2, tx video 0, rx video 0)"));
  EXPECT_TRUE(Hear("networkQuality(0, 1, 1)"));
  EXPECT_TRUE(Hear("networkQuality(7, 1, 1)"));

  AgoraChannelStats stats;
  stats.userCount = 12;
  stats.txVideoKBitrate = 3;
  ASSERT_EQ(agora::control::ReportRtcStats(stats), "");
  // Uid 9 is not in the channel and is still accepted. The line prints the two qualities as their
  // integer enum values.
  ASSERT_EQ(agora::control::ReportNetworkQuality(9, AgoraNetworkQualityBad, AgoraNetworkQualityPoor), "");
  ASSERT_EQ(agora::control::RaiseConnection(agora::control::Connection::kInterrupted), "");
  ASSERT_EQ(agora::control::RaiseConnection(agora::control::Connection::kLost), "");
  ASSERT_EQ(agora::control::RaiseConnection(agora::control::Connection::kBanned), "");
  ASSERT_EQ(agora::control::RaiseError(-1), "");
  ASSERT_TRUE(Hear("didOccurError(-1)"));
  // In the order asked for; the periodic reports may come in between.
  const Lines expected = {"rtcStats(users 12, tx video 3, rx video 0)", "networkQuality(9, 4, 3)", "interrupted",
                          "lost", "banned", "didOccurError(-1)"};
  Lines on_demand;
  // This keeps only the expected lines, in the order they were received. A duplicate of an
  // expected line would still fail the comparison.
  for (const std::string& line : delegate_->Lines()) {
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) on_demand.push_back(line);
  }
  EXPECT_EQ(on_demand, expected);
  EXPECT_TRUE(delegate_->AllOnMainThread());
}

TEST_F(AgoraSdkTest, DevicesComeFromTheMachine) {
  // The plugged camera is listed after camera-1. Render and unknown types list nothing.
  ASSERT_EQ(media::control::PlugDevice(media::control::DeviceKind::kCamera, {"camera-2", "Side camera"}), "");
  struct Case {
    AgoraMediaDeviceType type;
    std::vector<std::string> ids;
  };
  for (const Case& c : {
           Case{AgoraMediaDeviceTypeVideoCapture, {"camera-1", "camera-2"}},
           Case{AgoraMediaDeviceTypeAudioRecording, {"microphone-1"}},
           Case{AgoraMediaDeviceTypeAudioPlayout, {"41", "57"}},
           Case{AgoraMediaDeviceTypeVideoRender, {}},
           Case{AgoraMediaDeviceTypeUnknown, {}},
       }) {
    std::vector<std::string> ids;
    for (const AgoraRtcDeviceInfo& info : kit_->enumerateDevices(c.type)) {
      EXPECT_EQ(info.type, c.type);
      ids.push_back(info.deviceId);
    }
    EXPECT_EQ(ids, c.ids) << "type " << c.type;
  }
  // Index 1 is the plugged camera.
  EXPECT_EQ(kit_->enumerateDevices(AgoraMediaDeviceTypeVideoCapture)[1].deviceName, "Side camera");

  EXPECT_EQ(kit_->setDevice(AgoraMediaDeviceTypeAudioPlayout, "57"), 0);
  EXPECT_EQ(agora::control::SelectedDevice(AgoraMediaDeviceTypeAudioPlayout), "57");
  // An id that is not listed is refused, and so is the unknown type.
  EXPECT_EQ(kit_->setDevice(AgoraMediaDeviceTypeAudioPlayout, "58"), -AgoraErrorCodeInvalidArgument);
  EXPECT_EQ(kit_->setDevice(AgoraMediaDeviceTypeUnknown, "57"), -AgoraErrorCodeInvalidArgument);
  // After this, setDevice answers -9 and leaves the capture selection empty.
  agora::control::FailCall(agora::control::Call::kSetDevice, -9);
  EXPECT_EQ(kit_->setDevice(AgoraMediaDeviceTypeVideoCapture, "camera-1"), -9);
  EXPECT_EQ(agora::control::SelectedDevice(AgoraMediaDeviceTypeVideoCapture), "");
}

TEST_F(AgoraSdkTest, DeviceVolumesRunFrom0To255PerType) {
  struct Case {
    AgoraMediaDeviceType type;
    int volume;
    int result;
  };
  for (const Case& c : {
           Case{AgoraMediaDeviceTypeAudioRecording, 0, 0},
           Case{AgoraMediaDeviceTypeAudioRecording, 255, 0},
           Case{AgoraMediaDeviceTypeAudioPlayout, 37, 0},
           Case{AgoraMediaDeviceTypeAudioPlayout, 256, -AgoraErrorCodeInvalidArgument},
           Case{AgoraMediaDeviceTypeAudioPlayout, -1, -AgoraErrorCodeInvalidArgument},
           Case{AgoraMediaDeviceTypeVideoCapture, 10, -AgoraErrorCodeInvalidArgument},
       }) {
    // Volumes run from 0 to 255 for recording and playout only. Out-of-range values and the video
    // type are refused.
    EXPECT_EQ(kit_->setDeviceVolume(c.type, c.volume), c.result) << c.type << " " << c.volume;
  }
  // Each type keeps its last accepted value. Recording ends at 255, the last of 0 and 255. Playout
  // stays at 37 because 256 and -1 were refused.
  EXPECT_EQ(kit_->getDeviceVolume(AgoraMediaDeviceTypeAudioRecording), 255);
  EXPECT_EQ(kit_->getDeviceVolume(AgoraMediaDeviceTypeAudioPlayout), 37);
  EXPECT_EQ(kit_->getDeviceVolume(AgoraMediaDeviceTypeVideoCapture), -AgoraErrorCodeInvalidArgument);
}

// Steering from other threads while the main thread runs the engine: the
// thread sanitizer build checks that nothing races.
TEST_F(AgoraSdkTest, SteeringFromOtherThreadsWhileTheEngineRuns) {
  ASSERT_EQ(kit_->enableVideo(), 0);
  ASSERT_EQ(kit_->enableAudioVolumeIndication(10, 3), 0);
  auto local = std::make_shared<RecordingRenderer>();
  auto remote = std::make_shared<RecordingRenderer>();
  // The flag is shared by reference with both steering threads, which are joined before the test
  // ends.
  std::atomic<bool> stop{false};
  std::vector<std::thread> steering;
  for (uint64_t uid : {7, 8}) {
    // Each thread loops over join, volume, camera, quality report and leave for its own uid, and
    // discards the results. Widths cycle through 16, 18, 20 and 22, and volumes stay under 200.
    steering.emplace_back([&stop, uid] {
      for (int i = 0; !stop.load(); ++i) {
        agora::control::RemoteJoin(uid, Quadrants(16 + 2 * (i % 4), 16));
        agora::control::SetSpeakingVolume(uid, i % 200);
        agora::control::SetCamera(Quadrants(8, 8, i % 4));
        agora::control::ReportNetworkQuality(uid, AgoraNetworkQualityGood, AgoraNetworkQualityGood);
        agora::control::RemoteLeave(uid);
        // Paced, so the main loop keeps up with the messages.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(kit_->joinChannelByToken(std::nullopt, "room", std::nullopt, 5, nullptr), 0);
    // The results are unchecked because the steering threads may change the state at any moment.
    kit_->setRemoteVideoRenderer(remote, 7);
    kit_->setLocalVideoRenderer(local);
    kit_->startPreview();
    RunMainLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    kit_->stopPreview();
    kit_->leaveChannel(nullptr);
  }
  // Frames still reach the camera's renderer while the steering goes on:
  // awaited, as short previews on a busy machine may have caught none.
  kit_->startPreview();
  // The wait is for one frame beyond the current count.
  EXPECT_TRUE(local->WaitForFrames(local->FrameCount() + 1));
  kit_->stopPreview();
  // The threads are stopped and joined before the test checks that every delegate message came on
  // the main thread.
  stop = true;
  for (std::thread& thread : steering) thread.join();
  EXPECT_TRUE(delegate_->AllOnMainThread());
}

}  // namespace
