// Page message checks, dispatch, key reading, the log form, and the texts
// of the fixed events.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PPApiMessageKeys.h"
#include "PPApiRTCInstance.h"
#include "PPApiVarConversion.h"
#include "PluginFixture.h"
#include "QxStreamMark.h"
#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"

namespace {

using nlohmann::json;

// Each test starts with one engine element already embedded over the recording adapter. The calls
// made while embedding are cleared, so a test sees only the calls its own messages cause.
class PageMessageTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    UseRecordingAdapter();
    engine_id_ = EmbedEngine();
    adapter_->ClearCalls();
  }
  PP_Instance engine_id_ = 0;
};

// The exact page text expected for any message that is not a dictionary.
constexpr const char* kNotDictionary =
    R"({"notify":"error","condition":"handleMessage","errCode":-1001,"errDesc":"argument is not a dictionary."})";

// A string, number, array, null or boolean each gets that one error text. None of them is logged
// or reaches the adapter, whereas even an empty dictionary is logged.
TEST_F(PageMessageTest, NonDictionariesGetMinus1001AndNoLogLine) {
  for (const json& message : {json("preview"), json(42), json(1.5), json::array({1}), json(nullptr), json(true)}) {
    Post(engine_id_, message);
    EXPECT_EQ(TakePageTexts(), std::vector<std::string>{kNotDictionary}) << message;
  }
  EXPECT_TRUE(adapter_->logs.empty());
  EXPECT_TRUE(adapter_->calls.empty());
}

// These commands match nothing because the match is exact. Missing, non-string, differently cased,
// empty and space-padded commands each give one log line, no page text and no adapter call.
TEST_F(PageMessageTest, UnknownOrMistypedCommandsAreLoggedAndIgnored) {
  const std::vector<json> messages = {
      {{"command", "Preview"}, {"uid", 7}},
      {{"uid", 7}},
      {{"command", 42}},
      {{"command", ""}},
      {{"command", "preview "}},
  };
  for (const json& message : messages) Post(engine_id_, message);
  EXPECT_TRUE(TakePageTexts().empty());
  EXPECT_TRUE(adapter_->calls.empty());
  EXPECT_EQ(adapter_->logs.size(), messages.size());
}

// A preview without a uid proceeds with uid 0. It then fails the uid check, which posts errCode
// -10000.
TEST_F(PageMessageTest, AMissingUidReadsZero) {
  Post(engine_id_, {{"command", "preview"}});
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{
                                 R"({"notify":"error","condition":"preview","errCode":-10000,"errDesc":"uid is zero!"})"});
}

// An empty dictionary still produces one log entry, but that entry has no text rather than an
// empty object.
TEST_F(PageMessageTest, EmptyDictionaryLogsNoText) {
  Post(engine_id_, json::object());
  ASSERT_EQ(adapter_->logs.size(), 1u);
  EXPECT_EQ(adapter_->logs[0], std::nullopt);
}

// In the log form, the value of cKey is replaced while the name cKey is kept. The adapter still
// receives the real key, and joinChannel gets its arguments as channel, key, uid.
TEST_F(PageMessageTest, LogFormHidesTheChannelKey) {
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}, {"cKey", "s3cr3t-k3y"}});
  ASSERT_EQ(adapter_->logs.size(), 1u);
  ASSERT_TRUE(adapter_->logs[0].has_value());
  EXPECT_EQ(adapter_->logs[0]->find("s3cr3t-k3y"), std::string::npos) << *adapter_->logs[0];
  EXPECT_NE(adapter_->logs[0]->find("cKey"), std::string::npos) << "the log shows a key was given";
  EXPECT_EQ(adapter_->calls, std::vector<std::string>{"joinChannel(room, s3cr3t-k3y, 5)"})
      << "the adapter still gets the key";
}

// A dictionary holding one value of every kind, and the log form expected.
TEST_F(PageMessageTest, LogFormOfEveryKind) {
  host::VarTracker& vars = host_->vars();
  // In the expected log form, null becomes "pp_null", and kinds with no JSON form become tag
  // strings. Empty arrays and dictionaries vanish wherever they sit: as values (emptyArray,
  // emptyDict, nested.empty) and as array items.
  PP_Var dict = vars.FromJson({{"command", "x"},
                               {"flag", true},
                               {"int", 7},
                               {"double", 2.5},
                               {"text", "hi"},
                               {"null", nullptr},
                               {"array", {1, "a", json::object(), json::array(), {{"k", 1}}}},
                               {"nested", {{"inner", {{"deep", 1}}}, {"empty", json::object()}}},
                               {"emptyArray", json::array()},
                               {"emptyDict", json::object()}});
  // Stores the value under the key, then drops the test's own references to both. Afterwards only
  // the dictionary keeps them alive.
  auto set = [&](const char* key, PP_Var value) {
    PP_Var k = vars.MakeString(key);
    vars.DictionarySet(dict, k, value);
    vars.Release(k);
    vars.Release(value);
  };
  set("object", vars.MakeObject());
  set("buffer", vars.MakeArrayBuffer({1, 2, 3}));
  set("resource", vars.MakeResource(3));
  PP_Var undefined = PP_MakeUndefined();
  set("undefined", undefined);

  // PassRef gives the dictionary's reference to page, so it is released when page goes out of
  // scope.
  const pp::VarDictionary page(pp::PassRef(), dict);
  const std::optional<ns::Value> log_form = VarDictionaryToNSDictionary(page);
  ASSERT_TRUE(log_form.has_value());
  EXPECT_EQ(json::parse(log_form->JSONString()), json::parse(R"({
    "command": "x", "flag": true, "int": 7, "double": 2.5, "text": "hi", "null": "pp_null",
    "array": [1, "a", {"k": 1}],
    "nested": {"inner": {"deep": 1}},
    "object": "pp_object", "buffer": "pp_array_buffer", "resource": "pp_resource", "undefined": "pp_undefined"
  })"));
}

// The 10000-deep chain is logged in a bounded form that contains kPPApiTooDeepText, rather than
// being followed to the bottom. The preview command is still dispatched and posts its success
// text.
TEST_F(PageMessageTest, DeeplyNestedMessagesLogABoundedFormAndStillDispatch) {
  host::VarTracker& vars = host_->vars();
  // {"command":"preview","uid":7,"payload":{"n":{"n":{... 10000 deep}}}}
  PP_Var message = vars.FromJson({{"command", "preview"}, {"uid", 7}});
  PP_Var key = vars.MakeString("n");
  PP_Var innermost = vars.MakeDictionary();
  PP_Var current = innermost;
  // Each pass wraps the current dictionary in a new one under "n" and releases the inner one.
  // After the loop the test holds only the outermost dictionary.
  for (int i = 0; i < 10000; ++i) {
    PP_Var outer = vars.MakeDictionary();
    vars.DictionarySet(outer, key, current);
    vars.Release(current);
    current = outer;
  }
  PP_Var payload = vars.MakeString("payload");
  vars.DictionarySet(message, payload, current);
  vars.Release(current);
  vars.Release(payload);
  vars.Release(key);

  host_->PostToPlugin(engine_id_, message);

  ASSERT_EQ(adapter_->logs.size(), 1u);
  ASSERT_TRUE(adapter_->logs[0].has_value());
  EXPECT_NE(adapter_->logs[0]->find(kPPApiTooDeepText), std::string::npos);
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{R"({"command":"preview","status":0,"message":"Start preview successfully."})"});
}

// MessageInt truncates doubles toward zero: 7.9 gives 7 and -7.9 gives -7. Values from 2^31 up to
// 2^32 wrap, so 3000000000 gives -1294967296. Larger values clamp to INT32_MAX, and NaN gives 0.
// Other kinds read as 0. MessageFlag is true only for a true boolean. MessageText is non-empty
// only for strings.
TEST_F(PageMessageTest, KeysReadAsIntegerFlagOrText) {
  host::VarTracker& vars = host_->vars();
  struct Case {
    const char* name;
    PP_Var value;
    int32_t as_int;
    bool as_flag;
    std::string as_text;
  };
  const std::vector<Case> cases = {
      {"int", PP_MakeInt32(-7), -7, false, ""},
      {"double", PP_MakeDouble(7.9), 7, false, ""},
      {"negative double", PP_MakeDouble(-7.9), -7, false, ""},
      {"unsigned-range double", PP_MakeDouble(3000000000.0), static_cast<int32_t>(3000000000u), false, ""},
      {"huge double", PP_MakeDouble(1e20), std::numeric_limits<int32_t>::max(), false, ""},
      {"NaN", PP_MakeDouble(std::nan("")), 0, false, ""},
      {"true", PP_MakeBool(PP_TRUE), 0, true, ""},
      {"text", vars.MakeString("12"), 0, false, "12"},
      {"null", PP_MakeNull(), 0, false, ""},
      {"undefined", PP_MakeUndefined(), 0, false, ""},
      {"array", vars.MakeArray(), 0, false, ""},
  };
  for (const Case& c : cases) {
    PP_Var dict = vars.MakeDictionary();
    PP_Var key = vars.MakeString("k");
    vars.DictionarySet(dict, key, c.value);
    vars.Release(key);
    // The dictionary holds its own reference, so the case's value can be released here. Each value
    // is used in exactly one case.
    vars.Release(c.value);
    const pp::VarDictionary message(pp::PassRef(), dict);
    EXPECT_EQ(MessageInt(message, "k"), c.as_int) << c.name;
    EXPECT_EQ(MessageFlag(message, "k"), c.as_flag) << c.name;
    EXPECT_EQ(MessageText(message, "k"), c.as_text) << c.name;
    EXPECT_EQ(MessageInt(message, "missing"), 0);
  }
}

// uIds are printed as signed 32-bit numbers: 4294967295 becomes -1 and 2147483648 becomes
// -2147483648. mute is printed as 1 or 0. The join text names no channel. The last three calls
// pass the given text through unchanged.
TEST_F(PageMessageTest, FixedEventTexts) {
  PPApiRTCInstance* rtc = engine();
  rtc->NotifyDidJoinChannel("room-a", 5);
  rtc->NotifyDidJoinChannel("room-b", 5);
  rtc->NotifyRemoteUserJoined(7, "Cam", true);
  rtc->NotifyRemoteUserJoined(4294967295u, "", false);
  rtc->NotifyRemoteUserLeaved(2147483648u, "Rec");
  rtc->NotifyNetworkQuality(3);
  rtc->NotifyConnectionDidInterrupted();
  rtc->NotifyConnectionDidLost();
  rtc->NotifyConnectionDidBanned();
  rtc->PostErrorMessage(-7, "joinChannel", "join channel failed.");
  rtc->NotifyMesaage(R"({"notify":"x"})");
  rtc->NotifyVolumesChanged(R"({"notify":"volumesChanged","volumes":[]})");
  rtc->NotifyRtcStats(R"({"notify":"rtcStats"})");
  EXPECT_EQ(TakePageTexts(), (std::vector<std::string>{
                                 R"({"notify":"didJoinChannel","uId":5})",
                                 R"({"notify":"didJoinChannel","uId":5})",
                                 R"({"notify":"remoteUserJoined","uId":7,"streamMark":"Cam","mute":1})",
                                 R"({"notify":"remoteUserJoined","uId":-1,"streamMark":"","mute":0})",
                                 R"({"notify":"remoteUserLeaved","uId":-2147483648,"streamMark":"Rec"})",
                                 R"({"notify":"networkQuality","networkQuality":3})",
                                 R"({"notify":"connectionDidInterrupted"})",
                                 R"({"notify":"connectionDidLost"})",
                                 R"({"notify":"connectionDidBanned"})",
                                 R"({"notify":"error","condition":"joinChannel","errCode":-7,"errDesc":"join channel failed."})",
                                 R"({"notify":"x"})",
                                 R"({"notify":"volumesChanged","volumes":[]})",
                                 R"({"notify":"rtcStats"})",
                             }));
}

// Quote, backslash, newline and control bytes come back intact through JSON escaping. The 400-byte
// description is not shortened. The invalid byte pair "\xC3(" is expected back with U+FFFD in
// place of the broken lead byte, and the "(" kept.
TEST_F(PageMessageTest, InsertedTextsAreEscapedAndNeverCut) {
  PPApiRTCInstance* rtc = engine();
  const std::string mark = "a\"b\\c\n\x01";
  const std::string long_description(400, 'd');
  const std::string bad_utf8 = "x\xC3(";
  rtc->NotifyRemoteUserJoined(7, mark, false);
  rtc->PostErrorMessage(1, "cond\"ition", long_description);
  rtc->NotifyRemoteUserLeaved(7, bad_utf8);
  const std::vector<json> page = TakePage();
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(page[0]["streamMark"], mark);
  EXPECT_EQ(page[1]["condition"], "cond\"ition");
  EXPECT_EQ(page[1]["errDesc"], long_description);
  EXPECT_EQ(page[2]["streamMark"], "x\xEF\xBF\xBD(");
}

// Four threads post 200 events each at the same time. All 800 must reach the page.
TEST_F(PageMessageTest, EventsMayBePostedFromAnyThread) {
  PPApiRTCInstance* rtc = engine();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([rtc, t] {
      for (int i = 0; i < 200; ++i) rtc->NotifyRemoteUserJoined(static_cast<uint32_t>(t * 1000 + i), "Cam", false);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(TakePage().size(), 800u);
}

// A cut keeps at most 31 bytes and never ends inside a character. 29 'a' plus a three-byte euro is
// 32 bytes, so the whole euro goes and 29 bytes remain. 28 'a', a euro and "b" is also 32 bytes,
// so only "b" goes, leaving 31.
TEST(StreamMarkTest, CutsAtThirtyOneBytesWithoutSplittingACharacter) {
  struct Case {
    std::string mark;
    std::string cut;
  };
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const std::vector<Case> cases = {
      {"Cam", "Cam"},
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(32, 'a'), std::string(31, 'a')},
      {std::string(29, 'a') + euro, std::string(29, 'a')},      // 32 bytes: the euro would be split
      {std::string(28, 'a') + euro + "b", std::string(28, 'a') + euro},
      {"", ""},
  };
  // The input size labels a failing case, since the marks themselves are hard to tell apart when
  // printed.
  for (const Case& c : cases) EXPECT_EQ(std::string(QxCutStreamMark(c.mark)), c.cut) << c.mark.size();
}

}  // namespace
