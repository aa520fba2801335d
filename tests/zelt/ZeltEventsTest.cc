// The Zelt adapter's answers to the SDK's callbacks, called as the SDK
// would with the SDK otherwise quiet: the page events they raise, exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeRecvStream.h"
#include "FakeSendStream.h"
#include "ZeltFixture.h"
#include "media_control.h"

namespace {

using nlohmann::json;

// The local user id in most tests here.
constexpr uint32_t kLocal = 1001;

// The exact arrival event; mute is an integer here, unlike in MuteChanged.
json Joined(int64_t uid, const std::string& mark, int mute) {
  return {{"notify", "remoteUserJoined"}, {"uId", uid}, {"streamMark", mark}, {"mute", mute}};
}
// Departures carry no mute flag.
json Leaved(int64_t uid, const std::string& mark) {
  return {{"notify", "remoteUserLeaved"}, {"uId", uid}, {"streamMark", mark}};
}
// Returns a copy of the event with one key set or overwritten.
json With(json event, const std::string& key, const json& value) {
  event[key] = value;
  return event;
}
json MuteChanged(int64_t uid, bool mute) {
  return {{"notify", "onAudioMuteStateChanged"}, {"uId", uid}, {"mute", mute}};
}

class ZeltEventsTest : public ZeltFixture {
 protected:
  // Sends a publisher list straight to the adapter's callback, bypassing the simulated SDK. A null
  // list stands for a missing report.
  void Report(const json& list) { adapter().onUpdateRemotePublishers(kit(), Publishers(list)); }
};

// One publisher report and the events it must raise, in order.
struct ReportCase {
  json list;
  std::vector<json> events;
};

// One stream entry; streamSrc holds the mark the events report as streamMark.
json Stream(const std::string& name, const std::string& mark, bool mute = false) {
  return {{"streamName", name}, {"streamSrc", mark}, {"mute", mute}};
}
// The uid is json so that a test can pass it as a number or as text.
json Publisher(json uid, std::vector<json> streams) { return {{"userId", uid}, {"streamInfos", streams}}; }

// Each report is compared with the previous one by user id and stream name. For a,b after a, only
// 8 arrives. A changed mark or mute flag posts nothing, but the departure of s3 later carries the
// last mark reported, "Rec". An entry with no streams posts nothing, and a stream with no mark
// arrives with "".
TEST_F(ZeltEventsTest, PublisherReportsRaiseDeparturesThenArrivals) {
  JoinQuietly(kLocal);
  // Log lines from before the join are not counted.
  const size_t log_start = LogLines().size();
  const json a = Publisher(7, {Stream("s1", "Cam")});
  const json b = Publisher(8, {Stream("s2", "Rec")});
  const json local = Publisher(kLocal, {Stream("l1", "Cam"), Stream("l2", "Rec")});
  const std::vector<ReportCase> reports = {
      {json::array({a}), {Joined(7, "Cam", 0)}},
      {json::array({a, b}), {Joined(8, "Rec", 0)}},
      {json::array({b}), {Leaved(7, "Cam")}},
      {nullptr, {Leaved(8, "Rec")}},
      {nullptr, {}},
      // The local user's own streams are never remote publishers.
      {json::array({local}), {}},
      {json::array({local, Publisher(9, {Stream("s3", "Cam", true)})}), {Joined(9, "Cam", 1)}},
      // Mark and mute flag are not part of a stream's identity.
      {json::array({local, Publisher(9, {Stream("s3", "Rec", false)})}), {}},
      // Every departure of a report goes out before its first arrival.
      {json::array({Publisher(10, {Stream("s5", "Cam")}), Publisher(9, {Stream("s4", "Rec")})}),
       {Leaved(9, "Rec"), Joined(10, "Cam", 0), Joined(9, "Rec", 0)}},
      // A numeric text id counts; a stream listed twice arrives twice; an
      // entry without streams and a stream without a mark count as they are.
      {json::array({Publisher(10, {Stream("s5", "Cam")}), Publisher(9, {Stream("s4", "Rec")}),
                    Publisher("11", {Stream("s6", "Cam"), Stream("s6", "Cam")}), json{{"userId", 12}},
                    Publisher(13, {json{{"streamName", "s7"}}})}),
       {Joined(11, "Cam", 0), Joined(11, "Cam", 0), Joined(13, "", 0)}},
  };
  for (size_t i = 0; i < reports.size(); ++i) {
    Report(reports[i].list);
    EXPECT_EQ(TakePage(), reports[i].events) << "report " << i << ": " << reports[i].list;
  }
  const std::vector<std::string> lines = LogLines();
  // Both null reports are logged, even though the second one posts nothing.
  EXPECT_EQ(std::count(lines.begin() + static_cast<std::ptrdiff_t>(log_start), lines.end(), "remotePublishers is null"),
            2);
}

// Ids are compared by their low 32 bits: 3000000000 matches the local user. 4000000000 is posted
// as the signed 32-bit number 4000000000 - 2^32 = -294967296.
TEST_F(ZeltEventsTest, LocalUserIsKnownByItsLow32BitsAboveTwoToThe31) {
  const uint32_t local = 3000000000u;
  JoinQuietly(local);
  Report(json::array(
      {Publisher(int64_t{3000000000}, {Stream("l1", "Cam")}), Publisher(int64_t{4000000000}, {Stream("r1", "Rec")})}));
  // The engine element writes user ids as signed 32-bit numbers.
  EXPECT_EQ(TakePage(), std::vector<json>{Joined(static_cast<int32_t>(4000000000u), "Rec", 0)});

  // The page names the remote stream by the same 32-bit id.
  EXPECT_EQ(adapter().findStreamNameWithUid(4000000000u, "Rec"), "r1");
  // A mark the user does not publish finds no name.
  EXPECT_EQ(adapter().findStreamNameWithUid(4000000000u, "Cam"), "");
}

// While the list lacks l1, only "connecting" is posted. The "connected" event waits until the
// stream is listed and its mute report comes, and it is then posted before the mute change.
TEST_F(ZeltEventsTest, SendStreamConnectedBeforeItIsListedWaitsForTheMuteReport) {
  JoinQuietly(kLocal);
  auto camera = std::make_shared<FakeSendStream>(kLocal, "l1", "Cam");
  adapter().didChangeSendStreamState(kit(), 1, camera);
  adapter().didChangeSendStreamState(kit(), 3, camera);
  EXPECT_EQ(TakePage(),
            std::vector<json>{json({{"notify", "streamStateConnecting"}, {"uId", kLocal}, {"streamMark", "Cam"}})});

  Report(json::array({Publisher(kLocal, {Stream("l1", "Cam", true)})}));
  adapter().audioMuteStateWithUserId(kit(), kLocal, "l1", true);
  EXPECT_EQ(
      TakePage(),
      (std::vector<json>{{{"notify", "streamStateConnected"}, {"uId", kLocal}, {"streamMark", "Cam"}, {"mute", true}},
                         MuteChanged(kLocal, true)}));

  // Once posted, the deferred event does not come again.
  adapter().audioMuteStateWithUserId(kit(), kLocal, "l1", false);
  EXPECT_EQ(TakePage(), std::vector<json>{MuteChanged(kLocal, false)});
}

TEST_F(ZeltEventsTest, StreamStatesTakeTheirMarkAndTheMicrophonesAccess) {
  JoinQuietly(kLocal);
  Report(json::array({Publisher(kLocal, {Stream("l1", "Cam", true), Stream("l2", "Rec", false)}),
                      Publisher(7, {Stream("s1", "Cam")})}));
  TakePage();
  struct Case {
    av::AVAuthorizationStatus microphone;
    std::shared_ptr<ZeltSendStream> send;
    std::shared_ptr<ZeltRecvStream> recv;
    int state;
    std::vector<json> events;
  };
  // The user data given to each fake acts as its mark.
  const auto camera = std::make_shared<FakeSendStream>(kLocal, "l1", "Cam");
  const auto screen = std::make_shared<FakeSendStream>(kLocal, "l2", "Rec");
  const auto remote = std::make_shared<FakeRecvStream>(7, "s1", "Cam");
  const auto unmarked = std::make_shared<FakeRecvStream>(7, "s1", "");
  // The local camera l1 is listed muted, so its "connected" event carries mute true.
  const json connected = {{"notify", "streamStateConnected"}, {"uId", kLocal}, {"streamMark", "Cam"}, {"mute", true}};
  // Denied or restricted microphone access adds muteType 1 or 2 to the camera's event, while the
  // screen stream ignores it. Remote events carry no mute flag. States 4 and 5 post errors, and an
  // unmarked stream's error omits streamMark. States 0 and 6 post nothing.
  const std::vector<Case> cases = {
      {av::AVAuthorizationStatusDenied, camera, nullptr, 3, {With(connected, "muteType", 1)}},
      {av::AVAuthorizationStatusRestricted, camera, nullptr, 3, {With(connected, "muteType", 2)}},
      {av::AVAuthorizationStatusAuthorized, camera, nullptr, 3, {connected}},
      {av::AVAuthorizationStatusDenied,
       screen,
       nullptr,
       3,
       {{{"notify", "streamStateConnected"}, {"uId", kLocal}, {"streamMark", "Rec"}, {"mute", false}}}},
      {av::AVAuthorizationStatusAuthorized,
       nullptr,
       remote,
       2,
       {{{"notify", "streamStateConnecting"}, {"uId", 7}, {"streamMark", "Cam"}}}},
      {av::AVAuthorizationStatusAuthorized,
       nullptr,
       remote,
       3,
       {{{"notify", "streamStateConnected"}, {"uId", 7}, {"streamMark", "Cam"}}}},
      {av::AVAuthorizationStatusAuthorized,
       camera,
       nullptr,
       4,
       {{{"notify", "streamStateError"}, {"uId", kLocal}, {"streamMark", "Cam"}}}},
      {av::AVAuthorizationStatusAuthorized, nullptr, unmarked, 5, {{{"notify", "streamStateError"}, {"uId", 7}}}},
      {av::AVAuthorizationStatusAuthorized, camera, nullptr, 0, {}},
      {av::AVAuthorizationStatusAuthorized, nullptr, remote, 6, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Microphone access is set before each state, because the camera's connected event reads it.
    media::control::SetAuthorizationStatus(av::AVMediaTypeAudio, cases[i].microphone);
    if (cases[i].send) adapter().didChangeSendStreamState(kit(), cases[i].state, cases[i].send);
    if (cases[i].recv) adapter().didChangeRecvStreamState(kit(), cases[i].state, cases[i].recv);
    EXPECT_EQ(TakePage(), cases[i].events) << "case " << i;
  }
}

// Only a listed camera stream of the user who reports it raises a mute change. A muted local
// camera stops local volume reports but not remote ones.
TEST_F(ZeltEventsTest, MuteReportsCountForListedCameraStreamsOnly) {
  JoinQuietly(kLocal);
  Report(json::array(
      {Publisher(kLocal, {Stream("l1", "Cam")}), Publisher(7, {Stream("s1", "Cam"), Stream("s2", "Rec")})}));
  TakePage();
  adapter().audioMuteStateWithUserId(kit(), 7, "s2", true);  // a screen stream
  adapter().audioMuteStateWithUserId(kit(), 7, "s9", true);  // not listed
  adapter().audioMuteStateWithUserId(kit(), 8, "s1", true);  // another user's name
  EXPECT_EQ(TakePage(), std::vector<json>{});
  adapter().audioMuteStateWithUserId(kit(), 7, "s1", true);
  EXPECT_EQ(TakePage(), std::vector<json>{MuteChanged(7, true)});

  // The local camera's muted audio silences the local volume reports only.
  const std::vector<ZeltAudioVolumeInfo> local = {{std::make_shared<FakeRecvStream>(kLocal, "l1", "Cam"), 40}};
  const std::vector<ZeltAudioVolumeInfo> remote = {{std::make_shared<FakeRecvStream>(7, "s1", "Cam"), 90},
                                                   {std::make_shared<FakeRecvStream>(8, "s3", "Cam"), 0}};
  const json remote_volumes = {{"notify", "volumesChanged"},
                               {"volumes", {{{"uid", 7}, {"volume", 90}}, {{"uid", 8}, {"volume", 0}}}}};
  // Unmuted, the local volume is posted.
  adapter().reportLocalAudioVolumeIndicationOfSpeakers(kit(), local, 40);
  EXPECT_EQ(TakePage(),
            std::vector<json>({{{"notify", "volumesChanged"}, {"volumes", {{{"uid", kLocal}, {"volume", 40}}}}}}));
  adapter().audioMuteStateWithUserId(kit(), kLocal, "l1", true);
  TakePage();
  adapter().reportLocalAudioVolumeIndicationOfSpeakers(kit(), local, 40);
  adapter().reportRemoteAudioVolumeIndicationOfSpeakers(kit(), remote, 90);
  // An empty remote report still posts an empty volume list.
  adapter().reportRemoteAudioVolumeIndicationOfSpeakers(kit(), {}, 0);
  EXPECT_EQ(TakePage(),
            (std::vector<json>{remote_volumes, {{"notify", "volumesChanged"}, {"volumes", json::array()}}}));
}

// A warning code passes unchanged. An error code keeps only its low 32 bits, so 2^32 + 17 becomes
// 17. Only the "Rec" stream's first frame posts its size, with the width truncated from 1279.9 to
// 1279. Both events get a fixed description, and the SDK's own text goes only to the log.
TEST_F(ZeltEventsTest, WarningsErrorsAndScreenSizesReachThePage) {
  adapter().onWarning(kit(), 1234, "the SDK's own words");
  adapter().onError(kit(), (int64_t{1} << 32) + 17, "cut to 32 bits");
  adapter().onFirstRemoteVideoDecodedOfRecvStream(kit(), std::make_shared<FakeRecvStream>(7, "s1", "Cam"), nullptr,
                                                  CGSize{640, 480}, 0);
  adapter().onFirstRemoteVideoDecodedOfRecvStream(kit(), std::make_shared<FakeRecvStream>(7, "s2", "Rec"), nullptr,
                                                  CGSize{1279.9, 720.0}, 0);
  const std::string description = "please look up the agora's document.";
  EXPECT_EQ(TakePage(),
            (std::vector<json>{
                {{"notify", "error"}, {"condition", "agoraOccurWarning"}, {"errCode", 1234}, {"errDesc", description}},
                {{"notify", "error"}, {"condition", "agoraOccurError"}, {"errCode", 17}, {"errDesc", description}},
                {{"notify", "remoteStreamSize"},
                 {"uId", 7},
                 {"streamMark", "Rec"},
                 {"streamWidth", 1279},
                 {"streamHeight", 720}}}));
  bool logged = false;
  for (const std::string& line : LogLines())
    logged |= line == "rtcEngine onWarning, warn: 1234, msg: the SDK's own words";
  EXPECT_TRUE(logged);
}

// After each join the broadcaster publishes. Without camera access, "cameraNotAvailable" comes
// before "didJoinChannel" and the placeholder image is shown. The audience publishes nothing.
// Every join starts exactly one network test.
TEST_F(ZeltEventsTest, JoinSuccessPublishesTheBroadcastersCameraOrThePlaceholder) {
  struct Case {
    const char* name;
    bool broadcaster;
    av::AVAuthorizationStatus camera;
    std::vector<json> before_join;  // what precedes "didJoinChannel"
    bool published;
  };
  const std::vector<Case> cases = {
      {"camera denied", true, av::AVAuthorizationStatusDenied, {{{"notify", "cameraNotAvailable"}, {"type", 1}}}, true},
      {"camera restricted",
       true,
       av::AVAuthorizationStatusRestricted,
       {{{"notify", "cameraNotAvailable"}, {"type", 2}}},
       true},
      {"camera authorised", true, av::AVAuthorizationStatusAuthorized, {}, true},
      {"audience", false, av::AVAuthorizationStatusDenied, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh adapter.
    Restart();
    Post(engine_id_, {{"command", "preview"}, {"uid", kLocal}, {"isGuest", c.broadcaster ? 0 : 1}});
    // Camera access is set after the preview but before the join, so the join sees it.
    media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, c.camera);
    TakePage();
    const int tests_before = zelt::control::State().networkTestsStarted;
    Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
    WaitForPage("didJoinChannel");
    std::vector<json> events;
    for (json& event : TakePage()) {
      // Only the camera and join events are compared, because other events may come in between.
      if (event.value("notify", "") == "cameraNotAvailable" || event.value("notify", "") == "didJoinChannel") {
        events.push_back(event);
      }
    }
    std::vector<json> expected = c.before_join;
    expected.push_back({{"notify", "didJoinChannel"}, {"uId", kLocal}});
    EXPECT_EQ(events, expected);
    const zelt::control::EngineState state = zelt::control::State();
    ASSERT_FALSE(state.sendStreams.empty());
    EXPECT_EQ(state.sendStreams[0].published, c.published);
    EXPECT_EQ(state.sendStreams[0].imagePreview, c.broadcaster && c.camera != av::AVAuthorizationStatusAuthorized);
    EXPECT_EQ(state.networkTestsStarted, tests_before + 1);
  }
}

// A join the SDK reports once the page has left, or after it refused the
// join, is of no room the page is in: the page hears nothing and nothing
// can be shared.
TEST_F(ZeltEventsTest, AJoinReportedWithNoJoinAskedIsOfNoRoom) {
  // The page joins and leaves, and then the SDK refuses a second join. A success reported after
  // that must be ignored.
  Post(engine_id_, {{"command", "preview"}, {"uid", kLocal}});
  JoinQuietly(kLocal);
  Post(engine_id_, {{"command", "leaveChannel"}});
  zelt::control::FailCall(zelt::control::Call::kJoinRoom, -3);
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
  // The failure is set back to 0 so that later calls succeed.
  zelt::control::FailCall(zelt::control::Call::kJoinRoom, 0);
  zelt::control::Flush();
  TakePageTexts();

  // A late success report for the same room and user, as the SDK would send it.
  adapter().onJoinRoomSuccessWithRoomId(kit(), "room-1", kLocal, 0);
  zelt::control::Flush();
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{});
  EXPECT_EQ(adapter().isNetworkAvailable(), 0);
}

// onDestroy leaves the room at once. Warnings, reports, first frames and join reports that come
// later post nothing.
TEST_F(ZeltEventsTest, NoCallbackReachesThePageAfterOnDestroy) {
  JoinQuietly(kLocal);
  adapter().onDestroy();
  EXPECT_EQ(zelt::control::State().room, zelt::control::RoomState::kIdle) << "the room is left at once";
  adapter().onWarning(kit(), 1, "late");
  Report(json::array({Publisher(7, {Stream("s1", "Cam")})}));
  adapter().reportRemoteAudioVolumeIndicationOfSpeakers(kit(), {}, 0);
  adapter().onFirstRemoteVideoDecodedOfRecvStream(kit(), std::make_shared<FakeRecvStream>(7, "s2", "Rec"), nullptr,
                                                  CGSize{8, 8}, 0);
  adapter().onJoinRoomSuccessWithRoomId(kit(), "room-1", kLocal, 0);
  zelt::control::Flush();
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{});
}

}  // namespace
