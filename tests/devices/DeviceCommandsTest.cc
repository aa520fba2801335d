// The engine element's commands for devices, volumes, streams and network:
// what reaches the adapter, the device manager and the host application,
// and the exact texts the page gets.

#include <gtest/gtest.h>

#include <limits>

#include "AppKit/Screen.h"
#include "DeviceFixture.h"
#include "foundation_control.h"

namespace {

using nlohmann::json;

class DeviceCommandsTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The main screen is global test state: it is set to 1x 1440x900 here and again on teardown,
    // since the recConfig test swaps in other screens.
    ns::control::SetMainScreen(ns::Screen(1.0, ns::Rect{0, 0, 1440, 900}));
  }
  void TearDown() override {
    // The event sink captures this, so it is dropped before the fixture goes away.
    host_->SetEventSink(nullptr);
    ns::control::SetMainScreen(ns::Screen(1.0, ns::Rect{0, 0, 1440, 900}));
    DeviceFixture::TearDown();
  }

  // From now on, adapter calls, notifications, opened URLs and page texts
  // in the one order they happened.
  void RecordSequence() {
    // Adapter calls and host events feed one vector, so their relative order is checked too;
    // console events are left out.
    adapter_->on_call = [this](const std::string& line) { sequence_.push_back(line); };
    host_->SetEventSink([this](const host::HostEvent& event) {
      switch (event.kind) {
        case host::HostEvent::Kind::kNotification: sequence_.push_back("notification " + event.text); break;
        case host::HostEvent::Kind::kOpenUrl: sequence_.push_back("open " + event.text); break;
        case host::HostEvent::Kind::kPage: sequence_.push_back("page " + event.text); break;
        case host::HostEvent::Kind::kConsole: break;
      }
    });
  }
  // Returns the lines so far and empties the record for the next case.
  std::vector<std::string> TakeSequence() { return std::exchange(sequence_, {}); }

  std::vector<std::string> sequence_;
};

// The reply when no id is accepted: all three ids empty.
constexpr const char* kEmptyChangeStats =
    R"({"notify":"onDeviceChangeStats","currentCameraDeviceId":"","currentMicrophoneDeviceId":"","currentSpeakerDeviceId":""})";

TEST_F(DeviceCommandsTest, DeviceChangedAppliesEachGivenIdAndReportsTheAccepted) {
  struct Case {
    json message;
    int camera_result, microphone_result, speaker_result;
    std::vector<std::string> calls;
    std::string text;
  };
  const std::string long_id(300, 'm');
  // Calls go camera, microphone, speaker whatever the key order, and only for keys present; a
  // non-text id is sent as empty text; a non-zero result leaves that id empty in the reply, as
  // with -3 for c1; ids are JSON-escaped, and a 300-character id goes through whole.
  const std::vector<Case> cases = {
      {json::object(), 0, 0, 0, {}, kEmptyChangeStats},
      {{{"currentCameraDeviceId", "c1"}, {"currentMicrophoneDeviceId", "m1"}}, -3, 0, 0,
       {"setCameraDevice(c1)", "setMicrophoneDevice(m1)"},
       R"({"notify":"onDeviceChangeStats","currentCameraDeviceId":"","currentMicrophoneDeviceId":"m1","currentSpeakerDeviceId":""})"},
      {{{"currentCameraDeviceId", 5}, {"currentMicrophoneDeviceId", nullptr}}, 0, 0, 0,
       {"setCameraDevice()", "setMicrophoneDevice()"}, kEmptyChangeStats},
      {{{"currentSpeakerDeviceId", "57"}}, 0, 0, -2, {"setSpeakerDevice(57)"}, kEmptyChangeStats},
      {{{"currentSpeakerDeviceId", "57"}, {"currentCameraDeviceId", "a\"b\\c"}, {"currentMicrophoneDeviceId", long_id}},
       0, 0, 0, {"setCameraDevice(a\"b\\c)", "setMicrophoneDevice(" + long_id + ")", "setSpeakerDevice(57)"},
       R"({"notify":"onDeviceChangeStats","currentCameraDeviceId":"a\"b\\c","currentMicrophoneDeviceId":")" + long_id +
           R"(","currentSpeakerDeviceId":"57"})"},
  };
  EmbedDeviceEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.dump());
    adapter_->set_camera_result = c.camera_result;
    adapter_->set_microphone_result = c.microphone_result;
    adapter_->set_speaker_result = c.speaker_result;
    // Results are set per case and calls cleared, so each case sees only its own calls.
    adapter_->ClearCalls();
    json message = c.message;
    message["command"] = "deviceChanged";
    Post(engine_id_, message);
    EXPECT_EQ(adapter_->calls, c.calls);
    EXPECT_EQ(TakePageTexts(), std::vector<std::string>{c.text});
  }
}

TEST_F(DeviceCommandsTest, GetDeviceListPostsTheListThenTheVolumes) {
  // As the Agora adapter: no lists, no defaults, volumes 0.
  adapter_->devices_from_machine = false;
  EmbedDeviceEngine();
  // Without machine devices the lists are empty, the systemDefault keys are left out and both
  // volumes are 0 with empty ids.
  Post(engine_id_, {{"command", "getDeviceList"}});
  EXPECT_EQ(TakePageTexts(),
            (std::vector<std::string>{
                R"({"notify":"onDeviceList","cameras":[],"microphones":[],"speakers":[]})",
                R"({"notify":"onDeviceVolumeChanged","data":[{"DeviceType":"microphone","DeviceID":"","Volume":0}, {"DeviceType":"speaker","DeviceID":"","Volume":0}]})"}));

  adapter_->devices_from_machine = true;
  // Default microphone and speaker are keyed by device type 2 and 3, the same numbers
  // enumerateDevices and getSystemDefaultDevice are called with below.
  adapter_->default_devices = {{2, std::make_shared<TestDevice>("microphone-1", "Built-in Microphone")},
                               {3, std::make_shared<TestDevice>("41", "Built-in Output")}};
  adapter_->microphone_volume = 40;
  adapter_->speaker_volume = 70;
  adapter_->ClearCalls();
  Post(engine_id_, {{"command", "getDeviceList"}});
  // The volume notice names the default devices and the adapter's volumes; its entries are joined
  // by ", " while the list has no space, and the exact text is compared.
  EXPECT_EQ(TakePageTexts(),
            (std::vector<std::string>{
                R"({"notify":"onDeviceList","cameras":[{"deviceName":"FaceTime HD Camera","deviceId":"camera-1"}],)"
                R"("microphones":[{"deviceName":"Built-in Microphone","deviceId":"microphone-1"}],)"
                R"("speakers":[{"deviceName":"Built-in Output","deviceId":"41"},{"deviceName":"USB Headset","deviceId":"57"}],)"
                R"("systemDefaultMicrophoneDeviceId":"microphone-1","systemDefaultSpeakerDeviceId":"41"})",
                R"({"notify":"onDeviceVolumeChanged","data":[{"DeviceType":"microphone","DeviceID":"microphone-1","Volume":40}, {"DeviceType":"speaker","DeviceID":"41","Volume":70}]})"}));
  // All three enumerations come first, then the three default lookups, then the two volume reads.
  EXPECT_EQ(adapter_->calls,
            (std::vector<std::string>{"enumerateDevices(1)", "enumerateDevices(2)", "enumerateDevices(3)",
                                      "getSystemDefaultDevice(1)", "getSystemDefaultDevice(2)",
                                      "getSystemDefaultDevice(3)", "getMicrophoneVolume", "getSpeakerVolume"}));
}

TEST_F(DeviceCommandsTest, VolumeCommands) {
  EmbedDeviceEngine();
  // A speaker volume posts both volumes; the microphone half is still empty and 0 because none was
  // set yet.
  Post(engine_id_, {{"command", "msg-w2n-set-speaker-volume"}, {"deviceId", "y"}, {"volume", 80}});
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{
                                 R"({"notify":"onDeviceVolumeChanged","data":[{"DeviceType":"microphone","DeviceID":"","Volume":0}, {"DeviceType":"speaker","DeviceID":"y","Volume":80}]})"});

  // Setting the microphone only stores its id and volume; the next speaker post carries them.
  Post(engine_id_, {{"command", "msg-w2n-set-microphone-volume"}, {"deviceId", "x"}, {"volume", 30}});
  EXPECT_TRUE(TakePageTexts().empty()) << "the microphone command posts nothing";
  Post(engine_id_, {{"command", "msg-w2n-set-speaker-volume"}, {"deviceId", "y"}, {"volume", 80}});
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{
                                 R"({"notify":"onDeviceVolumeChanged","data":[{"DeviceType":"microphone","DeviceID":"x","Volume":30}, {"DeviceType":"speaker","DeviceID":"y","Volume":80}]})"});

  // Volumes are not bounded; ids are escaped.
  Post(engine_id_, {{"command", "msg-w2n-set-microphone-volume"}, {"deviceId", "q\""}, {"volume", 1e12}});
  Post(engine_id_, {{"command", "msg-w2n-set-speaker-volume"}, {"deviceId", 7}, {"volume", -7.9}});
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{
                                 R"({"notify":"onDeviceVolumeChanged","data":[{"DeviceType":"microphone","DeviceID":"q\"","Volume":2147483647}, {"DeviceType":"speaker","DeviceID":"","Volume":-7}]})"});
  // Each command calls the adapter with the converted volume, even when nothing is posted.
  EXPECT_EQ(adapter_->calls, (std::vector<std::string>{"setSpeakerVolume(80)", "setMicrophoneVolume(30)",
                                                        "setSpeakerVolume(80)", "setMicrophoneVolume(2147483647)",
                                                        "setSpeakerVolume(-7)"}));
}

TEST_F(DeviceCommandsTest, SetVideoEnableDrivesStreamsNotificationsAndTheNetworkError) {
  struct Case {
    json message;
    bool network;
    std::vector<std::string> sequence;
  };
  // Outcomes by case: Cam with enable true unpublishes the image stream and with false publishes
  // it; Rec with false unpublishes the screen stream and adds StopScreenShare only when noComfirm
  // is boolean true; a non-boolean enable counts as false; Rec with true checks the network first
  // and, if it is up, notifies StartScreenShare before publishing, else posts
  // networkErrorOnRecStream and publishes nothing; marks must match exactly, so "cam", "Rec " or
  // no mark do nothing.
  const std::vector<Case> cases = {
      {{{"streamMark", "Cam"}, {"enable", true}}, false, {"unpublishImageStream"}},
      {{{"streamMark", "Cam"}, {"enable", false}}, false, {"publishImageStream"}},
      {{{"streamMark", "Rec"}, {"enable", false}}, false, {"unpublishScreenStream"}},
      {{{"streamMark", "Rec"}, {"enable", false}, {"noComfirm", true}}, false,
       {"unpublishScreenStream", "notification StopScreenShare"}},
      {{{"streamMark", "Rec"}, {"enable", false}, {"noComfirm", 1}}, false, {"unpublishScreenStream"}},
      {{{"streamMark", "Rec"}, {"enable", 1}}, true, {"unpublishScreenStream"}},
      {{{"streamMark", "Rec"}, {"enable", true}}, true,
       {"isNetworkAvailable", "notification StartScreenShare", "publishScreenStream"}},
      {{{"streamMark", "Rec"}, {"enable", true}, {"noComfirm", true}}, false,
       {"isNetworkAvailable", R"(page {"notify":"networkErrorOnRecStream"})"}},
      {{{"streamMark", "cam"}, {"enable", true}}, true, {}},
      {{{"streamMark", "Rec "}, {"enable", true}}, true, {}},
      {{{"enable", true}}, true, {}},
  };
  EmbedDeviceEngine();
  RecordSequence();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.dump());
    // Network availability is set per case; only the Rec enable-true cases ask for it.
    adapter_->network_available = c.network;
    json message = c.message;
    message["command"] = "msg_w2n_set_video_enable";
    Post(engine_id_, message);
    EXPECT_EQ(TakeSequence(), c.sequence);
  }
}

TEST_F(DeviceCommandsTest, TransportLineAndStopConfirmation) {
  struct Case {
    json message;
    std::vector<std::string> sequence;
  };
  const std::vector<Case> cases = {
      {{{"command", "msg_w2n_network_protocol_set"}, {"type", "TCP"}}, {"setTransportType(1)"}},
      {{{"command", "msg_w2n_network_protocol_set"}, {"type", "tcp"}}, {"setTransportType(0)"}},
      {{{"command", "msg_w2n_network_protocol_set"}, {"type", "UDP"}}, {"setTransportType(0)"}},
      {{{"command", "msg_w2n_network_protocol_set"}, {"type", 1}}, {"setTransportType(0)"}},
      {{{"command", "msg_w2n_network_protocol_set"}}, {"setTransportType(0)"}},
      {{{"command", "msg_w2n_network_line_set"}, {"curLine", "line-2"}}, {"setNetworkLine(line-2)"}},
      {{{"command", "msg_w2n_network_line_set"}, {"curLine", ""}}, {"setNetworkLine()"}},
      {{{"command", "msg_w2n_network_line_set"}, {"curLine", 3}}, {"setNetworkLine()"}},
      {{{"command", "msg_w2n_network_line_set"}}, {"setNetworkLine()"}},
      {{{"command", "msg_w2n_comfirm_stopRecStream"}, {"anything", 1}}, {"open StopScreenShare://"}},
  };
  EmbedDeviceEngine();
  RecordSequence();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.dump());
    Post(engine_id_, c.message);
    EXPECT_EQ(TakeSequence(), c.sequence);
  }
}

TEST_F(DeviceCommandsTest, RecConfigWidthFollowsTheMainScreenWithinTheIntRange) {
  // Edge results are pinned to these bounds: a zero height with non-zero width, or a width past
  // int32 such as 3840/1080*2e9, gives kMax, and -2e9 gives kMin; no screen or a 0x0 screen gives
  // 0.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    std::optional<ns::Rect> screen;
    json keys;
    json expected;  // besides "command"
  };
  // Width is the main screen's width over height times h, truncated: 1440/900*720 = 1152, and
  // 1366/768*720 = 1280.6 gives 1280. Any given w is replaced and other keys pass unchanged.
  // Without h the width is 0; text "720p" and 720.9 both give 1152, as 720 does (720.9 scaled
  // directly would give 1153); true counts as 1, giving 1.
  const std::vector<Case> cases = {
      {ns::Rect{0, 0, 1440, 900}, {{"h", 720}, {"w", 1000}}, {{"h", 720}, {"w", 1152}}},
      {ns::Rect{0, 0, 1366, 768}, {{"h", 720}, {"fps", 15}, {"kbps", 800}},
       {{"h", 720}, {"w", 1280}, {"fps", 15}, {"kbps", 800}}},
      {ns::Rect{0, 0, 1920, 1080}, {{"h", 1080}}, {{"h", 1080}, {"w", 1920}}},
      {ns::Rect{0, 0, 1440, 900}, json::object(), {{"w", 0}}},
      {ns::Rect{0, 0, 1440, 900}, {{"h", "720p"}}, {{"h", "720p"}, {"w", 1152}}},
      {ns::Rect{0, 0, 1440, 900}, {{"h", 720.9}}, {{"h", 720.9}, {"w", 1152}}},
      {ns::Rect{0, 0, 1440, 900}, {{"h", true}}, {{"h", true}, {"w", 1}}},
      {std::nullopt, {{"h", 720}}, {{"h", 720}, {"w", 0}}},
      {ns::Rect{0, 0, 1440, 0}, {{"h", 720}}, {{"h", 720}, {"w", kMax}}},
      {ns::Rect{0, 0, 0, 0}, {{"h", 720}}, {{"h", 720}, {"w", 0}}},
      {ns::Rect{0, 0, 3840, 1080}, {{"h", 2e9}}, {{"h", 2e9}, {"w", kMax}}},
      {ns::Rect{0, 0, 3840, 1080}, {{"h", -2e9}}, {{"h", -2e9}, {"w", kMin}}},
      {ns::Rect{0, 0, 1440, 900}, {{"h", 1e300}}, {{"h", 1e300}, {"w", kMax}}},
  };
  EmbedDeviceEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.dump());
    // Every screen has backing scale 2.0, yet the widths follow the frame sizes, so the scale does
    // not enter the width.
    ns::control::SetMainScreen(c.screen ? std::optional<ns::Screen>(ns::Screen(2.0, *c.screen)) : std::nullopt);
    adapter_->ClearCalls();
    // screen_configs is reset so a case can't pass on the previous case's config.
    adapter_->screen_configs.reset();
    json message = c.keys;
    message["command"] = "msg_w2n_set_recConfig";
    Post(engine_id_, message);
    // Exactly one adapter call carrying the config, and nothing posted to the page.
    ASSERT_EQ(adapter_->calls.size(), 1u);
    ASSERT_TRUE(adapter_->screen_configs.has_value());
    json expected = c.expected;
    expected["command"] = "msg_w2n_set_recConfig";
    EXPECT_EQ(json::parse(adapter_->screen_configs->JSONString()), expected);
    EXPECT_TRUE(TakePageTexts().empty());
  }
}

}  // namespace
