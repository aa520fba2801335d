// The Agora adapter over the SDK stand-in, behind a real engine element in
// the in-process page host: set-up, commands as kit calls, devices,
// sinkers, the kit's messages as page events, teardown.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "AgoraRtcKit/AgoraRtcDefaultRenderer.h"
#include "AgoraRtcKit/AgoraRtcEngineKit.h"
#include "AgoraAppIdSetting.h"
#include "Foundation/RunLoop.h"
#include "HostApplicationConfig.h"
#include "PPApiRTCInstance.h"
#include "PluginFixture.h"
#include "VideoEngineAgora.h"
#include "agora_control.h"
#include "foundation_control.h"
#include "media_control.h"

namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;
using agora::control::Call;

// A remote user's picture of the given size, 32 by 32 unless stated, to hand to
// agora::control::RemoteJoin.
agora::control::Picture Picture(int32_t width = 32, int32_t height = 32) {
  agora::control::Picture picture;
  picture.width = width;
  picture.height = height;
  return picture;
}

// Each test starts from reset agora and media control state. It ends with the plug-in torn down,
// the control state reset once more, and one pass of the main run loop, so that work queued by the
// teardown runs before the next test.
class AgoraAdapterTest : public PluginFixture {
 protected:
  void SetUp() override {
    agora::control::Reset();
    media::control::Reset();
    PluginFixture::SetUp();
  }
  void TearDown() override {
    // The plug-in goes first, so that its teardown calls land before the control state is cleared.
    PluginFixture::TearDown();
    agora::control::Reset();
    ns::RunLoop::main().runOnce();
  }

  // The engine as the host application had it before the element came.
  std::shared_ptr<AgoraRtcEngineKit> EngineBeforehand() {
    // The shared engine, fetched with the built-in app id before any element exists, so that a
    // test can set volumes or inject failures that the element's set-up then meets.
    return AgoraRtcEngineKit::sharedEngineWithAppId(AgoraAppIdSetting::kBuiltInAppId, nullptr);
  }

  // Embeds the engine element and forgets what its set-up did.
  void Start() {
    // Engine type 0; the calls and page events of set-up are dropped, so each test sees only what
    // it causes itself.
    engine_id_ = EmbedEngine(0);
    agora::control::ClearCalls();
    TakePage();
  }

  // Null when the element's engine is some other adapter; SetUpCallsTheKitInOrder checks that type
  // 0 gives this one.
  VideoEngineAgora* Adapter() const { return dynamic_cast<VideoEngineAgora*>(engine()->rtcEngine()); }

  // The kit calls a page message made.
  Lines CallsOf(const json& message) {
    // Cleared first, and read right after Post, so only the calls made while the message is
    // handled are caught; anything queued for a later loop turn is not.
    agora::control::ClearCalls();
    Post(engine_id_, message);
    return agora::control::Calls();
  }

  // Runs the loop until the page got an event with this "notify" that the
  // filter accepts; answers it (null after the time-out). Events seen on
  // the way are passed over.
  json AwaitEvent(const std::string& notify, const std::function<bool(const json&)>& accept = nullptr) {
    json found;
    // seen_ outlives each call: events taken while waiting for one notify stay for later
    // AwaitEvent calls and for direct checks of seen_.
    host_->RunUntil([&] {
      for (json& event : TakePage()) seen_.push_back(std::move(event));
      for (size_t i = 0; i < seen_.size(); ++i) {
        if (seen_[i].value("notify", "") != notify || (accept && !accept(seen_[i]))) continue;
        found = seen_[i];
        // Erases the match and everything before it, so skipped earlier events are dropped while
        // later ones stay queued.
        seen_.erase(seen_.begin(), seen_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return true;
      }
      return false;
    }, std::chrono::seconds(10));
    // On a time-out found stays null; the failure is recorded and the test goes on with a null
    // json.
    if (found.is_null()) ADD_FAILURE() << "no \"" << notify << "\" event";
    return found;
  }

  void Join(uint32_t uid = 5) {
    // Uid 5 by default, the local user most tests use.
    Post(engine_id_, {{"command", "joinChannel"}, {"uId", uid}, {"cId", "room"}});
    AwaitEvent("didJoinChannel");
  }

  // The engine element made by Start, the target of Post and CallsOf.
  PP_Instance engine_id_ = 0;
  // Page events taken but not yet matched, oldest first.
  std::vector<json> seen_;
};

TEST_F(AgoraAdapterTest, SetUpCallsTheKitInOrder) {
  // No Start here: its ClearCalls would drop exactly the set-up calls this test checks.
  engine_id_ = EmbedEngine(0);
  // The set-up order: profile, dual stream off, the vpio parameter, then each device volume read
  // and raised to 125 (type 1, playout, before type 0, recording), volume indication every 250
  // with 3, and video last.
  ASSERT_NE(Adapter(), nullptr) << "engine type 0 gives the Agora adapter";
  EXPECT_EQ(agora::control::Calls(), (Lines{
      "sharedEngineWithAppId(appId, delegate)",
      "setChannelProfile(1)",
      "enableDualStreamMode(NO)",
      R"(setParameters({"che.audio.use.vpio": true}))",
      "getDeviceVolume(1)",
      "setDeviceVolume(1, 125)",
      "getDeviceVolume(0)",
      "setDeviceVolume(0, 125)",
      "enableAudioVolumeIndication(250, 3)",
      "enableVideo()",
  }));
  EXPECT_EQ(agora::control::AppId(), AgoraAppIdSetting::kBuiltInAppId);
  EXPECT_TRUE(agora::control::EngineInUse());
  const agora::control::State state = agora::control::CurrentState();
  EXPECT_EQ(state.channelProfile, AgoraChannelProfileLiveBroadcasting);
  EXPECT_EQ(state.volumeIndicationInterval, 250);
  EXPECT_TRUE(state.videoEnabled);
  EXPECT_TRUE(TakePage().empty()) << "a set-up that succeeds posts nothing";
}

TEST_F(AgoraAdapterTest, DefaultVolumesAreAtLeast125) {
  struct Case {
    int playout;
    int recording;
    int playout_after;
    int recording_after;
  };
  // A volume below 125 is raised to 125 and one at or above is kept: 100 and 124 and 0 become 125,
  // while 125, 200 and 255 stay.
  for (const Case& c : {Case{100, 200, 125, 200}, Case{124, 125, 125, 125}, Case{0, 255, 125, 255}}) {
    std::shared_ptr<AgoraRtcEngineKit> kit = EngineBeforehand();
    ASSERT_EQ(kit->setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, c.playout), 0);
    ASSERT_EQ(kit->setDeviceVolume(AgoraMediaDeviceTypeAudioRecording, c.recording), 0);
    const PP_Instance engine_id = EmbedEngine(0);
    EXPECT_EQ(kit->getDeviceVolume(AgoraMediaDeviceTypeAudioPlayout), c.playout_after) << c.playout;
    EXPECT_EQ(kit->getDeviceVolume(AgoraMediaDeviceTypeAudioRecording), c.recording_after) << c.recording;
    // Removing the element lets the next case's set-up run afresh against the same shared engine.
    host_->Remove(engine_id);
  }
}

TEST_F(AgoraAdapterTest, SetUpFailuresArePostedWhileTheElementIsMade) {
  struct Case {
    Call call;
    int code;
    json event;
  };
  for (const Case& c : {
           Case{Call::kEnableVideo, 5,
                {{"notify", "error"}, {"condition", "enableVideo"}, {"errCode", 5},
                 {"errDesc", "enable video failed."}}},
           Case{Call::kEnableAudioVolumeIndication, -3,
                {{"notify", "error"}, {"condition", "enableAudioVolume"}, {"errCode", -3},
                 {"errDesc", "enable audio volume failed."}}},
       }) {
    EngineBeforehand();
    // That kit call answers with the code; the adapter still gets made and posts the code to the
    // page as an error.
    agora::control::FailCall(c.call, c.code);
    // Read without running the loop: posted inside the element's making.
    const PP_Instance engine_id = EmbedEngine(0);
    EXPECT_NE(Adapter(), nullptr) << "the adapter is made all the same";
    EXPECT_EQ(TakePage(), std::vector<json>{c.event});
    host_->Remove(engine_id);
    // Clears the injected failure so it cannot reach the next case's set-up.
    agora::control::Reset();
  }
}

TEST_F(AgoraAdapterTest, VideoProfilesBySize) {
  Start();
  struct Case {
    int size;
    Lines calls;
  };
  // Only sizes 120, 240 and 480 map to profiles 0, 20 and 40; 360, zero and negative sizes make no
  // kit call at all.
  for (const Case& c : {
           Case{120, {"setVideoProfile(0, NO)"}},
           Case{240, {"setVideoProfile(20, NO)"}},
           Case{480, {"setVideoProfile(40, NO)"}},
           Case{360, {}},
           Case{0, {}},
           Case{-240, {}},
       }) {
    EXPECT_EQ(CallsOf({{"command", "setVideoProfile"}, {"size", c.size}}), c.calls) << c.size;
  }
}

TEST_F(AgoraAdapterTest, DeviceKindsMapToTheKitsDeviceTypes) {
  Start();
  struct Case {
    int kind;
    const char* call;
    std::vector<std::string> ids;
  };
  // Page kind 1 asks the kit's type 3, kind 2 type 0 and kind 3 type 1; any other kind asks type
  // -1 and still gets a list, an empty one, not nullopt.
  for (const Case& c : {
           Case{1, "enumerateDevices(3)", {"camera-1"}},
           Case{2, "enumerateDevices(0)", {"microphone-1"}},
           Case{3, "enumerateDevices(1)", {"41", "57"}},
           Case{4, "enumerateDevices(-1)", {}},
           Case{0, "enumerateDevices(-1)", {}},
       }) {
    agora::control::ClearCalls();
    const std::optional<PPApiRTCDeviceList> list = Adapter()->enumerateDevices(c.kind);
    EXPECT_EQ(agora::control::Calls(), Lines{c.call});
    ASSERT_TRUE(list.has_value());
    std::vector<std::string> ids;
    // "?" marks a device without an id, so a missing id shows up in the failure instead of failing
    // the dereference.
    for (const auto& device : *list) ids.push_back(device->deviceId().value_or("?"));
    EXPECT_EQ(ids, c.ids) << c.kind;
    EXPECT_EQ(Adapter()->getSystemDefaultDevice(c.kind), nullptr) << "this engine names no system default";
  }
  // The device record also carries the first camera's name through to the caller.
  EXPECT_EQ(Adapter()->enumerateDevices(1)->front()->deviceName(), "FaceTime HD Camera");
}

TEST_F(AgoraAdapterTest, ChoosingDevices) {
  Start();
  struct Case {
    int (VideoEngineAgora::*choose)(const std::optional<std::string>&);
    std::optional<std::string> id;
    int result;
    Lines calls;
  };
  // The kit's answer comes back as is, -2 for an unknown id; a null id returns -1 without any kit
  // call.
  for (const Case& c : {
           Case{&VideoEngineAgora::setCameraDevice, "camera-1", 0, {"setDevice(3, camera-1)"}},
           Case{&VideoEngineAgora::setCameraDevice, "camera-9", -2, {"setDevice(3, camera-9)"}},
           Case{&VideoEngineAgora::setCameraDevice, std::nullopt, -1, {}},
           // An accepted microphone or speaker gets its default volume again.
           Case{&VideoEngineAgora::setMicrophoneDevice, "microphone-1", 0,
                {"setDevice(0, microphone-1)", "getDeviceVolume(0)", "setDeviceVolume(0, 125)"}},
           Case{&VideoEngineAgora::setMicrophoneDevice, "nope", -2, {"setDevice(0, nope)"}},
           Case{&VideoEngineAgora::setSpeakerDevice, "57", 0,
                {"setDevice(1, 57)", "getDeviceVolume(1)", "setDeviceVolume(1, 125)"}},
           Case{&VideoEngineAgora::setSpeakerDevice, std::nullopt, -1, {}},
       }) {
    agora::control::ClearCalls();
    // The member pointer lets one table cover the camera, microphone and speaker setters.
    EXPECT_EQ((Adapter()->*c.choose)(c.id), c.result) << c.id.value_or("none");
    EXPECT_EQ(agora::control::Calls(), c.calls) << c.id.value_or("none");
  }
  EXPECT_EQ(agora::control::SelectedDevice(AgoraMediaDeviceTypeAudioPlayout), "57");
}

TEST_F(AgoraAdapterTest, LocalPreviews) {
  Start();
  struct Case {
    json message;
    Lines calls;
  };
  // The teacher's sequence; a pupil's differs only in profile 0 instead of 20, and a message
  // without isTeacher counts as a pupil.
  const Lines teacher = {"enableAudio()", "setClientRole(1)", "setVideoProfile(20, NO)", "enableVideo()",
                         "setLocalVideoRenderer(renderer)", "startPreview()"};
  Lines pupil = teacher;
  pupil[2] = "setVideoProfile(0, NO)";
  // A guest gets audio only: video is disabled, the role is 2 and no preview starts. Device ids in
  // the message are applied before enableAudio or role, speaker first.
  for (const Case& c : {
           Case{{{"command", "preview"}, {"uid", 5}, {"isTeacher", 1}}, teacher},
           Case{{{"command", "preview"}, {"uid", 5}, {"isTeacher", 2}}, pupil},
           Case{{{"command", "preview"}, {"uid", 5}}, pupil},
           Case{{{"command", "preview"}, {"uid", 5}, {"isGuest", 1}},
                {"enableAudio()", "disableVideo()", "setClientRole(2)"}},
           Case{{{"command", "preview"}, {"uid", 5}, {"speakerDeviceId", "57"}, {"cameraDeviceId", "camera-1"},
                 {"microphoneDeviceId", "microphone-1"}},
                {"setDevice(1, 57)", "getDeviceVolume(1)", "setDeviceVolume(1, 125)", "enableAudio()",
                 "setDevice(3, camera-1)", "setDevice(0, microphone-1)", "getDeviceVolume(0)",
                 "setDeviceVolume(0, 125)", "setClientRole(1)", "setVideoProfile(0, NO)", "enableVideo()",
                 "setLocalVideoRenderer(renderer)", "startPreview()"}},
       }) {
    EXPECT_EQ(CallsOf(c.message), c.calls) << c.message.dump();
    // Every preview, the guest's included, ends with the same success message on the page.
    EXPECT_EQ(TakePage().back().value("message", ""), "Start preview successfully.");
  }
}

TEST_F(AgoraAdapterTest, AFailedPreviewRemovesItsSinker) {
  Start();
  // With startPreview failing with -7, the adapter must undo what the preview had set up.
  agora::control::FailCall(Call::kStartPreview, -7);
  const Lines calls = CallsOf({{"command", "preview"}, {"uid", 5}});
  // Only the last four calls matter here: the rollback that follows the failed startPreview.
  const Lines tail(calls.end() - 4, calls.end());
  EXPECT_EQ(tail, (Lines{"startPreview()", "stopPreview()", "setLocalVideoRenderer(nil)", "disableVideo()"}));
  EXPECT_EQ(TakePage(), (std::vector<json>{{{"notify", "error"}, {"condition", "preview"}, {"errCode", -7},
                                            {"errDesc", "start preview failed."}}}));
  // The preview's sinker is gone from the engine and the kit holds no local renderer.
  EXPECT_TRUE(engine()->videoSinkers().empty());
  EXPECT_EQ(agora::control::LocalRenderer(), nullptr);
}

TEST_F(AgoraAdapterTest, RolesAndRemotePreviews) {
  Start();
  VideoEngineAgora& adapter = *Adapter();
  // One local sinker for uid 5 serves every role case; the cases run in order against the
  // adapter's changing state.
  PPApiRTCVideoSinker* sinker = adapter.createVideoSinker(5, "Cam");
  struct Case {
    PPApiRTCVideoSinker* sinker;
    int role;
    int video;
    int result;
    Lines calls;
  };
  // Role 2 tears the preview down with or without a sinker. Role 1 with video 1 rebuilds the
  // preview before setting the role; with video 0 it sets the role only. Role 1 with video needs a
  // sinker, else -1 and no call. Role 3 makes no call and returns 0.
  for (const Case& c : {
           Case{sinker, 2, 0, 0, {"setClientRole(2)", "stopPreview()", "setLocalVideoRenderer(nil)", "disableVideo()"}},
           Case{nullptr, 2, 0, 0, {"setClientRole(2)", "stopPreview()", "setLocalVideoRenderer(nil)", "disableVideo()"}},
           Case{sinker, 1, 1, 0,
                {"setVideoProfile(0, NO)", "enableVideo()", "setLocalVideoRenderer(renderer)", "startPreview()",
                 "setClientRole(1)"}},
           Case{sinker, 1, 0, 0, {"setClientRole(1)"}},
           Case{nullptr, 1, 1, -1, {}},
           Case{sinker, 3, 1, 0, {}},
       }) {
    agora::control::ClearCalls();
    EXPECT_EQ(adapter.changeRole(c.sinker, c.role, c.video, true), c.result) << c.role;
    EXPECT_EQ(agora::control::Calls(), c.calls) << c.role << " " << c.video;
  }

  agora::control::ClearCalls();
  PPApiRTCVideoSinker* remote = adapter.createVideoSinker(7, "");
  // A uid of 0 or a null sinker returns -20000 before any kit call.
  EXPECT_EQ(adapter.startRemotePreview(remote, 0, ""), -20000);
  EXPECT_EQ(adapter.startRemotePreview(nullptr, 7, ""), -20000);
  EXPECT_TRUE(agora::control::Calls().empty());
  // The stream mark is not passed on: the kit only hears the renderer and uid 7.
  EXPECT_EQ(adapter.startRemotePreview(remote, 7, "ignored"), 0);
  EXPECT_EQ(agora::control::Calls(), Lines{"setRemoteVideoRenderer(renderer, 7)"});
  EXPECT_EQ(adapter.test_startPreview(nullptr, 1, 0), 0) << "needs no sinker";
  // A null sinker answers uid 0xFFFFFFFF and a null mark.
  EXPECT_EQ(adapter.videoSinkerGetUId(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(adapter.videoSinkerGetStreamMark(nullptr), nullptr);
  EXPECT_FALSE(adapter.isNetworkAvailable());
  adapter.destoryVideoSinker(remote, 5);
  adapter.destoryVideoSinker(sinker, 5);
}

TEST_F(AgoraAdapterTest, JoinMuteAndLeave) {
  Start();
  // A join maps to joinChannelByToken with a nil token, the channel name and the uid.
  EXPECT_EQ(CallsOf({{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}}),
            Lines{"joinChannelByToken(nil, room, nil, 5, nil)"});
  // The didJoinChannel event arrives through the loop, so it is awaited rather than read at once.
  EXPECT_EQ(AwaitEvent("didJoinChannel"), (json{{"notify", "didJoinChannel"}, {"uId", 5}}));
  // The kit refuses a second join; the page hears its code.
  EXPECT_EQ(CallsOf({{"command", "joinChannelSilent"}, {"uId", 5}, {"cId", "room"}, {"cKey", "k"}}),
            Lines{"joinChannelByToken(token, room, nil, 5, nil)"});
  EXPECT_EQ(TakePage().back(), (json{{"notify", "error"}, {"condition", "joinChannel"}, {"errCode", -17},
                                     {"errDesc", "join channel failed."}}));
  // A null channel is rejected by the adapter itself with -1.
  EXPECT_EQ(Adapter()->joinChannel(nullptr, nullptr, 5), -1);

  EXPECT_EQ(CallsOf({{"command", "muteLocalAudioStream"}, {"isMute", 1}}), Lines{"muteLocalAudioStream(YES)"});
  // The control state shows the mute took effect, not only that the call was made.
  EXPECT_TRUE(agora::control::CurrentState().localAudioMuted);
  EXPECT_EQ(CallsOf({{"command", "leaveChannel"}}), Lines{"leaveChannel(nil)"});
  // After leaving, the kit's state no longer counts as joined.
  EXPECT_FALSE(agora::control::CurrentState().joined);
}

TEST_F(AgoraAdapterTest, KitMessagesBecomePageEvents) {
  Start();
  std::mutex threads_mutex;
  std::vector<std::thread::id> threads;  // guarded by threads_mutex
  // Records the thread of every host event; the end of the test checks that each ran on this
  // test's thread.
  host_->SetEventSink([&](const host::HostEvent&) {
    std::lock_guard<std::mutex> lock(threads_mutex);
    threads.push_back(std::this_thread::get_id());
  });
  // Uid 2147483648 is one above INT32_MAX: the join and leave events carry it as -2147483648,
  // while the volumes event keeps it unsigned.
  ASSERT_EQ(agora::control::RemoteJoin(2147483648u, Picture()), "");
  Join();
  EXPECT_EQ(AwaitEvent("remoteUserJoined"),
            (json{{"notify", "remoteUserJoined"}, {"uId", -2147483648LL}, {"streamMark", ""}, {"mute", 0}}));

  ASSERT_EQ(agora::control::SetSpeakingVolume(2147483648u, 37), "");
  ASSERT_EQ(agora::control::SetSpeakingVolume(0, 12), "");
  // Earlier volume events with a single entry are passed over; the match lists uid 0 first.
  const json volumes = AwaitEvent("volumesChanged", [](const json& event) { return event["volumes"].size() == 2; });
  EXPECT_EQ(volumes, json::parse(R"({"notify":"volumesChanged","volumes":[
      {"uid":0,"volume":12},{"uid":2147483648,"volume":37}]})"));

  // Each field gets its own value, so a swapped field shows; the page's keys spell KBitRate with a
  // capital R.
  AgoraChannelStats stats;
  stats.rxAudioKBitrate = 1;
  stats.txAudioKBitrate = 2;
  stats.rxVideoKBitrate = 3;
  stats.txVideoKBitrate = 4;
  stats.userCount = 5;
  stats.cpuTotalUsage = 6.5;
  ASSERT_EQ(agora::control::ReportRtcStats(stats), "");
  const json reported = AwaitEvent("rtcStats", [](const json& event) { return event["rtcStats"]["userCount"] == 5; });
  EXPECT_EQ(reported, json::parse(R"({"notify":"rtcStats","rtcStats":{"rxAudioKBitRate":1,"txAudioKBitRate":2,
      "rxVideoKBitRate":3,"txVideoKBitRate":4,"userCount":5,"cpuTotalUsage":6.5}})"));

  // Only the local user's quality reaches the page, as its send quality.
  ASSERT_EQ(agora::control::ReportNetworkQuality(7, AgoraNetworkQualityBad, AgoraNetworkQualityBad), "");
  // Uid 0 is the local user: its first quality, Poor, reaches the page as networkQuality 3, while
  // uid 7's report makes no event.
  ASSERT_EQ(agora::control::ReportNetworkQuality(0, AgoraNetworkQualityPoor, AgoraNetworkQualityBad), "");
  // The periodic reports say 1.
  const json quality = AwaitEvent("networkQuality", [](const json& event) { return event["networkQuality"] != 1; });
  EXPECT_EQ(quality, (json{{"notify", "networkQuality"}, {"networkQuality", 3}}));

  ASSERT_EQ(agora::control::RaiseWarning(104), "");
  // Warnings and errors share the error notify and differ in their condition.
  EXPECT_EQ(AwaitEvent("error"), (json{{"notify", "error"}, {"condition", "agoraOccurWarning"}, {"errCode", 104},
                                       {"errDesc", "please look up the agora's document."}}));
  ASSERT_EQ(agora::control::RaiseError(17), "");
  EXPECT_EQ(AwaitEvent("error")["condition"], "agoraOccurError");
  // Each connection state has its own notify and no further fields.
  for (auto [state, notify] : {std::pair{agora::control::Connection::kInterrupted, "connectionDidInterrupted"},
                               std::pair{agora::control::Connection::kLost, "connectionDidLost"},
                               std::pair{agora::control::Connection::kBanned, "connectionDidBanned"}}) {
    ASSERT_EQ(agora::control::RaiseConnection(state), "");
    EXPECT_EQ(AwaitEvent(notify), (json{{"notify", notify}}));
  }

  ASSERT_EQ(agora::control::RemoteLeave(2147483648u), "");
  EXPECT_EQ(AwaitEvent("remoteUserLeaved"),
            (json{{"notify", "remoteUserLeaved"}, {"uId", -2147483648LL}, {"streamMark", ""}}));
  host_->SetEventSink(nullptr);
  std::lock_guard<std::mutex> lock(threads_mutex);
  // Read under the lock, as the sink may still be running on another thread when it is cleared.
  for (std::thread::id thread : threads) EXPECT_EQ(thread, std::this_thread::get_id()) << "an event off the main thread";
}

// The event texts are static and can be built without an element.
TEST(AgoraEventTextTest, VolumesAndStatisticsAreCompactJson) {
  EXPECT_EQ(VideoEngineAgora::VolumesText({}), R"({"notify":"volumesChanged","volumes":[]})");
  EXPECT_EQ(VideoEngineAgora::VolumesText({{1001, 37}, {4294967295u, 255}}),
            R"({"notify":"volumesChanged","volumes":[{"uid":1001,"volume":37},{"uid":4294967295,"volume":255}]})");
  const std::string stats = VideoEngineAgora::StatsText(AgoraChannelStats{});
  // No spaces or newlines: the text is compact json.
  EXPECT_EQ(stats.find_first_of(" \n"), std::string::npos) << stats;
  EXPECT_EQ(json::parse(stats), json::parse(R"({"notify":"rtcStats","rtcStats":{"rxAudioKBitRate":0,
      "txAudioKBitRate":0,"rxVideoKBitRate":0,"txVideoKBitRate":0,"userCount":0,"cpuTotalUsage":0.0}})"));
}

TEST_F(AgoraAdapterTest, NoQualityEventForOtherUsers) {
  Start();
  // The warning after uid 7's report is a marker: once its error event arrives, the test takes any
  // networkQuality event of that report to be in seen_ already.
  ASSERT_EQ(agora::control::ReportNetworkQuality(7, AgoraNetworkQualityBad, AgoraNetworkQualityBad), "");
  ASSERT_EQ(agora::control::RaiseWarning(1), "");
  AwaitEvent("error");
  for (const json& event : seen_) EXPECT_NE(event.value("notify", ""), "networkQuality");
}

TEST_F(AgoraAdapterTest, RemovingSinkersLocalAndRemote) {
  Start();
  ASSERT_EQ(agora::control::RemoteJoin(7, Picture()), "");
  Join(5);
  // Both previews are posted before their video elements are embedded.
  Post(engine_id_, {{"command", "preview"}, {"uid", 5}});
  Post(engine_id_, {{"command", "previewRemote"}, {"uid", 7}, {"streamMark", ""}});
  const PP_Instance local = EmbedVideo(5, "Cam");
  const PP_Instance remote = EmbedVideo(7, "");
  std::weak_ptr<AgoraVideoSinkProtocol> remote_sinker = agora::control::RemoteRenderer(7);
  // While its element exists, uid 7 is drawn by the adapter's own sinker.
  ASSERT_NE(std::dynamic_pointer_cast<AgoraVideoSinker>(remote_sinker.lock()), nullptr);

  agora::control::ClearCalls();
  // Removing the remote element makes the adapter hand uid 7 to a viewless default renderer in
  // hidden mode, which goes on rendering its frames.
  host_->Remove(remote);
  EXPECT_EQ(agora::control::Calls(), Lines{"setRemoteVideoRenderer(renderer, 7)"});
  auto viewless = std::dynamic_pointer_cast<AgoraRtcDefaultRenderer>(agora::control::RemoteRenderer(7));
  ASSERT_NE(viewless, nullptr) << "the user's stream went to a default renderer";
  EXPECT_EQ(viewless->view(), nullptr);
  EXPECT_EQ(viewless->renderMode(), AgoraVideoRenderModeHidden);
  // A delivery in progress may hold it a moment longer, on the render thread.
  EXPECT_TRUE(host_->RunUntil([&] { return remote_sinker.expired(); }, std::chrono::seconds(10)))
      << "the sinker is freed once the kit lets go";
  // The default renderer keeps receiving frames after the swap.
  EXPECT_TRUE(host_->RunUntil([&] { return viewless->framesRendered() > 0; }, std::chrono::seconds(10)));

  agora::control::ClearCalls();
  // Removing the local element ends the preview with the same three calls as a failed preview's
  // rollback.
  host_->Remove(local);
  EXPECT_EQ(agora::control::Calls(), (Lines{"stopPreview()", "setLocalVideoRenderer(nil)", "disableVideo()"}));
  EXPECT_FALSE(agora::control::CurrentState().previewing);
  // Both sinkers are gone with their elements.
  EXPECT_TRUE(engine()->videoSinkers().empty());
}

TEST_F(AgoraAdapterTest, TeardownLeavesAndStopsTheKitsMessages) {
  Start();
  Join(5);
  // Queued for the main loop now, delivered after the element has gone.
  ASSERT_EQ(agora::control::RaiseWarning(3), "");
  agora::control::ClearCalls();
  host_->Remove(engine_id_);
  // The kit serves the next element: no camera, no renderer, not muted.
  EXPECT_EQ(agora::control::Calls(), (Lines{"stopPreview()", "setupLocalVideo(nil)", "setLocalVideoRenderer(nil)",
                                            "muteLocalAudioStream(NO)", "leaveChannel(nil)"}));
  EXPECT_FALSE(agora::control::EngineInUse()) << "the kit's delegate no longer names the adapter";
  EXPECT_FALSE(agora::control::CurrentState().joined);
  // Runs the queued warning now that the element has gone; the page must get nothing from it.
  ns::RunLoop::main().runOnce();
  EXPECT_TRUE(TakePage().empty());
}

// Two adapters over the one engine: the one that goes first leaves the
// other the kit's messages.
class RecordingEvents : public PPApiRTCInstanceInterface {
 public:
  // Keeps only text messages, joins, lost connections and errors; the other notifications are
  // dropped.
  std::vector<std::string> texts;
  void NotifyMesaage(std::string_view text) override { texts.emplace_back(text); }
  void NotifyDidJoinChannel(std::string_view, uint32_t uId) override { texts.push_back("join " + std::to_string(uId)); }
  void NotifyRemoteUserJoined(uint32_t, std::string_view, bool) override {}
  void NotifyRemoteUserLeaved(uint32_t, std::string_view) override {}
  void NotifyVolumesChanged(std::string_view) override {}
  void NotifyNetworkQuality(int) override {}
  void NotifyRtcStats(std::string_view) override {}
  void NotifyConnectionDidInterrupted() override {}
  void NotifyConnectionDidLost() override { texts.push_back("lost"); }
  void NotifyConnectionDidBanned() override {}
  void PostErrorMessage(int code, std::string_view condition, std::string_view) override {
    texts.push_back(std::string(condition) + " " + std::to_string(code));
  }
};

TEST_F(AgoraAdapterTest, AnEarlierAdaptersTeardownLeavesTheLaterOneItsMessages) {
  RecordingEvents first_events;
  RecordingEvents second_events;
  auto first = std::make_shared<VideoEngineAgora>();
  ASSERT_TRUE(first->initWithRTCInstance(&first_events));
  auto second = std::make_shared<VideoEngineAgora>();
  ASSERT_TRUE(second->initWithRTCInstance(&second_events));
  // The first adapter's teardown comes while the second is still live on the same engine.
  first->onDestroy();
  first.reset();
  ASSERT_EQ(agora::control::RaiseConnection(agora::control::Connection::kLost), "");
  // No engine element pumps the main run loop here.
  ASSERT_TRUE(host_->RunUntil([&] {
    ns::RunLoop::main().runOnce();
    return !second_events.texts.empty();
  }, std::chrono::seconds(10)));
  // The lost connection reaches the second adapter only, and only once.
  EXPECT_EQ(second_events.texts, Lines{"lost"});
  EXPECT_TRUE(first_events.texts.empty());
  second->onDestroy();
  // Once the last adapter is torn down, the engine is no longer in use.
  EXPECT_FALSE(agora::control::EngineInUse());
}

TEST(AgoraAppIdSettingTest, TheHostApplicationsConstConfigNamesIt) {
  // A directory per process, so that concurrent runs do not share the config file.
  const std::string root = testing::TempDir() + "agora-app-id-" + std::to_string(getpid()) + "/";
  const HostApplicationConfig config(root);
  struct Case {
    const char* text;  // null: no file
    std::string app_id;
  };
  const std::string builtin = AgoraAppIdSetting::kBuiltInAppId;
  // Only the first case's id is taken; the same id in upper case, a short id, a number, no key,
  // text that is not json and no file at all each give the built-in id.
  for (const Case& c : {
           Case{R"({"agoraAppId": "0123456789abcdef0123456789abcdef", "zeltTestMode": true})",
                "0123456789abcdef0123456789abcdef"},
           Case{R"({"agoraAppId": "0123456789ABCDEF0123456789ABCDEF"})", builtin},
           Case{R"({"agoraAppId": "0123"})", builtin},
           Case{R"({"agoraAppId": 7})", builtin},
           Case{R"({"zeltTestMode": false})", builtin},
           Case{"not json", builtin},
           Case{nullptr, builtin},
       }) {
    // Writes the text, or removes the file for a null one, before each read.
    config.Write(c.text ? std::optional<std::string>(c.text) : std::nullopt);
    EXPECT_EQ(AgoraAppIdSetting::Read(), c.app_id) << (c.text ? c.text : "no file");
  }
  // Removed at the end so a rerun starts without a config file.
  std::filesystem::remove_all(root);
}

}  // namespace
