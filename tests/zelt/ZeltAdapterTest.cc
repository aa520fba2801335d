// The Zelt adapter's operations over the simulated Zelt SDK: set-up, the
// settings file, logging, previews, role changes, remote previews, devices,
// volumes and the connection.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppKit/Screen.h"
#include "HostApplicationConfig.h"
#include "ZeltFixture.h"
#include "foundation_control.h"
#include "media_control.h"

namespace {

using nlohmann::json;

// The local user id used for joins, sinkers and the camera send stream in these tests.
constexpr uint32_t kLocal = 1001;
// The certificate expected whenever the settings file gives no valid one.
constexpr const char* kDefaultCertificate = "5b0e4f2c9a7d3e816c4b2a9f07d1e3c8";

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Where the adapter tells the SDK to write its log, under the user's Library/Logs. The set-up test
// and the log-content test both compare against it.
std::string ZeltLogPath() { return std::string(std::getenv("HOME")) + "/Library/Logs/ZeltLog"; }

class ZeltAdapterTest : public ZeltFixture {
 protected:
  // Runs the fixture's tear-down first, then restores a 1x 1440 by 900 main screen so that a scale
  // set by the profile test cannot leak into later tests.
  void TearDown() override {
    ZeltFixture::TearDown();
    ns::control::SetMainScreen(ns::Screen(1, {0, 0, 1440, 900}));
  }

  // Creates a sinker through the adapter; by default it is for the local user's "Cam" stream.
  PPApiRTCVideoSinker* Sinker(uint32_t uid = kLocal, const char* mark = "Cam") {
    return adapter().createVideoSinker(uid, mark);
  }
  // The simulated engine's first send stream, which set-up creates with the mark "Cam"; at() makes
  // a test fail if there is none.
  zelt::control::SendStreamState Camera() { return zelt::control::State().sendStreams.at(0); }
};

TEST_F(ZeltAdapterTest, SetUpTellsTheSdkWhereToLogAndWhatToReport) {
  const zelt::control::EngineState state = zelt::control::State();
  EXPECT_EQ(state.appId, "1");
  EXPECT_EQ(state.logFile, ZeltLogPath());
  EXPECT_TRUE(std::filesystem::exists(ZeltLogPath()));
  EXPECT_TRUE(state.rtcStats);
  // Volume reports come every 200 ms with a smoothing of 3.
  EXPECT_EQ(state.volumeIntervalMs, 200);
  EXPECT_EQ(state.volumeSmooth, 3);
  EXPECT_FALSE(state.serverTestMode);
  ASSERT_EQ(state.sendStreams.size(), 1u);
  EXPECT_EQ(state.sendStreams[0].userData, "Cam");
  EXPECT_EQ(state.sendStreams[0].audioBitrate, 64000);
  EXPECT_EQ(state.sendStreams[0].videoBitrate, 200000);
  // Before a join the adapter reports no usable network.
  EXPECT_EQ(adapter().isNetworkAvailable(), 0) << "nothing can be shared before the join";
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "logPath:" + ZeltLogPath()), lines.end());
}

// Each case writes the host's settings file, restarts the fixture so that the adapter reads the
// file at start-up, and then checks test mode, the certificate sent on join, and any complaint in
// the log.
TEST_F(ZeltAdapterTest, TheHostApplicationsSettingsChooseTestServersAndTheCertificate) {
  // The plug-in runs inside a helper three folders below the application.
  const HostApplicationConfig config(std::getenv("HOME"));
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool test_mode;
    std::string certificate;
    std::string log_line;  // begins a line of the system log
  };
  // Only a real true, or text such as "YES", turns test mode on. A list counts as false and is
  // logged. An upper-case certificate is rejected and the default kept. Text that does not parse
  // leaves every setting at its default and logs a parse failure.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, false, kDefaultCertificate, ""},
      {"test mode", R"({"zeltTestMode": true})", true, kDefaultCertificate, ""},
      {"test mode off", R"({"zeltTestMode": false, "other": 1})", false, kDefaultCertificate, ""},
      {"test mode as text", R"({"zeltTestMode": "YES"})", true, kDefaultCertificate, ""},
      {"test mode as a list", R"({"zeltTestMode": [1]})", false, kDefaultCertificate,
       R"(ConstConfig: "zeltTestMode" is not true or false)"},
      {"certificate", R"({"zeltCertificate": "0123456789abcdef0123456789abcdef"})", false,
       "0123456789abcdef0123456789abcdef", ""},
      {"malformed certificate", R"({"zeltCertificate": "0123456789ABCDEF0123456789ABCDEF"})", false,
       kDefaultCertificate, R"(ConstConfig: "zeltCertificate" is not)"},
      {"not JSON", "{\"zeltTestMode\": tru", false, kDefaultCertificate, "json解析失败："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file must be written before SetUp, because the settings are read when the fixture starts
    // the adapter.
    config.Write(c.file);
    ZeltFixture::TearDown();
    ZeltFixture::SetUp();
    EXPECT_EQ(adapter().isTestServerMode(), c.test_mode);
    EXPECT_EQ(zelt::control::State().serverTestMode, c.test_mode);
    // The certificate is checked only after a join.
    JoinQuietly(kLocal);
    EXPECT_EQ(zelt::control::State().certificate, c.certificate);
    // An empty log_line means the case expects no complaint and skips the log check.
    if (!c.log_line.empty()) {
      const std::vector<std::string> lines = LogLines();
      // rfind from position 0 tests that the line starts with the expected text.
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.rfind(c.log_line, 0) == 0; }));
    }
  }
}

// The channel key must appear in neither log; the join line shows "(given)" instead. Page text
// containing printf conversions must reach the SDK log unchanged.
TEST_F(ZeltAdapterTest, TheChannelKeyAndPageTextNeverShapeTheLogs) {
  const std::string key = "secret-key-4711";
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}, {"cKey", key}});
  WaitForPage("didJoinChannel");
  Post(engine_id_, {{"command", "%n%s%x"}, {"note", "100% %s"}});
  // The posted messages must be handled before the logs are read.
  zelt::control::Flush();
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "join channel, token: (given), roomId: room-1, uId: 1001"),
            lines.end());
  // Each system-log line is checked, and failing lines are printed.
  for (const std::string& line : lines) EXPECT_EQ(line.find(key), std::string::npos) << line;
  const std::string sdk_log = ReadFile(ZeltLogPath());
  EXPECT_EQ(sdk_log.find(key), std::string::npos);
  EXPECT_NE(sdk_log.find("ppapi handleMsg: "), std::string::npos);
  EXPECT_NE(sdk_log.find("%n%s%x"), std::string::npos) << "page text is printed as it is";
  EXPECT_NE(sdk_log.find("100% %s"), std::string::npos);
}

// The page uses 0 to 100 and the SDK uses 0 to 255, with truncation both ways. 50 gives 50*255/100
// = 127, which reads back as 127*100/255 = 49. 1 gives 2, which reads back as 0. Values above 100
// give 255, and negative values down to INT32_MIN give 0.
TEST_F(ZeltAdapterTest, VolumesConvertBetweenThePagesScaleAndTheSdks) {
  struct Case {
    int page;
    int sdk;
    int read_back;
  };
  const std::vector<Case> cases = {
      {50, 127, 49}, {100, 255, 100}, {0, 0, 0}, {1, 2, 0}, {150, 255, 100}, {-20, 0, 0}, {INT32_MIN, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adapter().setMicrophoneVolume(c.page), 0) << c.page;
    // Volumes are keyed by device type: 2 is the microphone and 3 is the speaker.
    EXPECT_EQ(zelt::control::State().volumes[2], c.sdk) << c.page;
    EXPECT_EQ(adapter().getMicrophoneVolume(), c.read_back) << c.page;
    EXPECT_EQ(adapter().setSpeakerVolume(c.page), 0) << c.page;
    EXPECT_EQ(zelt::control::State().volumes[3], c.sdk) << c.page;
    EXPECT_EQ(adapter().getSpeakerVolume(), c.read_back) << c.page;
  }
  // From the page, through the device manager.
  Post(engine_id_, {{"command", "msg-w2n-set-speaker-volume"}, {"deviceId", "41"}, {"volume", 50}});
  // The device manager's path converts 50 to the same 127.
  EXPECT_EQ(zelt::control::State().volumes[3], 127);
}

// The capture profile depends on the exact screen scale and the teacher flag. Scale 2 gives 40 or
// 20 and scale 3 gives 54 or 36; any other scale, such as 2.9 or 1.5, gives 20. Teachers push
// profile 20 and others push 0.
TEST_F(ZeltAdapterTest, PreviewsChooseProfilesByScreenAndRole) {
  struct Case {
    double scale;
    uint8_t teacher;
    int capture;
    int push;
  };
  const std::vector<Case> cases = {
      {2, 1, 40, 20}, {2, 0, 20, 0}, {3, 1, 54, 20}, {3, 0, 36, 0}, {1, 1, 20, 20}, {2.9, 0, 20, 0}, {1.5, 1, 20, 20},
  };
  for (const Case& c : cases) {
    ns::control::SetMainScreen(ns::Screen(c.scale, {0, 0, 1440, 900}));
    // Every case starts a new preview on a fresh sinker and must succeed.
    EXPECT_EQ(adapter().startPreview(Sinker(), c.teacher, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Camera().captureProfile, c.capture) << c.scale << " " << int(c.teacher);
    EXPECT_EQ(Camera().pushProfile, c.push) << c.scale << " " << int(c.teacher);
    EXPECT_TRUE(Camera().previewing);
    EXPECT_TRUE(Camera().hasRenderer);
  }
}

// The third argument 1 marks a guest. Denied camera and microphone access refuses the preview with
// -100, and a null sinker is refused with -20000.
TEST_F(ZeltAdapterTest, GuestsAndUsersWithoutCaptureAccessStartNoPreview) {
  // A guest previews nothing but takes the speaker.
  EXPECT_EQ(adapter().startPreview(Sinker(), 0, 1, "camera-1", "microphone-1", "57"), 0);
  EXPECT_FALSE(Camera().previewing);
  EXPECT_EQ(zelt::control::State().devices[3], "57");
  // A guest's camera device is never set.
  EXPECT_EQ(zelt::control::State().devices.count(1), 0u);

  media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, av::AVAuthorizationStatusDenied);
  media::control::SetAuthorizationStatus(av::AVMediaTypeAudio, av::AVAuthorizationStatusRestricted);
  EXPECT_EQ(adapter().startPreview(Sinker(), 0, 0, "camera-1", nullptr, "41"), -100);
  // The speaker is set even though the preview is then refused.
  EXPECT_EQ(zelt::control::State().devices[3], "41") << "the speaker is applied first";
  EXPECT_FALSE(Camera().previewing);
  EXPECT_EQ(adapter().startPreview(nullptr, 0, 0, nullptr, nullptr, nullptr), -20000);

  // The camera alone suffices.
  media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, av::AVAuthorizationStatusAuthorized);
  // With the camera authorised and the microphone still restricted, the preview starts and both
  // devices are applied.
  EXPECT_EQ(adapter().startPreview(Sinker(), 0, 0, "camera-1", "microphone-1", nullptr), 0);
  EXPECT_TRUE(Camera().previewing);
  EXPECT_EQ(zelt::control::State().devices[1], "camera-1");
  EXPECT_EQ(zelt::control::State().devices[2], "microphone-1");
}

// changeRole's return codes, the camera-placeholder event, and publishing and muting before and
// after a join.
TEST_F(ZeltAdapterTest, RoleChanges) {
  PPApiRTCVideoSinker* sinker = Sinker();
  EXPECT_EQ(adapter().changeRole(nullptr, 1, 1, false), -1);
  // Role 0 before any preview is accepted.
  EXPECT_EQ(adapter().changeRole(sinker, 0, 1, false), 0) << "the role before any preview";

  // To the broadcaster without a camera: the placeholder and the event.
  struct Case {
    av::AVAuthorizationStatus camera;
    int type;
  };
  for (const Case& c : {Case{av::AVAuthorizationStatusDenied, 1}, Case{av::AVAuthorizationStatusRestricted, 2}}) {
    media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, c.camera);
    EXPECT_EQ(adapter().changeRole(sinker, 1, 1, false), 0);
    EXPECT_EQ(TakePage(), std::vector<json>({{{"notify", "cameraNotAvailable"}, {"type", c.type}}}));
    EXPECT_TRUE(Camera().imagePreview);
    EXPECT_TRUE(Camera().previewing) << "video wanted";
    EXPECT_EQ(Camera().captureProfile, 0) << "the non-teacher profile";
    // Asking again for the current role succeeds and posts nothing, as the empty TakePage below
    // confirms.
    EXPECT_EQ(adapter().changeRole(sinker, 1, 1, false), 0) << "the current role";
    EXPECT_EQ(adapter().changeRole(nullptr, 1, 1, false), -1) << "even when it is the current role";
    EXPECT_EQ(TakePage(), std::vector<json>{});
    // Switching to role 2 with video off stops the preview and drops the renderer. This resets the
    // state for the next case.
    EXPECT_EQ(adapter().changeRole(sinker, 2, 0, false), 0);
    EXPECT_FALSE(Camera().previewing);
    EXPECT_FALSE(Camera().hasRenderer);
  }

  // Without any capture access nothing changes.
  media::control::SetAuthorizationStatus(av::AVMediaTypeAudio, av::AVAuthorizationStatusDenied);
  // With both camera and microphone refused, the role change fails and nothing starts.
  EXPECT_EQ(adapter().changeRole(sinker, 1, 1, false), -100);
  EXPECT_FALSE(Camera().previewing);
  media::control::SetAuthorizationStatus(av::AVMediaTypeAudio, av::AVAuthorizationStatusAuthorized);

  // Joined, the broadcaster publishes at once; audio muted without a microphone.
  JoinQuietly(kLocal);
  media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, av::AVAuthorizationStatusAuthorized);
  media::control::SetAuthorizationStatus(av::AVMediaTypeAudio, av::AVAuthorizationStatusRestricted);
  // This is while joined: the camera is authorised, the microphone is restricted and video is not
  // wanted.
  EXPECT_EQ(adapter().changeRole(sinker, 1, 0, true), 0);
  EXPECT_TRUE(Camera().published);
  EXPECT_TRUE(Camera().audioMute);
  EXPECT_FALSE(Camera().previewing) << "no video wanted";
  EXPECT_TRUE(Camera().imagePreview) << "camera mask";
  // No event may say that the camera is missing.
  for (const json& event : TakePage()) {
    EXPECT_NE(event.value("notify", ""), "cameraNotAvailable") << "the camera is there";
  }
  EXPECT_EQ(adapter().muteLocalAudioStream(0), 0);
  EXPECT_FALSE(Camera().audioMute);
  EXPECT_EQ(adapter().changeRole(sinker, 2, 0, false), 0);
  EXPECT_FALSE(Camera().published);
  // Muting as audience still returns 0, but the stream's mute flag stays unchanged.
  EXPECT_EQ(adapter().muteLocalAudioStream(1), 0);
  EXPECT_FALSE(Camera().audioMute) << "an audience member has nothing to mute";
}

// Changing to broadcaster while joined must post "connecting", then "connected" with the mute
// flag, then the mute change, in this order.
TEST_F(ZeltAdapterTest, ThePublishedCameraConnectsBeforeTheListHoldsIt) {
  JoinQuietly(kLocal);
  Post(engine_id_, {{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 1}, {"enableVideo", 1}});
  // The mute change is the last of the three, so waiting for it means all three have been posted.
  WaitForPage("onAudioMuteStateChanged");
  std::vector<json> events;
  for (json& event : TakePage()) {
    // Keeps only stream-state events (a prefix match) and mute events, because other events may
    // arrive between them.
    if (event.value("notify", "").rfind("streamState", 0) == 0 ||
        event.value("notify", "") == "onAudioMuteStateChanged") {
      events.push_back(event);
    }
  }
  EXPECT_EQ(events, (std::vector<json>{
                        {{"notify", "streamStateConnecting"}, {"uId", kLocal}, {"streamMark", "Cam"}},
                        {{"notify", "streamStateConnected"}, {"uId", kLocal}, {"streamMark", "Cam"}, {"mute", false}},
                        {{"notify", "onAudioMuteStateChanged"}, {"uId", kLocal}, {"mute", false}},
                    }));
}

// A remote preview of a stream the publisher list lacks fails with an error event and discards its
// sinker. Once the stream is listed, repeated previews succeed and share one subscription.
TEST_F(ZeltAdapterTest, RemotePreviewsNeedAListedStream) {
  JoinQuietly(kLocal);
  Post(engine_id_, {{"command", "previewRemote"}, {"uid", 7}, {"streamMark", "Rec"}});
  EXPECT_EQ(TakePage(), std::vector<json>({{{"notify", "error"},
                                            {"condition", "previewRemote"},
                                            {"errCode", -20000},
                                            {"errDesc", "start previewRemote failed."}}}));
  EXPECT_TRUE(engine()->videoSinkers().empty()) << "the failed preview's sinker is gone";

  Sim({{"sim", "remote_join"}, {"uid", 7}, {"stream", "Rec"}});
  WaitForPage("remoteUserJoined");
  // Discards the arrival events so that only preview replies are examined.
  TakePage();
  const PP_Instance video = EmbedVideo(7, "Rec");
  for (int i = 0; i < 2; ++i) {
    Post(engine_id_, {{"command", "previewRemote"}, {"uid", 7}, {"streamMark", "Rec"}});
    std::vector<json> replies;
    for (json& event : TakePage()) {
      // Replies to page commands carry "command", while events carry "notify".
      if (event.contains("command")) replies.push_back(event);
    }
    EXPECT_EQ(replies,
              std::vector<json>(
                  {{{"command", "previewRemote"}, {"status", 0}, {"message", "Start remote preview successfully."}}}));
  }
  zelt::control::EngineState state = zelt::control::State();
  ASSERT_EQ(state.recvStreams.size(), 1u) << "a second preview only subscribes again";
  EXPECT_EQ(state.recvStreams[0].streamName, "7_Rec");
  EXPECT_TRUE(state.recvStreams[0].subscribed);
  EXPECT_TRUE(state.recvStreams[0].hasRenderer);

  // The video element goes, and with it the sinker and the subscription.
  host_->Remove(video);
  EXPECT_TRUE(engine()->videoSinkers().empty());
  // Removing the video element drops both the sinker and the receive stream.
  EXPECT_TRUE(zelt::control::State().recvStreams.empty());
}

// Device types: 1 is cameras (one), 3 is speakers (two, with "41" as the system default) and 4 has
// none and no default.
TEST_F(ZeltAdapterTest, DevicesComeFromTheSdk) {
  const std::optional<PPApiRTCDeviceList> cameras = adapter().enumerateDevices(1);
  ASSERT_TRUE(cameras.has_value());
  ASSERT_EQ(cameras->size(), 1u);
  EXPECT_EQ((*cameras)[0]->deviceId(), "camera-1");
  EXPECT_EQ(adapter().enumerateDevices(3)->size(), 2u);
  EXPECT_EQ(adapter().enumerateDevices(4)->size(), 0u);
  EXPECT_EQ(adapter().getSystemDefaultDevice(3)->deviceId(), "41");
  EXPECT_EQ(adapter().getSystemDefaultDevice(4), nullptr);

  // A missing id gives -1; for the speaker and the camera, any other failure code comes from the
  // SDK.
  EXPECT_EQ(adapter().setMicrophoneDevice(std::nullopt), -1);
  EXPECT_EQ(adapter().setSpeakerDevice("57"), 0);
  EXPECT_NE(adapter().setSpeakerDevice("99"), 0) << "the SDK's answer";
  EXPECT_EQ(adapter().setCameraDevice(std::nullopt), -1);
  EXPECT_NE(adapter().setCameraDevice("no-such-camera"), 0);
  EXPECT_EQ(adapter().setCameraDevice("camera-1"), 0);
  EXPECT_EQ(zelt::control::State().devices[1], "camera-1");
  // Choosing the camera does not start capture unless the user is broadcasting or previewing.
  EXPECT_FALSE(Camera().capturing) << "neither broadcasting nor previewing";
}

// The connection state changes asynchronously, so each step waits with RunUntil before asking to
// share the screen.
TEST_F(ZeltAdapterTest, ALostConnectionRefusesTheScreenStreamUntilTheRejoin) {
  JoinQuietly(kLocal);
  const json share = {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Rec"}, {"enable", true}};
  const json refused = {{"notify", "networkErrorOnRecStream"}};
  Sim({{"sim", "connection"}, {"state", "lost"}});
  RunUntil([&] { return adapter().isNetworkAvailable() == 0; });
  Post(engine_id_, share);
  // While disconnected, the request is refused with this single event.
  EXPECT_EQ(TakePage(), std::vector<json>{refused});
  Sim({{"sim", "connection"}, {"state", "rejoin"}});
  RunUntil([&] { return adapter().isNetworkAvailable() == 1; });
  Post(engine_id_, share);
  for (const json& event : TakePage()) EXPECT_NE(event, refused);
}

}  // namespace
