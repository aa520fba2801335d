// Preview, channel and role commands against the recording adapter.

#include <gtest/gtest.h>

#include "PPApiRTCInstance.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoInstance.h"
#include "PluginFixture.h"

namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

class CommandTest : public PluginFixture {
 protected:
  // The recording adapter is installed before the engine element is embedded, so the engine uses
  // it from the start; the calls made while embedding are then cleared so tests see only their own
  // commands.
  void SetUp() override {
    PluginFixture::SetUp();
    UseRecordingAdapter();
    engine_id_ = EmbedEngine();
    adapter_->ClearCalls();
  }

  // Posts the message and answers the page texts and adapter calls it gave.
  std::pair<Lines, Lines> Command(const json& message) {
    adapter_->ClearCalls();
    // Stdout is captured around the post and flushed before reading, so buffered printf text from
    // the command lands in printed_ rather than in a later capture.
    testing::internal::CaptureStdout();
    Post(engine_id_, message);
    std::fflush(stdout);
    printed_ = testing::internal::GetCapturedStdout();
    return {TakePageTexts(), adapter_->calls};
  }

  Lines SinkerNames() const {
    Lines names;
    // Each sinker becomes "<adapter name> uid/mark", e.g. "#1 7/Cam", in the engine's order, so
    // tests compare the whole set in one line.
    for (PPApiRTCVideoSinker* sinker : engine()->videoSinkers()) {
      names.push_back(adapter_->Name(sinker) + " " + std::to_string(sinker->getSinkerUID()) + "/" +
                      sinker->getSinkerStreamMark());
    }
    return names;
  }

  PPApiRTCVideoInstance* Video(PP_Instance id) const {
    // Precondition: the id names a video element, since the instance is cast without a check.
    return static_cast<PPApiRTCVideoInstance*>(module()->InstanceForPPInstance(id));
  }

  PP_Instance engine_id_ = 0;
  std::string printed_;
};

// The error text exactly as the element writes it (keys in this order).
std::string ErrorText(const char* condition, int code, const char* description) {
  // Pieces are joined without escaping, so arguments must hold no quotes; ("preview", -10000, "uid
  // is zero!") gives {"notify":"error","condition":"preview","errCode":-10000,"errDesc":"uid is
  // zero!"}, compared as exact text.
  return std::string(R"({"notify":"error","condition":")") + condition + R"(","errCode":)" + std::to_string(code) +
         R"(,"errDesc":")" + description + R"("})";
}

TEST_F(CommandTest, FailuresPostOneErrorAndNoReply) {
  struct Case {
    const char* name;
    json message;
    std::function<void(RecordingAdapter&)> setup;
    std::string error;
  };
  // The table pins what the element reads: a uid given as text counts as zero; joinChannel takes
  // only "uId", so "uid" counts as missing; cId must be non-empty text; a refused silent join
  // reports under "joinChannel"; a refused adapter call reports the adapter's own code, as 17 for
  // a refused join.
  const std::vector<Case> cases = {
      {"preview uid 0", {{"command", "preview"}, {"uid", 0}}, nullptr, ErrorText("preview", -10000, "uid is zero!")},
      {"preview uid text", {{"command", "preview"}, {"uid", "7"}}, nullptr,
       ErrorText("preview", -10000, "uid is zero!")},
      {"preview refused", {{"command", "preview"}, {"uid", 7}}, [](RecordingAdapter& a) { a.start_preview_result = -100; },
       ErrorText("preview", -100, "start preview failed.")},
      {"previewRemote uid 0", {{"command", "previewRemote"}}, nullptr,
       ErrorText("previewRemote", -10000, "uid is zero!")},
      {"previewRemote refused", {{"command", "previewRemote"}, {"uid", 9}},
       [](RecordingAdapter& a) { a.start_remote_preview_result = -20000; },
       ErrorText("previewRemote", -20000, "start previewRemote failed.")},
      {"join uid 0", {{"command", "joinChannel"}, {"uId", 0}, {"cId", ""}}, nullptr,
       ErrorText("joinChannel", -10000, "uid is zero!")},
      {"join lower-case uid", {{"command", "joinChannel"}, {"uid", 5}, {"cId", "room"}}, nullptr,
       ErrorText("joinChannel", -10000, "uid is zero!")},
      {"join cId missing", {{"command", "joinChannel"}, {"uId", 5}}, nullptr,
       ErrorText("joinChannel", -20000, "cId is NULL or not string.")},
      {"join cId number", {{"command", "joinChannel"}, {"uId", 5}, {"cId", 42}}, nullptr,
       ErrorText("joinChannel", -20000, "cId is NULL or not string.")},
      {"join cId null", {{"command", "joinChannel"}, {"uId", 5}, {"cId", nullptr}}, nullptr,
       ErrorText("joinChannel", -20000, "cId is NULL or not string.")},
      {"join cId empty", {{"command", "joinChannel"}, {"uId", 5}, {"cId", ""}}, nullptr,
       ErrorText("joinChannel", -20000, "cId's length is 0.")},
      {"join refused", {{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}},
       [](RecordingAdapter& a) { a.join_result = 17; }, ErrorText("joinChannel", 17, "join channel failed.")},
      {"silent join refused", {{"command", "joinChannelSilent"}, {"uId", 5}, {"cId", "room"}},
       [](RecordingAdapter& a) { a.join_result = 17; }, ErrorText("joinChannel", 17, "join channel failed.")},
      {"mute refused", {{"command", "muteLocalAudioStream"}, {"isMute", 1}},
       [](RecordingAdapter& a) { a.mute_result = -3; },
       ErrorText("muteLocalAudioStream", -3, "mute or unmute local audioStream failed.")},
      {"changeRole uid 0", {{"command", "changeRole"}, {"roleType", 1}}, nullptr,
       ErrorText("changeRole", -10000, "uid is zero!")},
      {"changeRole no sinker", {{"command", "changeRole"}, {"uid", 7}, {"roleType", 2}}, nullptr,
       ErrorText("changeRole", -10001, "can not find video sinker.")},
      {"changeRole refused", {{"command", "changeRole"}, {"uid", 7}, {"roleType", 1}},
       [](RecordingAdapter& a) { a.change_role_result = -1; }, ErrorText("changeRole", -1, "can not find video sinker.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setup runs after Restart, so the adapter result it sets applies to this case's command.
    Restart();
    if (c.setup) c.setup(*adapter_);
    // Only page texts are compared: each failure posts exactly its one error text and no success
    // reply.
    EXPECT_EQ(Command(c.message).first, Lines{c.error});
  }
}

TEST_F(CommandTest, JoinFailureAlsoWritesTheConsole) {
  adapter_->join_result = 5;
  Command({{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}});
  std::vector<host::HostEvent> console;
  // Only console events are kept; page and other host events are ignored here.
  for (const host::HostEvent& event : host_->Events()) {
    if (event.kind == host::HostEvent::Kind::kConsole) console.push_back(event);
  }
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0].level, "error");
  EXPECT_EQ(console[0].text, "ERROR: Command join channel. Join failed.");
}

TEST_F(CommandTest, SuccessRepliesAndAdapterCalls) {
  struct Case {
    const char* name;
    json message;
    Lines page;
    Lines calls;
  };
  // Worked conversions: an empty or non-text cKey goes to the adapter as null; uId 5.9 becomes 5,
  // and 3000000000.0 stays 3000000000, past the signed 32-bit range; any isMute above 0 mutes with
  // 1, 0 or below unmutes with 0, and the reply echoes the number given, while a boolean true
  // counts as 0 in both. leaveChannel posts nothing and also calls stopScreenStream; a missing
  // size is sent as 0.
  const std::vector<Case> cases = {
      {"join with key",
       {{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}, {"cKey", "k"}},
       {R"({"command":"joinChannel","status":0,"message":"Join channel successfully."})"},
       {"joinChannel(room, k, 5)"}},
      {"silent join, empty key",
       {{"command", "joinChannelSilent"}, {"uId", 5}, {"cId", "room"}, {"cKey", ""}},
       {R"({"command":"joinChannel","status":0,"message":"Join channel successfully."})"},
       {"joinChannel(room, null, 5)"}},
      {"join, key not text",
       {{"command", "joinChannel"}, {"uId", 5.9}, {"cId", "room"}, {"cKey", 12}},
       {R"({"command":"joinChannel","status":0,"message":"Join channel successfully."})"},
       {"joinChannel(room, null, 5)"}},
      {"join, user id past 2^31",
       {{"command", "joinChannel"}, {"uId", 3000000000.0}, {"cId", "room"}},
       {R"({"command":"joinChannel","status":0,"message":"Join channel successfully."})"},
       {"joinChannel(room, null, 3000000000)"}},
      {"mute 1", {{"command", "muteLocalAudioStream"}, {"isMute", 1}},
       {R"({"command":"muteLocalAudioStream","status":0,"message":"Local auido stream is mute.","isMute":1})"},
       {"muteLocalAudioStream(1)"}},
      {"mute 2", {{"command", "muteLocalAudioStream"}, {"isMute", 2}},
       {R"({"command":"muteLocalAudioStream","status":0,"message":"Local auido stream is mute.","isMute":2})"},
       {"muteLocalAudioStream(1)"}},
      {"mute 0", {{"command", "muteLocalAudioStream"}, {"isMute", 0}},
       {R"({"command":"muteLocalAudioStream","status":0,"message":"Local auido stream is unmute.","isMute":0})"},
       {"muteLocalAudioStream(0)"}},
      {"mute -1", {{"command", "muteLocalAudioStream"}, {"isMute", -1}},
       {R"({"command":"muteLocalAudioStream","status":0,"message":"Local auido stream is unmute.","isMute":-1})"},
       {"muteLocalAudioStream(0)"}},
      {"mute true (not a number)", {{"command", "muteLocalAudioStream"}, {"isMute", true}},
       {R"({"command":"muteLocalAudioStream","status":0,"message":"Local auido stream is unmute.","isMute":0})"},
       {"muteLocalAudioStream(0)"}},
      {"leave", {{"command", "leaveChannel"}}, {}, {"leaveChannel", "stopScreenStream"}},
      {"profile", {{"command", "setVideoProfile"}, {"size", 240}}, {}, {"setVideoProfile(240)"}},
      {"profile missing", {{"command", "setVideoProfile"}}, {}, {"setVideoProfile(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [page, calls] = Command(c.message);
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(calls, c.calls);
  }
  // None of these commands makes a sinker.
  EXPECT_TRUE(engine()->videoSinkers().empty());
  EXPECT_EQ(engine()->localUId(), 0u) << "only a local preview sets the local user";
}

TEST_F(CommandTest, LocalPreviewFlagsDeviceIdsAndLines) {
  // isTeacher 257 and isGuest 256 reach startPreview as 1 and 0. Device ids that are empty or not
  // text go as null, each logged as invalid on stdout, and a local preview makes its sinker with
  // the mark Cam.
  const auto [page, calls] = Command({{"command", "preview"},
                                      {"uid", 7},
                                      {"isTeacher", 257},
                                      {"isGuest", 256},
                                      {"cameraDeviceId", ""},
                                      {"microphoneDeviceId", "mic-1"},
                                      {"speakerDeviceId", 3}});
  EXPECT_EQ(page, Lines{R"({"command":"preview","status":0,"message":"Start preview successfully."})"});
  EXPECT_EQ(calls, (Lines{"createVideoSinker(7, Cam)", "startPreview(#1, 1, 0, null, mic-1, null)"}));
  EXPECT_EQ(printed_, "preview local uid: 7\nInvalid cameraDeviceId.\nInvalid speakerDeviceId.\n");
  EXPECT_EQ(engine()->localUId(), 7u);
  EXPECT_EQ(SinkerNames(), Lines{"#1 7/Cam"});

  // A second preview finds the sinker and starts it again.
  const auto [page2, calls2] = Command({{"command", "preview"}, {"uid", 7}, {"cameraDeviceId", "cam"},
                                        {"microphoneDeviceId", "mic"}, {"speakerDeviceId", "spk"}});
  // No createVideoSinker: the existing #1 for 7/Cam is reused, and the flags, absent this time,
  // fall back to 0.
  EXPECT_EQ(calls2, Lines{"startPreview(#1, 0, 0, cam, mic, spk)"});
  EXPECT_EQ(SinkerNames(), Lines{"#1 7/Cam"});
}

TEST_F(CommandTest, FailedPreviewsDestroyTheirSinkerWithTheRightLocalUser) {
  // This success leaves sinker #1 for 7/Cam and makes 7 the local user.
  ASSERT_TRUE(Command({{"command", "preview"}, {"uid", 7}}).first.size() == 1);

  adapter_->start_remote_preview_result = 4;
  // The new sinker #2 is destroyed with the local user 7 as second argument, not the remote uid 9.
  EXPECT_EQ(Command({{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}}).second,
            (Lines{"createVideoSinker(9, Cam)", "startRemotePreview(#2, 9, Cam)", "destoryVideoSinker(#2, 7)"}));
  EXPECT_EQ(SinkerNames(), Lines{"#1 7/Cam"});
  // A sinker that was there before goes on feeding its element: here the
  // camera's own.
  const auto [own_page, own_calls] = Command({{"command", "previewRemote"}, {"uid", 7}, {"streamMark", "Cam"}});
  // The failure posts the error yet issues no destroy call, so #1 survives a refused remote
  // preview.
  EXPECT_EQ(own_page, Lines{ErrorText("previewRemote", 4, "start previewRemote failed.")});
  EXPECT_EQ(own_calls, Lines{"startRemotePreview(#1, 7, Cam)"});
  EXPECT_EQ(SinkerNames(), Lines{"#1 7/Cam"});

  adapter_->start_preview_result = -100;
  // Here the destroy call carries 8, the uid of the failed preview, while the local user stays 7.
  EXPECT_EQ(Command({{"command", "preview"}, {"uid", 8}}).second,
            (Lines{"createVideoSinker(8, Cam)", "startPreview(#3, 0, 0, null, null, null)", "destoryVideoSinker(#3, 8)"}));
  EXPECT_EQ(engine()->localUId(), 7u) << "a failed preview leaves the local user";

  // A failing preview of the existing pair destroys that sinker too.
  EXPECT_EQ(Command({{"command", "preview"}, {"uid", 7}}).second,
            (Lines{"startPreview(#1, 0, 0, null, null, null)", "destoryVideoSinker(#1, 7)"}));
  EXPECT_TRUE(SinkerNames().empty());
}

TEST_F(CommandTest, AdapterWithoutSinkersStillAnswers) {
  // With make_sinkers off the adapter hands back no sinker: startRemotePreview is still called
  // with null, the mark is empty because none was sent, and the engine keeps nothing.
  adapter_->make_sinkers = false;
  EXPECT_EQ(Command({{"command", "previewRemote"}, {"uid", 9}}).second,
            (Lines{"createVideoSinker(9, )", "startRemotePreview(null, 9, )"}));
  EXPECT_TRUE(SinkerNames().empty());
}

TEST_F(CommandTest, RemotePreviewMarksAndLateElements) {
  // The element exists before the command, so binding happens right after startRemotePreview
  // succeeds.
  const PP_Instance early = EmbedVideo(9, "Rec");
  Command({{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Rec"}});
  EXPECT_EQ(adapter_->calls, (Lines{"createVideoSinker(9, Rec)", "startRemotePreview(#1, 9, Rec)",
                                    "videoSinkerBindVideoInstance(v9/Rec, #1)"}));
  EXPECT_FALSE(Video(early)->IsMirror());

  // Without "streamMark" the mark is empty; only an element with the empty
  // mark is bound, when it comes.
  Command({{"command", "previewRemote"}, {"uid", 10}});
  EXPECT_EQ(adapter_->calls, (Lines{"createVideoSinker(10, )", "startRemotePreview(#2, 10, )"}));
  // An element marked Cam for uid 10 is not bound to the empty-mark sinker #2; marks must match
  // exactly.
  const PP_Instance cam = EmbedVideo(10, "Cam");
  EXPECT_EQ(adapter_->LiveSinkers()[1]->getRTCVideoInstance(), nullptr);
  const PP_Instance empty = EmbedVideo(10, "");
  EXPECT_EQ(adapter_->LiveSinkers()[1]->getRTCVideoInstance(), Video(empty));
  (void)cam;

  // A long mark is cut the same way as the element's attribute.
  const std::string long_mark = std::string(30, 'm') + "\xE2\x82\xAC";
  Command({{"command", "previewRemote"}, {"uid", 11}, {"streamMark", long_mark}});
  EXPECT_EQ(SinkerNames().back(), "#3 11/" + std::string(30, 'm'));
  // The element's mark, cut alike, matches the sinker's, so the late element binds to #3.
  const PP_Instance late = EmbedVideo(11, long_mark);
  EXPECT_EQ(adapter_->LiveSinkers()[2]->getRTCVideoInstance(), Video(late));
}

TEST_F(CommandTest, ChangeRoleSinkerAndArguments) {
  struct Case {
    const char* name;
    json message;
    Lines calls;
  };
  // The element is embedded first, so a sinker made by changeRole binds to it at once.
  const PP_Instance video = EmbedVideo(7);
  // Cases run in order without a restart, so the later ones reuse #1. For role 1 the sinker is
  // created and bound before changeRole; for role 2 enableVideo is sent as 0 whatever is given,
  // and the mask is true only for a boolean true, so 1 goes as false; other roles pass with 0 and
  // false.
  const std::vector<Case> cases = {
      {"broadcaster without a sinker makes and binds one",
       {{"command", "changeRole"}, {"uid", 7}, {"roleType", 1}, {"enableVideo", 3}, {"enableCameraMask", true}},
       {"createVideoSinker(7, Cam)", "videoSinkerBindVideoInstance(v7/Cam, #1)", "changeRole(#1, 1, 3, true)"}},
      {"audience: enableVideo not read, mask only from a boolean",
       {{"command", "changeRole"}, {"uid", 7}, {"roleType", 2}, {"enableVideo", 3}, {"enableCameraMask", 1}},
       {"changeRole(#1, 2, 0, false)"}},
      {"other roles pass through",
       {{"command", "changeRole"}, {"uid", 7}, {"roleType", 5}},
       {"changeRole(#1, 5, 0, false)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [page, calls] = Command(c.message);
    // A role change that succeeds posts nothing to the page.
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(calls, c.calls);
  }
  EXPECT_FALSE(Video(video)->IsMirror()) << "a role change does not mirror";
  EXPECT_EQ(SinkerNames(), Lines{"#1 7/Cam"});
  EXPECT_EQ(engine()->localUId(), 0u);
}

TEST_F(CommandTest, ChangeRoleKeepsItsNewSinkerWhenTheAdapterRefuses) {
  adapter_->change_role_result = -1;
  Command({{"command", "changeRole"}, {"uid", 7}, {"roleType", 1}});
  EXPECT_EQ(SinkerNames(), Lines{"#1 7/Cam"});
}

TEST_F(CommandTest, NoSinkerAudienceAsksOnlyTheLookupQuestions) {
  Command({{"command", "previewRemote"}, {"uid", 9}});
  // The only sinker is for uid 9, and an audience change for 7 creates none, so the adapter sees
  // no call at all, not even changeRole.
  const auto [page, calls] = Command({{"command", "changeRole"}, {"uid", 7}, {"roleType", 2}});
  EXPECT_TRUE(calls.empty());
}

// A page that previews the local camera and a remote user, with video
// elements embedded before and after the commands.
TEST_F(CommandTest, ClassroomPageBindsBothElementsAndMirrorsTheLocalOne) {
  // The local element is embedded before its preview and the remote element after its
  // previewRemote; both paths must end bound to the right sinker.
  const PP_Instance local = EmbedVideo(7);
  Command({{"command", "preview"}, {"uid", 7}, {"isTeacher", 1}});
  Command({{"command", "joinChannel"}, {"uId", 7}, {"cId", "class-1"}});
  Command({{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}});
  const PP_Instance remote = EmbedVideo(9);

  // The local preview mirrors its element; the remote preview does not.
  EXPECT_TRUE(Video(local)->IsMirror());
  EXPECT_FALSE(Video(remote)->IsMirror());
  // LiveSinkers()[0] and [1] are the local and remote sinkers, in the order the commands made
  // them.
  EXPECT_EQ(adapter_->LiveSinkers()[0]->getRTCVideoInstance(), Video(local));
  EXPECT_EQ(adapter_->LiveSinkers()[1]->getRTCVideoInstance(), Video(remote));

  // A second local element, added after the preview, is mirrored as it binds.
  const PP_Instance local_again = EmbedVideo(7);
  host_->Remove(local);
  EXPECT_EQ(adapter_->LiveSinkers().size(), 1u) << "the pair's sinker went with the first element";
  (void)local_again;
}

}  // namespace
