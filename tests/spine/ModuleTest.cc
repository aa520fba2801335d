// Element creation and destruction by the module and its glue.

#include <gtest/gtest.h>

#include "PPApiRTCInstance.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoInstance.h"
#include "PluginFixture.h"
#include "ppapi/cpp/module.h"

namespace {

using ModuleTest = PluginFixture;

// The two refusal lines the module prints to stdout. Each case in the table below expects exactly
// one of them, or nothing at all.
constexpr const char* kEngineTaken = "ERROR: Module::CreateInstance type=1, but already created.\n";
constexpr const char* kNoEngine =
    "ERROR: Module::CreateInstance type=2, but PPApiRTCInstance(type=1) was not created yet.\n";

// The cases show how attributes are read. A zero, missing or non-numeric uid is refused with the
// same line as a video that has no engine. " +7x" reads as 7, because the leading space and sign
// are skipped and the trailing text is ignored, so it is accepted. A missing, unknown or
// differently cased type is refused with no line.
TEST_F(ModuleTest, CreationRefusalsAndTheirLines) {
  UseRecordingAdapter();
  struct Case {
    const char* name;
    host::Attributes attributes;
    bool engine_first;
    bool created;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"no attributes", {}, false, false, ""},
      {"no type", {{"uid", "7"}}, true, false, ""},
      {"other type", {{"type", "application/x-other"}}, true, false, ""},
      {"video before engine", {{"type", "application/x-rtc-video"}, {"uid", "7"}}, false, false, kNoEngine},
      {"video uid 0", {{"type", "application/x-rtc-video"}, {"uid", "0"}}, true, false, kNoEngine},
      {"video uid missing", {{"type", "application/x-rtc-video"}}, true, false, kNoEngine},
      {"video uid not a number", {{"type", "application/x-rtc-video"}, {"uid", "abc"}}, true, false, kNoEngine},
      {"second engine", {{"type", "application/x-rtc-engine"}}, true, false, kEngineTaken},
      {"video", {{"type", "application/x-rtc-video"}, {"uid", " +7x"}}, true, true, ""},
      // Case-sensitive names and values.
      {"TYPE", {{"TYPE", "application/x-rtc-engine"}}, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is rebuilt for every case so that no engine element from an earlier case is
    // still present. That is what lets "second engine" be refused only by the engine its own case
    // embedded first. The recording adapter is installed again after each rebuild.
    TearDown();
    SetUp();
    UseRecordingAdapter();
    std::optional<PP_Instance> engine_id;
    if (c.engine_first) engine_id = Embed({{"type", "application/x-rtc-engine"}});
    // Capture starts only after the optional engine embed, so only the output of the case's own
    // embed is compared. The fflush pushes any buffered text into the capture before it is read.
    testing::internal::CaptureStdout();
    const bool created = Embed(c.attributes).has_value();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(created, c.created);
  }
}

// The "engineType is N" line appears only when the embed carries an engine type. The plain second
// embed also shows that removing the first engine element frees the single engine slot again.
TEST_F(ModuleTest, EngineTypeLineOnlyWhenTheAttributeIsPresent) {
  testing::internal::CaptureStdout();
  const PP_Instance with_type = EmbedEngine(2);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "engineType is 2\n");
  host_->Remove(with_type);

  testing::internal::CaptureStdout();
  ASSERT_TRUE(Embed({{"type", "application/x-rtc-engine"}}).has_value());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// When a name repeats, the last value wins: uid 3 then 9 gives 9, and stream Rec then Cam gives
// Cam. The trailing "text/plain" type still leaves the element made as a video element.
TEST_F(ModuleTest, LastOccurrenceOfAnAttributeWinsAndTypeKeepsItsKindOtherwise) {
  UseRecordingAdapter();
  EmbedEngine();
  const std::optional<PP_Instance> video =
      Embed({{"type", "application/x-rtc-video"}, {"uid", "3"}, {"uid", "9"}, {"type", "text/plain"},
             {"stream", "Rec"}, {"stream", "Cam"}});
  ASSERT_TRUE(video.has_value());
  auto* element = static_cast<PPApiRTCVideoInstance*>(module()->InstanceForPPInstance(*video));
  EXPECT_EQ(element->GetUId(), 9u);
  EXPECT_STREQ(element->GetStreamMark(), "Cam");
}

// Numbers are read like atoi and kept in 32 bits. "  -1" becomes 4294967295, "3000000000" keeps
// its value, and "12abc" stops at the first non-digit. The twenty-digit number is expected to come
// out as 4294967295.
TEST_F(ModuleTest, AttributeNumbersReadLikeAtoiAndKeepTheirLow32Bits) {
  UseRecordingAdapter();
  EmbedEngine();
  struct Case {
    const char* text;
    uint32_t uid;
  };
  for (const Case& c : {Case{"42", 42}, Case{"  -1", 4294967295u}, Case{"3000000000", 3000000000u},
                        Case{"12abc", 12}, Case{"99999999999999999999", 4294967295u}}) {
    const std::optional<PP_Instance> video = Embed({{"type", "application/x-rtc-video"}, {"uid", c.text}});
    ASSERT_TRUE(video.has_value()) << c.text;
    auto* element = static_cast<PPApiRTCVideoInstance*>(module()->InstanceForPPInstance(*video));
    EXPECT_EQ(element->GetUId(), c.uid) << c.text;
  }
}

// previewRemote with a 40-byte mark creates a sinker, and the element embedded with the same mark
// then finds it. This works because both cut the mark to the same 31 bytes. Removal unbinds using
// that cut mark, so no sinker is left. An element embedded with no stream gets "Cam".
TEST_F(ModuleTest, StreamMarksDefaultToCamAndLongOnesAreCutTheSameWayEverywhere) {
  auto adapter = UseRecordingAdapter();
  const PP_Instance engine_id = EmbedEngine();
  const std::string long_mark(40, 'x');
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 9}, {"streamMark", long_mark}});

  const std::optional<PP_Instance> plain = Embed({{"type", "application/x-rtc-video"}, {"uid", "8"}});
  const PP_Instance cut = EmbedVideo(9, long_mark);
  EXPECT_STREQ(static_cast<PPApiRTCVideoInstance*>(module()->InstanceForPPInstance(*plain))->GetStreamMark(), "Cam");
  auto* element = static_cast<PPApiRTCVideoInstance*>(module()->InstanceForPPInstance(cut));
  EXPECT_EQ(std::string(element->GetStreamMark()), std::string(31, 'x'));
  EXPECT_EQ(adapter->LiveSinkers()[0]->getRTCVideoInstance(), element) << "the element met its sinker";

  host_->Remove(cut);
  EXPECT_TRUE(adapter->LiveSinkers().empty()) << "unbinding used the same mark";
}

// Both elements have uid 5 and the default mark. The lookup returns the one embedded first. A
// different mark or uid finds nothing.
TEST_F(ModuleTest, FindVideoInstanceTakesTheFirstOfThePair) {
  UseRecordingAdapter();
  EmbedEngine();
  const PP_Instance first = EmbedVideo(5);
  EmbedVideo(5);
  EXPECT_EQ(module()->FindVideoInstanceByUId(5, "Cam"), module()->InstanceForPPInstance(first));
  EXPECT_EQ(module()->FindVideoInstanceByUId(5, "Rec"), nullptr);
  EXPECT_EQ(module()->FindVideoInstanceByUId(6, "Cam"), nullptr);
}

// Removing the engine element unbinds and then destroys each sinker, in the order the sinkers were
// made. The adapter's onDestroy comes last. The module forgets the video elements, so the host's
// later removals of v8 and v9 find nothing to free. A fresh engine element is then accepted.
TEST_F(ModuleTest, EngineElementGoesLastAndVideoElementsAreNotReachedAgain) {
  auto adapter = UseRecordingAdapter();
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 8}, {"streamMark", "Cam"}});
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}});
  const PP_Instance v8 = EmbedVideo(8);
  const PP_Instance v9 = EmbedVideo(9);
  adapter->ClearCalls();

  host_->Remove(engine_id);
  EXPECT_EQ(adapter->calls,
            (std::vector<std::string>{"videoSinkerBindVideoInstance(null, #1)", "destoryVideoSinker(#1, 0)",
                                      "videoSinkerBindVideoInstance(null, #2)", "destoryVideoSinker(#2, 0)",
                                      "onDestroy"}));
  EXPECT_EQ(module()->InstanceForPPInstance(v8), nullptr);
  // The browser's own destruction notices find nothing (no double delete).
  host_->Remove(v8);
  host_->Remove(v9);

  // A new engine element can come now.
  UseRecordingAdapter();
  EXPECT_TRUE(Embed({{"type", "application/x-rtc-engine"}}).has_value());
}

// Only b's sinker, for uid 2, is ended. a and c stay findable by uid, and uid 2 finds nothing
// afterwards.
TEST_F(ModuleTest, DestroyingAVideoElementEndsItsPairsSinkerAndKeepsTheOthersInOrder) {
  auto adapter = UseRecordingAdapter();
  const PP_Instance engine_id = EmbedEngine();
  const PP_Instance a = EmbedVideo(1);
  const PP_Instance b = EmbedVideo(2);
  const PP_Instance c = EmbedVideo(3);
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 2}, {"streamMark", "Cam"}});
  host_->Remove(b);
  EXPECT_TRUE(engine()->videoSinkers().empty());
  EXPECT_EQ(module()->FindVideoInstanceByUId(1, "Cam"), module()->InstanceForPPInstance(a));
  EXPECT_EQ(module()->FindVideoInstanceByUId(3, "Cam"), module()->InstanceForPPInstance(c));
  EXPECT_EQ(module()->FindVideoInstanceByUId(2, "Cam"), nullptr);
}

// Shutting the module down with elements still present runs the same sequence as removing the
// engine element: unbind, destroy, then onDestroy. After that, the global module pointer is null.
TEST_F(ModuleTest, ShutdownWithElementsPresentDisposesOfThemInOrder) {
  auto adapter = UseRecordingAdapter();
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 8}, {"streamMark", "Cam"}});
  EmbedVideo(8);
  adapter->ClearCalls();
  host_->ShutdownModule();
  EXPECT_EQ(adapter->calls, (std::vector<std::string>{"videoSinkerBindVideoInstance(null, #1)",
                                                       "destoryVideoSinker(#1, 0)", "onDestroy"}));
  EXPECT_EQ(pp::Module::Get(), nullptr);
}

}  // namespace
