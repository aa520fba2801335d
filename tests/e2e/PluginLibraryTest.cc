// The real QxRTCPlugin.so, loaded by the page host through its entry
// points.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Foundation/RunLoop.h"
#include "OnceAPeriod.h"
#include "RunLoopPasses.h"
#include "Host.h"

namespace {

// The engine element runs a pass of the platform run loop this often.
constexpr std::chrono::milliseconds kPumpPeriod(200);
// The expected stdout when an engine element is embedded while another still lives.
constexpr const char* kEngineTaken = "ERROR: Module::CreateInstance type=1, but already created.\n";
// The same text is also printed when a video element has the uid "0" and an engine is present, as
// the video test shows.
constexpr const char* kNoEngine =
    "ERROR: Module::CreateInstance type=2, but PPApiRTCInstance(type=1) was not created yet.\n";

// Each test gets a fresh host with the plug-in loaded. TearDown shuts the module down before
// counting live page values, so values the plug-in holds until shutdown are not counted as leaks.
class PluginLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<host::Host>();
    std::string error;
    // A fatal failure here stops the test before its body runs, so the body can assume a loaded
    // plug-in.
    ASSERT_TRUE(host_->LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
  }
  void TearDown() override {
    host_->ShutdownModule();
    EXPECT_EQ(host_->vars().LiveCount(), 0u) << "the plug-in leaked page values";
    host_.reset();
  }

  // Embeds and answers the element, with what the plug-in printed.
  std::optional<PP_Instance> Embed(const host::Attributes& attributes, std::string* printed) {
    // Captures stdout for this embed only. The flush pushes any buffered plug-in text into the
    // capture before it is collected.
    testing::internal::CaptureStdout();
    std::optional<PP_Instance> instance = host_->Embed(attributes);
    std::fflush(stdout);
    *printed = testing::internal::GetCapturedStdout();
    return instance;
  }

  // Counts over every event since the host was created, so the counts only grow, as in 1, 1, 2
  // below.
  int CountNotifications(const std::string& name) const {
    int count = 0;
    for (const host::HostEvent& event : host_->Events()) {
      if (event.kind == host::HostEvent::Kind::kNotification && event.text == name) ++count;
    }
    return count;
  }

  std::unique_ptr<host::Host> host_;
};

// An engine without "enginetype" prints nothing when embedded, whereas "enginetype" "2" prints its
// type.
const host::Attributes kEngine = {{"type", "application/x-rtc-engine"}};

TEST_F(PluginLibraryTest, OneEngineElementAtATime) {
  std::string printed;
  const std::optional<PP_Instance> first = Embed(kEngine, &printed);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(printed, "");
  EXPECT_EQ(CountNotifications("PPApiLoaded"), 1);

  // The refused second engine sends no new PPApiLoaded.
  EXPECT_FALSE(Embed(kEngine, &printed).has_value());
  EXPECT_EQ(printed, kEngineTaken);
  EXPECT_EQ(CountNotifications("PPApiLoaded"), 1);

  // Removing the first engine frees its place for a new one.
  host_->Remove(*first);
  const std::optional<PP_Instance> second = Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}}, &printed);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(printed, "engineType is 2\n");
  EXPECT_EQ(CountNotifications("PPApiLoaded"), 2);
}

TEST_F(PluginLibraryTest, VideoElementsNeedTheEngineElementAndAUserId) {
  std::string printed;
  EXPECT_FALSE(Embed({{"type", "application/x-rtc-video"}, {"uid", "7"}}, &printed).has_value());
  EXPECT_EQ(printed, kNoEngine);
  ASSERT_TRUE(Embed(kEngine, &printed).has_value());
  // A zero uid is refused even with an engine present.
  EXPECT_FALSE(Embed({{"type", "application/x-rtc-video"}, {"uid", "0"}}, &printed).has_value());
  EXPECT_EQ(printed, kNoEngine);
  EXPECT_TRUE(Embed({{"type", "application/x-rtc-video"}, {"uid", "7"}}, &printed).has_value());
  EXPECT_EQ(printed, "");
}

TEST_F(PluginLibraryTest, PumpRunsWhileTheEngineElementLives) {
  RunLoopPasses passes;

  std::string printed;
  const std::optional<PP_Instance> engine = Embed(kEngine, &printed);
  ASSERT_TRUE(engine.has_value());
  EXPECT_TRUE(HappensOnceAPeriod(*host_, [&] { return passes.count(); }, kPumpPeriod, 3));

  // After removal, the clock jumps three periods and the host runs one more period. If any pump
  // were still scheduled, it would run and raise the count.
  host_->Remove(*engine);
  const int after = passes.count();
  ns::control::AdvanceClock(3 * kPumpPeriod);
  host_->RunFor(kPumpPeriod);
  EXPECT_EQ(passes.count(), after);
}

TEST_F(PluginLibraryTest, MessagesAndShutdownWithElementsPresent) {
  std::string printed;
  const std::optional<PP_Instance> engine = Embed(kEngine, &printed);
  ASSERT_TRUE(engine.has_value());
  ASSERT_TRUE(Embed({{"type", "application/x-rtc-video"}, {"uid", "7"}}, &printed).has_value());
  host_->PostToPlugin(*engine, host_->vars().MakeString("not a dictionary"));
  host_->PostJsonToPlugin(*engine, {{"command", "joinChannel"}, {"uId", 5}, {"cId", ""}});
  // The page texts come back in the order the messages were posted. An empty "cId" gives -20000.
  EXPECT_EQ(host_->PageTexts(), (std::vector<std::string>{
                                    R"({"notify":"error","condition":"handleMessage","errCode":-1001,"errDesc":"argument is not a dictionary."})",
                                    R"({"notify":"error","condition":"joinChannel","errCode":-20000,"errDesc":"cId's length is 0."})"}));
  // The module shuts down while both elements are still embedded.
  host_->ShutdownModule();
  EXPECT_FALSE(host_->module_loaded());
}

}  // namespace
