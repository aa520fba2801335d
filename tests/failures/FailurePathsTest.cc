// The error paths a page can reach, through the page host and the real
// QxRTCPlugin.so on both engines: SDK calls made to fail and reports
// steered by sim steps, what the page hears, and what it can do after.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "GraphicsHost.h"
#include "Host.h"
#include "SimRouter.h"
#include "agora_control.h"
#include "foundation_control.h"
#include "media_control.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;
using Rgb = std::array<int, 3>;

// Colours compared with the centre pixel of a video element; kGreen is what a solid remote picture
// without a colour must show in PicturesAreReadByOneRuleOnBothEngines.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 1};
constexpr Rgb kBlue{0, 0, 255};
// Shows allows each channel to be off by up to this much: a pixel of 253/2/0 still counts as kRed,
// but 251/0/0 does not.
constexpr int kTolerance = 3;
// The local user's uid for joins, previews and its video element; the Zelt volume report is
// expected to name this uid.
constexpr uint32_t kLocalUid = 5;
// How long RunUntil may run before an awaited event or picture counts as never arrived.
constexpr std::chrono::seconds kPatience(10);

// One engine as the page picks it and as the sim steps name it.
struct Engine {
  const char* name;        // as "fail" names it
  const char* type;        // the "enginetype" attribute
  const char* join_call;   // the SDK call a join makes
  // In PicturesAreReadByOneRuleOnBothEngines, true means a remote user's join is posted with
  // streamMark "Cam", and false means with an empty mark.
  bool lists_by_stream;    // remote streams are previewed by their mark
};
constexpr Engine kAgora{"agora", "0", "joinChannel", false};
constexpr Engine kZelt{"zelt", "2", "joinRoom", true};
// The order matters: PicturesAreReadByOneRuleOnBothEngines compares errors[0], from Agora, with
// errors[1], from Zelt.
constexpr std::array<Engine, 2> kEngines = {kAgora, kZelt};

// The exact error event the page should get; events are compared as whole JSON objects, so the
// errDesc text must match word for word.
json Error(const char* condition, int code, const char* description) {
  return {{"notify", "error"}, {"condition", condition}, {"errCode", code}, {"errDesc", description}};
}

// A sim step that makes the simulated camera show one flat colour, which Shows can then find at
// the centre of a local element.
json Solid(const char* colour) { return {{"sim", "camera"}, {"pattern", "solid"}, {"colour", colour}}; }

class FailurePathsTest : public ::testing::Test {
 protected:
  // Each test starts with no steered failures, reset media devices, no saved defaults and a
  // freshly loaded plug-in; a failed load ends the test and prints the host's error text.
  void SetUp() override {
    ForgetFailures();
    media::control::Reset();
    // No saved device choices: what a test saves is then its own.
    std::filesystem::remove(ns::UserDefaults::standardPath());
    // The reload makes the in-process defaults forget the keys that the removed file held.
    ns::control::ReloadStandardUserDefaults();
    std::string error;
    ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
  }
  void TearDown() override {
    host_.ShutdownModule();
    ForgetFailures();
  }

  // Agora is cleared by Reset; Zelt is cleared by setting each of its four failable calls back to
  // result 0.
  static void ForgetFailures() {
    agora::control::Reset();
    for (zelt::control::Call call : {zelt::control::Call::kCreateEngine, zelt::control::Call::kJoinRoom,
                                     zelt::control::Call::kStartPreview, zelt::control::Call::kSetDevice}) {
      zelt::control::FailCall(call, 0);
    }
  }

  // If the host creates nothing, a non-fatal failure is recorded and 0 is returned, so the test
  // goes on and later calls target instance 0.
  PP_Instance Embed(const host::Attributes& attributes) {
    const std::optional<PP_Instance> instance = host_.Embed(attributes);
    EXPECT_TRUE(instance.has_value()) << "not created";
    return instance.value_or(0);
  }
  PP_Instance EmbedEngine(const Engine& engine) {
    // Post and RemoveAll act on engine_, so embedding another engine element redirects them to it.
    engine_ = Embed({{"type", "application/x-rtc-engine"}, {"enginetype", engine.type}});
    return engine_;
  }
  PP_Instance EmbedVideo(uint32_t uid, const std::string& mark) {
    const PP_Instance video =
        Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(uid)}, {"stream", mark}});
    // Gives the element a 320x240 view, so it can show an image; Shows then reads its pixel at
    // 160/120.
    host_.ChangeView(video, 320, 240);
    return video;
  }
  // A fresh engine element, and the local user's element, not yet shown;
  // the camera shows solid red.
  PP_Instance StartWithRedCamera(const Engine& engine) {
    // Clearing first means Page holds only what this engine element and its video element cause.
    host_.ClearEvents();
    EmbedEngine(engine);
    const PP_Instance local = EmbedVideo(kLocalUid, "Cam");
    Sim(Solid("red"));
    return local;
  }
  // Ends the engine element and every video element, as a page unloads.
  void RemoveAll(std::initializer_list<PP_Instance> videos) {
    // Video elements go before the engine element; the Agora reset then also clears any Agora
    // failure the test steered, as ForgetFailures does.
    for (PP_Instance video : videos) host_.Remove(video);
    host_.Remove(engine_);
    agora::control::Reset();
  }

  void Post(const json& message) { host_.PostJsonToPlugin(engine_, message); }
  // Dispatch returns an empty string when it accepts a step and error text otherwise; the step is
  // printed if it was refused.
  void Sim(const json& step) { EXPECT_EQ(sim_.Dispatch(step, host_), "") << step; }
  // A result of 0 lets the call succeed again, which is how each test undoes a failure it set.
  void Fail(const Engine& engine, const char* call, int result) {
    Sim({{"sim", "fail"}, {"engine", engine.name}, {"call", call}, {"result", result}});
  }

  // What the page was told since the last ClearEvents, parsed.
  std::vector<json> Page() const {
    std::vector<json> page;
    // With no callback and exceptions off, a text that is not JSON yields a discarded value
    // instead of throwing.
    for (const std::string& text : host_.PageTexts()) page.push_back(json::parse(text, nullptr, false));
    return page;
  }
  // The page's events but the periodic reports, which come as they please.
  std::vector<json> PageButReports() const {
    std::vector<json> page;
    for (const json& event : Page()) {
      // An event without "notify", such as a preview reply keyed by "command", counts as "" and is
      // kept.
      const std::string notify = event.value("notify", "");
      if (notify != "volumesChanged" && notify != "rtcStats" && notify != "networkQuality" &&
          notify != "onNetworkStatsChanged") {
        page.push_back(event);
      }
    }
    return page;
  }
  bool PageHas(const json& wanted) const {
    const std::vector<json> page = Page();
    // The match is whole-object equality, so an event with an extra or different key does not
    // count.
    return std::find(page.begin(), page.end(), wanted) != page.end();
  }
  void AwaitPage(const json& wanted) {
    EXPECT_TRUE(host_.RunUntil([&] { return PageHas(wanted); }, kPatience)) << "never posted: " << wanted;
  }
  // The page sends "uId" and "cId" to join, while a preview uses "uid".
  void Join(uint32_t uid = kLocalUid) {
    Post({{"command", "joinChannel"}, {"uId", uid}, {"cId", "room-1"}});
    AwaitPage({{"notify", "didJoinChannel"}, {"uId", uid}});
  }
  void Preview(uint32_t uid = kLocalUid) {
    Post({{"command", "preview"}, {"uid", uid}});
    // A successful preview is answered with a "command" reply that carries status 0, not with a
    // "notify" event.
    AwaitPage({{"command", "preview"}, {"status", 0}, {"message", "Start preview successfully."}});
  }

  bool Shows(PP_Instance video, Rgb colour) {
    const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
    // No image, or one of zero width, means nothing is shown yet; returning false keeps
    // AwaitPicture waiting.
    if (!image || image->width == 0) return false;
    // Only the first three channels of the centre pixel are compared; the fourth is ignored.
    const std::array<uint8_t, 4> pixel = image->Pixel(image->width / 2, image->height / 2);
    for (size_t i = 0; i < colour.size(); ++i) {
      if (std::abs(pixel[i] - colour[i]) > kTolerance) return false;
    }
    return true;
  }
  void AwaitPicture(PP_Instance video, Rgb colour) {
    EXPECT_TRUE(host_.RunUntil([&] { return Shows(video, colour); }, kPatience))
        << "the element never showed " << colour[0] << "/" << colour[1] << "/" << colour[2];
  }

  // Whether the engine holds a renderer for the local camera: a sinker of
  // the plug-in left behind would be one.
  static bool LocalRendererHeld(const Engine& engine) {
    if (std::string(engine.name) == kAgora.name) return agora::control::LocalRenderer() != nullptr;
    const zelt::control::EngineState state = zelt::control::State();
    // Zelt counts only the first send stream's renderer flag; with no send streams at all, no
    // renderer is held.
    return !state.sendStreams.empty() && state.sendStreams.front().hasRenderer;
  }
  static std::string SelectedCamera(const Engine& engine) {
    if (std::string(engine.name) == kAgora.name) {
      return agora::control::SelectedDevice(AgoraMediaDeviceTypeVideoCapture);
    }
    const std::map<int, std::string> devices = zelt::control::State().devices;
    // Zelt's device map is read at key 1; with no entry the camera is "", as it is for an unset
    // choice.
    auto found = devices.find(1);
    return found == devices.end() ? std::string() : found->second;
  }

  host::Host host_;
  host::SimRouter sim_;
  // Stays 0 until EmbedEngine, and keeps the last engine element embedded.
  PP_Instance engine_ = 0;
};

// Each failure is steered before the engine element exists; the page must get exactly one error
// event, whose condition may differ from the call, as enableAudioVolumeIndication shows.
TEST_F(FailurePathsTest, SetUpFailuresArePostedAndThePageGoesOn) {
  struct Case {
    const char* call;
    int result;
    json error;
  };
  for (const Case& c : {
           Case{"enableVideo", 5, Error("enableVideo", 5, "enable video failed.")},
           Case{"enableAudioVolumeIndication", -3, Error("enableAudioVolume", -3, "enable audio volume failed.")},
       }) {
    SCOPED_TRACE(c.call);
    host_.ClearEvents();
    // Before the engine exists: the element's own set-up meets the failure.
    Fail(kAgora, c.call, c.result);
    EmbedEngine(kAgora);
    EXPECT_EQ(Page(), std::vector<json>{c.error});

    // The element works all the same: it joins, and once the engine
    // agrees again its preview shows the camera.
    Join();
    // The steered failure is cleared only after the join, so the join itself succeeds while the
    // set-up call still fails.
    Fail(kAgora, c.call, 0);
    const PP_Instance local = EmbedVideo(kLocalUid, "Cam");
    Sim(Solid("red"));
    Preview();
    AwaitPicture(local, kRed);
    RemoveAll({local});
  }
}

TEST_F(FailurePathsTest, WithoutAnEngineEveryCommandIsRefusedAndNothingIsLogged) {
  // The engine's log file is measured before and after; a missing file counts as size 0.
  const std::string log = std::string(std::getenv("HOME")) + "/Library/Logs/ZeltLog";
  auto log_size = [&] { return std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0; };
  const uintmax_t logged = log_size();

  // With engine creation failing the element has no engine, and each of the listed commands must
  // be answered by the same error, once, in order.
  Fail(kZelt, "createEngine", -1);
  EmbedEngine(kZelt);
  EXPECT_FALSE(zelt::control::EngineRunning());
  const PP_Instance local = EmbedVideo(kLocalUid, "Cam");
  const std::vector<std::string> commands = {
      "preview", "previewRemote", "joinChannel", "joinChannelSilent", "muteLocalAudioStream", "deviceChanged",
      "leaveChannel", "setVideoProfile", "changeRole", "getDeviceList", "msg-w2n-set-microphone-volume",
      "msg-w2n-set-speaker-volume", "msg_w2n_set_video_enable", "msg_w2n_network_protocol_set",
      "msg_w2n_network_line_set", "msg_w2n_comfirm_stopRecStream", "msg_w2n_set_recConfig"};
  for (const std::string& command : commands) {
    // One message serves every command and carries the uid, channel, stream mark, enable flag and
    // height fields together.
    Post({{"command", command}, {"uid", kLocalUid}, {"uId", kLocalUid}, {"cId", "room-1"}, {"streamMark", "Rec"},
          {"enable", true}, {"h", 720}});
  }
  EXPECT_EQ(Page(), std::vector<json>(commands.size(), Error("handleMessage", -1002, "rtc engine not been initialized.")));
  EXPECT_EQ(log_size(), logged) << "a page message reached the engine's log";
  RemoveAll({local});

  // Once the engine can be made, a new element has one.
  Fail(kZelt, "createEngine", 0);
  // The events are cleared before embedding, so Join's AwaitPage sees only what the new element
  // posts.
  host_.ClearEvents();
  EmbedEngine(kZelt);
  Join();
  RemoveAll({});
}

TEST_F(FailurePathsTest, AFailedLocalPreviewLeavesNoSinkerAndTheNextOneWorks) {
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    const PP_Instance local = StartWithRedCamera(engine);

    Fail(engine, "startPreview", -7);
    Post({{"command", "preview"}, {"uid", kLocalUid}});
    // Periodic reports may arrive at any moment, so they are filtered out before the exact
    // comparison.
    EXPECT_EQ(PageButReports(), std::vector<json>{Error("preview", -7, "start preview failed.")});
    // A failed first preview must leave the engine with no renderer for the local camera.
    EXPECT_FALSE(LocalRendererHeld(engine));

    Fail(engine, "startPreview", 0);
    Preview();
    EXPECT_TRUE(LocalRendererHeld(engine));
    AwaitPicture(local, kRed);

    // Failing again, the preview takes down the sinker that fed the element.
    Fail(engine, "startPreview", -7);
    // The events are cleared after the successful preview, so only the second failure's events are
    // compared.
    host_.ClearEvents();
    Post({{"command", "preview"}, {"uid", kLocalUid}});
    EXPECT_EQ(PageButReports(), std::vector<json>{Error("preview", -7, "start preview failed.")});
    EXPECT_FALSE(LocalRendererHeld(engine));
    Fail(engine, "startPreview", 0);
    // The camera is switched to blue, so a blue element proves the new preview feeds it, not a red
    // frame left from before.
    Sim(Solid("blue"));
    Preview();
    AwaitPicture(local, kBlue);
    RemoveAll({local});
  }
}

TEST_F(FailurePathsTest, AFailedJoinIsReportedAndAJoinAfterItWorks) {
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    host_.ClearEvents();
    EmbedEngine(engine);
    Fail(engine, engine.join_call, -17);
    Post({{"command", "joinChannel"}, {"uId", kLocalUid}, {"cId", "room-1"}});
    EXPECT_EQ(PageButReports(), std::vector<json>{Error("joinChannel", -17, "join channel failed.")});
    std::vector<std::string> console;
    // Console events are collected as "level: text", and exactly one error line must accompany the
    // failed join.
    for (const host::HostEvent& event : host_.Events()) {
      if (event.kind == host::HostEvent::Kind::kConsole) console.push_back(event.level + ": " + event.text);
    }
    EXPECT_EQ(console, std::vector<std::string>{"error: ERROR: Command join channel. Join failed."});

    Fail(engine, engine.join_call, 0);
    Join();
    RemoveAll({});
  }
}

TEST_F(FailurePathsTest, AFailedDeviceChoiceIsNeitherReportedNorSaved) {
  const json choice = {{"command", "deviceChanged"},
                       {"currentCameraDeviceId", "camera-1"},
                       {"currentMicrophoneDeviceId", "microphone-1"},
                       {"currentSpeakerDeviceId", "57"}};
  // The expected report of a device choice; empty ids mean nothing was taken.
  auto stats = [](const char* camera, const char* microphone, const char* speaker) {
    return json{{"notify", "onDeviceChangeStats"},
                {"currentCameraDeviceId", camera},
                {"currentMicrophoneDeviceId", microphone},
                {"currentSpeakerDeviceId", speaker}};
  };
  // A baseline taken before any engine, so a failed choice can be shown not to have moved the
  // system output.
  const uint32_t default_output = media::control::DefaultOutputDevice();
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    host_.ClearEvents();
    EmbedEngine(engine);
    Fail(engine, "setDevice", -9);
    Post(choice);
    EXPECT_EQ(PageButReports(), std::vector<json>{stats("", "", "")});
    EXPECT_EQ(SelectedCamera(engine), "");
    EXPECT_EQ(media::control::DefaultOutputDevice(), default_output) << "the output moved";
    // Reloading makes the reads see what the plug-in wrote to the defaults file, not a cached
    // copy.
    ns::control::ReloadStandardUserDefaults();
    for (const char* key : {"currentMicrophoneDeviceId", "currentSpeakerDeviceId"}) {
      EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey(key), std::nullopt) << key << " was saved";
    }
    // Cleared here because RemoveAll resets only Agora, and the accepted choice below uses Zelt.
    Fail(engine, "setDevice", 0);
    RemoveAll({});
  }

  // The same choice, accepted: reported and saved.
  host_.ClearEvents();
  EmbedEngine(kZelt);
  Post(choice);
  EXPECT_EQ(PageButReports(), std::vector<json>{stats("camera-1", "microphone-1", "57")});
  // Written by the element's end at the latest.
  RemoveAll({});
  ns::control::ReloadStandardUserDefaults();
  // The saved speaker id is compared as the string "57", exactly as the page sent it.
  EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey("currentSpeakerDeviceId"), "57");
}

TEST_F(FailurePathsTest, AFailedCameraChangeWhilePreviewingKeepsThePreview) {
  // A second camera is plugged in, so the change names a device that exists; an empty result means
  // it was accepted.
  ASSERT_EQ(media::control::PlugDevice(media::control::DeviceKind::kCamera, {"camera-2", "Side camera"}), "");
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    const PP_Instance local = StartWithRedCamera(engine);
    Preview();
    AwaitPicture(local, kRed);

    Fail(engine, "setDevice", -9);
    Post({{"command", "deviceChanged"}, {"currentCameraDeviceId", "camera-2"}});
    // Even a failed change is answered with a report, with all ids empty.
    AwaitPage({{"notify", "onDeviceChangeStats"},
               {"currentCameraDeviceId", ""},
               {"currentMicrophoneDeviceId", ""},
               {"currentSpeakerDeviceId", ""}});
    EXPECT_NE(SelectedCamera(engine), "camera-2");
    // Blue reaching the element shows the preview still runs on the camera it had.
    Sim(Solid("blue"));
    AwaitPicture(local, kBlue);
    RemoveAll({local});
  }
}

TEST_F(FailurePathsTest, NetworkLinesFromSteeredNodes) {
  // One steered network node: its server name, round-trip time and whether it is the current node.
  auto node = [](const char* server, double rtt, bool current) {
    return json{{"server", server}, {"rtt", rtt}, {"current", current}};
  };
  struct Case {
    json nodes;
    json data;
    const char* chosen;
    uint32_t index;  // the chosen node's position
  };
  // In the first case C is not among the listed lines, yet choosing it must update position 2 of
  // the steered list (A 0, B 1, C 2); in the second case no node is current, so "curLine" is
  // absent and X is position 0.
  for (const Case& c : {
           Case{{node("A", 30, false), node("B", 10, true), node("C", 20, false), node("D", 20, false),
                 node("E", 5, false)},
                {{"allLines", {"B", "E", "D"}}, {"curLine", "B"}},
                "C",
                2},
           Case{{node("X", 15, false), node("Y", 15, false), node("Z", 8, false)},
                {{"allLines", {"Z", "Y", "X"}}},
                "X",
                0},
       }) {
    SCOPED_TRACE(c.nodes.dump());
    host_.ClearEvents();
    EmbedEngine(kZelt);
    Sim({{"sim", "network_nodes"}, {"nodes", c.nodes}});
    Join();
    AwaitPage({{"notify", "onGetNetworkLineResult"}, {"data", c.data}});
    Post({{"command", "msg_w2n_network_line_set"}, {"curLine", c.chosen}});
    // Exactly one node update, naming the chosen node's position in the steered list.
    EXPECT_EQ(zelt::control::State().networkNodeUpdates, std::vector<uint32_t>{c.index});
    RemoveAll({});
  }
}

TEST_F(FailurePathsTest, TheHostApplicationEndsTheScreenShare) {
  const json share = {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Rec"}, {"enable", true}};
  // Sharing means some Zelt send stream is a desktop stream.
  auto sharing = [] {
    for (const zelt::control::SendStreamState& stream : zelt::control::State().sendStreams) {
      if (stream.desktop) return true;
    }
    return false;
  };
  EmbedEngine(kZelt);
  Join();
  Post(share);
  ASSERT_TRUE(sharing());
  host_.ClearEvents();
  // The host application's notification must stop the share and reach the page, with no
  // notification posted by the plug-in.
  Sim({{"sim", "host_notification"}, {"name", "DidStopScreenShare"}});
  AwaitPage({{"notify", "screenStreamDidStop"}});
  EXPECT_FALSE(sharing());
  for (const host::HostEvent& event : host_.Events()) {
    EXPECT_NE(event.kind, host::HostEvent::Kind::kNotification) << "the plug-in posted " << event.text;
  }
  RemoveAll({});

  // The Agora engine shares no screen and does not listen.
  EmbedEngine(kAgora);
  host_.ClearEvents();
  Sim({{"sim", "host_notification"}, {"name", "DidStopScreenShare"}});
  // One run-loop pass gives any listener the chance to post before the page is checked to be
  // empty.
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(Page(), std::vector<json>{});
  RemoveAll({});
}

TEST_F(FailurePathsTest, SteeredVolumesReachThePage) {
  // Builds the expected volumesChanged event; the entries keep the given order, and AwaitPage
  // compares the list exactly.
  auto volumes = [](std::vector<std::array<int, 2>> entries) {
    json list = json::array();
    for (const auto& [uid, volume] : entries) list.push_back({{"uid", uid}, {"volume", volume}});
    return json{{"notify", "volumesChanged"}, {"volumes", list}};
  };
  // Agora: the local user by its own uid, a remote user by theirs; the
  // kit reports the local user as 0.
  EmbedEngine(kAgora);
  Join();
  Sim({{"sim", "remote_join"}, {"uid", 2001}});
  Sim({{"sim", "speaking"}, {"uid", kLocalUid}, {"volume", 60}});
  Sim({{"sim", "speaking"}, {"uid", 2001}, {"volume", 120}});
  // The local user, steered as uid 5, must be reported as 0, and the remote user by their own uid.
  AwaitPage(volumes({{0, 60}, {2001, 120}}));
  RemoveAll({});

  // Zelt: the local user as uid 0; its report names the joined user.
  EmbedEngine(kZelt);
  Preview();
  Join();
  // Zelt is steered with the local user as 0 and must report it as kLocalUid.
  Sim({{"sim", "speaking"}, {"uid", 0}, {"volume", 99}});
  AwaitPage(volumes({{kLocalUid, 99}}));
  RemoveAll({});
}

TEST_F(FailurePathsTest, NetworkQualityReachesThePageForTheLocalUserOnly) {
  EmbedEngine(kAgora);
  host_.ClearEvents();
  // The report for uid 7 must not reach the page; uid 0 with tx 3 and rx 2 must arrive as
  // networkQuality 3.
  Sim({{"sim", "network_quality"}, {"uid", 7}, {"tx", 5}, {"rx", 5}});
  Sim({{"sim", "network_quality"}, {"uid", 0}, {"tx", 3}, {"rx", 2}});
  AwaitPage({{"notify", "networkQuality"}, {"networkQuality", 3}});
  // Exactly one networkQuality event, so the uid 7 report posted nothing.
  EXPECT_EQ(Page(), (std::vector<json>{{{"notify", "networkQuality"}, {"networkQuality", 3}}}));
  // A quality of tx 7 with rx 0 must be refused by the sim router.
  EXPECT_NE(sim_.Dispatch({{"sim", "network_quality"}, {"uid", 0}, {"tx", 7}, {"rx", 0}}, host_), "");
  RemoveAll({});
}

TEST_F(FailurePathsTest, PicturesAreReadByOneRuleOnBothEngines) {
  // Malformed picture steps that each engine must refuse; the refusal texts are then compared
  // between engines.
  const std::vector<json> bad = {
      {{"sim", "remote_join"}, {"uid", 7}, {"width", 10}},
      {{"sim", "remote_join"}, {"uid", 7}, {"width", 0}, {"height", 10}},
      {{"sim", "remote_join"}, {"uid", 7}, {"width", 10}, {"height", 4097}},
      {{"sim", "remote_join"}, {"uid", 7}, {"pattern", "stripes"}},
      {{"sim", "remote_join"}, {"uid", 7}, {"pattern", "solid"}, {"colour", "mauve"}},
      {{"sim", "camera"}, {"rotation", 45}},
  };
  std::vector<std::vector<std::string>> errors;
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    EmbedEngine(engine);
    // One row of refusal texts per engine, in the order of the bad steps.
    errors.emplace_back();
    for (const json& step : bad) {
      errors.back().push_back(sim_.Dispatch(step, host_));
      EXPECT_NE(errors.back().back(), "") << step;
    }

    // A solid picture without a colour is green.
    Join();
    Sim({{"sim", "remote_join"}, {"uid", 7}, {"pattern", "solid"}});
    // Zelt lists remote streams by the mark "Cam", Agora by an empty mark; the video element and
    // previewRemote must use the same mark.
    const std::string mark = engine.lists_by_stream ? "Cam" : "";
    AwaitPage({{"notify", "remoteUserJoined"}, {"uId", 7}, {"streamMark", mark}, {"mute", 0}});
    const PP_Instance remote = EmbedVideo(7, mark);
    Post({{"command", "previewRemote"}, {"uid", 7}, {"streamMark", mark}});
    AwaitPicture(remote, kGreen);
    RemoveAll({remote});
  }
  EXPECT_EQ(errors[0], errors[1]) << "the engines read pictures by different rules";
}

}  // namespace
