// qxrtc-page playing examples/failures.json, the example page of the
// steerable failures and reports: every step is accepted and the page
// hears what each one causes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"

namespace {

using nlohmann::json;

// The same shape of error event as in FailurePathsTest.cc, compared as a whole object.
json Error(const char* condition, int code, const char* description) {
  return {{"notify", "error"}, {"condition", condition}, {"errCode", code}, {"errDesc", description}};
}

TEST(FailureScenarioTest, TheExamplePagePlaysEveryFailureAndReport) {
  // The page player runs the scenario with the real plug-in; a non-zero status fails at once and
  // prints its stderr.
  const helper_test::ChildResult run =
      helper_test::ChildProcess::Run(QXRTC_PAGE_PATH, {"--plugin", QXRTC_PLUGIN_PATH, FAILURES_SCENARIO_PATH});
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<json> page;
  std::vector<std::string> notifications;
  for (const json& line : run.Lines()) {
    // Lines that are not JSON objects are skipped; a "page" line carries the page's text as a
    // string, which is parsed again.
    if (!line.is_object()) continue;
    if (line.contains("page")) page.push_back(json::parse(line["page"].get<std::string>(), nullptr, false));
    if (line.contains("notification")) notifications.push_back(line["notification"]);
  }
  auto has = [&](const json& wanted) { return std::find(page.begin(), page.end(), wanted) != page.end(); };
  const json volumes_agora = {{"notify", "volumesChanged"},
                              {"volumes", {{{"uid", 0}, {"volume", 60}}, {{"uid", 2001}, {"volume", 120}}}}};
  const json volumes_zelt = {{"notify", "volumesChanged"}, {"volumes", {{{"uid", 1001}, {"volume", 99}}}}};
  const json lines = {{"notify", "onGetNetworkLineResult"},
                      {"data", {{"allLines", {"line-b", "line-d", "line-c"}}, {"curLine", "line-b"}}}};
  // Each event is only required to appear; order and repeats are not checked.
  for (const json& wanted : {
           Error("enableVideo", 5, "enable video failed."),
           Error("preview", -7, "start preview failed."),
           Error("joinChannel", -17, "join channel failed."),
           json{{"notify", "didJoinChannel"}, {"uId", 1001}},
           json{{"notify", "onDeviceChangeStats"},
                {"currentCameraDeviceId", ""},
                {"currentMicrophoneDeviceId", ""},
                {"currentSpeakerDeviceId", ""}},
           volumes_agora,
           json{{"notify", "networkQuality"}, {"networkQuality", 3}},
           Error("handleMessage", -1002, "rtc engine not been initialized."),
           Error("joinChannel", -8, "join channel failed."),
           lines,
           volumes_zelt,
           json{{"notify", "screenStreamDidStop"}},
       }) {
    EXPECT_TRUE(has(wanted)) << "never posted: " << wanted;
  }
  // The host application's screen-share notification must never appear among the notifications
  // written by the run.
  EXPECT_EQ(std::count(notifications.begin(), notifications.end(), "DidStopScreenShare"), 0)
      << "the host application's notification is not the plug-in's";
}

}  // namespace
