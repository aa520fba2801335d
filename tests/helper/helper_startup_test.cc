// Start-up of the helper executable: loading the framework from the bundle,
// the choice of application by process type, and the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bundle_layout.h"
#include "child_process.h"
#include "root_folder_run.h"
#include "script_file.h"

namespace helper_test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// This must be the last line on stderr after every load failure.
const char kLoadFailed[] = "Failed to load the CEF framework.\n";

// Where the test places the helper and what it finds as the framework.
enum class Placement { kInBundle, kOutsideBundle };

// stderr must start with first_line_start, then the framework path the helper looked at, then ":
// ". first_line_detail may appear anywhere after that.
struct LoadFailureCase {
  const char* name;
  Placement placement;
  const char* framework;  // null: none in the bundle
  const char* first_line_start;
  const char* first_line_detail;
};

class HelperLoadFailureTest : public ::testing::TestWithParam<LoadFailureCase> {};

TEST_P(HelperLoadFailureTest, ExitsWithStatusOneAndSaysWhy) {
  const LoadFailureCase& c = GetParam();
  BundleLayout layout;
  if (c.framework)
    layout.PlaceFramework(c.framework);
  // FrameworkPathFor derives the expected path from wherever the helper was placed, so the message
  // must name the very path that was tried.
  const std::filesystem::path helper = c.placement == Placement::kInBundle
                                           ? layout.PlaceHelper(HELPER_EXECUTABLE)
                                           : layout.PlaceHelperOutside(HELPER_EXECUTABLE);

  const ChildResult result = ChildProcess::Run(helper, {"--type=renderer"});

  EXPECT_EQ(result.status, 1);
  // An empty stdout shows that no application started at all.
  EXPECT_EQ(result.out, "") << "nothing may run";
  const std::string expected_start =
      std::string(c.first_line_start) + BundleLayout::FrameworkPathFor(helper).string() + ": ";
  EXPECT_THAT(result.err, StartsWith(expected_start));
  EXPECT_THAT(result.err, HasSubstr(c.first_line_detail));
  EXPECT_THAT(result.err, ::testing::EndsWith(kLoadFailed));
}

// MissingFramework fails in dlopen. A stub that lacks cef_v8value_execute_function fails in dlsym,
// which names the symbol. A helper outside the bundle fails in dlopen even though a real framework
// was placed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperLoadFailureTest,
    ::testing::Values(
        LoadFailureCase{"MissingFramework", Placement::kInBundle, nullptr, "dlopen ",
                        "No such file"},
        LoadFailureCase{"MissingEntryPoint", Placement::kInBundle, STUB_MISSING_ENTRY,
                        "dlsym ", "cef_v8value_execute_function"},
        LoadFailureCase{"HelperOutsideTheBundle", Placement::kOutsideBundle, FRAMEWORK_LIBRARY,
                        "dlopen ", "No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A framework whose API version differs must end with status 1, not with a run that reports 0.
TEST(HelperStartupTest, FrameworkOfAnotherVersionIsAFailureNotSuccess) {
  BundleLayout layout;
  layout.PlaceFramework(STUB_WRONG_HASH);
  const ChildResult result =
      ChildProcess::Run(layout.PlaceHelper(HELPER_EXECUTABLE), {"--type=renderer"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("API version (0-another-version) does not match"));
}

TEST(HelperStartupTest, RunsFromACopiedBundle) {
  BundleLayout layout;
  layout.PlaceFramework(FRAMEWORK_LIBRARY);
  const ChildResult result =
      ChildProcess::Run(layout.PlaceHelper(HELPER_EXECUTABLE), {"--type=gpu-process"});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// An executable directly in "/" has "/" for its folder and looks three
// folders above it, as from any other folder: without a framework there it
// fails as a helper outside the bundle does; with one there it runs.
TEST(HelperStartupTest, AHelperInTheRootFolderLooksForTheFrameworkFromThere) {
  // The folder "/", plus "/" and three "..", stays at "/" because ".." of the root is the root.
  // The lookup therefore reaches /Chromium Embedded Framework.framework.
  const std::string framework_path =
      "//../../../Chromium Embedded Framework.framework/Chromium Embedded Framework";
  std::string why;
  // With no usable namespace the run returns nothing and explains why, so the test is skipped
  // rather than failed.
  const std::optional<ChildResult> missing =
      RootFolderRun::Run(HELPER_EXECUTABLE, "Brindle Helper", {"--type=renderer"}, {}, &why);
  if (!missing)
    GTEST_SKIP() << why;
  EXPECT_EQ(missing->status, 1);
  EXPECT_EQ(missing->out, "") << "nothing may run";
  EXPECT_THAT(missing->err, StartsWith("dlopen " + framework_path + ": "));
  EXPECT_THAT(missing->err, HasSubstr("No such file"));
  EXPECT_THAT(missing->err, ::testing::EndsWith(kLoadFailed));

  BundleLayout layout;
  layout.PlaceFramework(FRAMEWORK_LIBRARY);
  const std::filesystem::path framework_folder =
      BundleLayout::FrameworkPathFor(layout.PlaceHelper(HELPER_EXECUTABLE)).parent_path();
  // The link in the new root's "/" points to the framework folder of the copied bundle, which is
  // where the lookup from "/" arrives.
  const std::optional<ChildResult> found = RootFolderRun::Run(
      HELPER_EXECUTABLE, "Brindle Helper", {"--type=gpu-process"},
      {{"Chromium Embedded Framework.framework", framework_folder}}, &why);
  // After the first run succeeded, a root of its own can be expected here.
  ASSERT_TRUE(found) << why;
  EXPECT_EQ(found->status, 0) << found->err;
  EXPECT_EQ(found->err, "");
}

// The switches, the first line the framework must print, whether the scheme line appears, and the
// exit status.
struct ProcessTypeCase {
  const char* name;
  std::vector<std::string> args;
  json process_line;
  bool registers_scheme;
  int status;
};

class HelperProcessTypeTest : public ::testing::TestWithParam<ProcessTypeCase> {};

// The framework reports which application it was given and whether that
// application offers a render-process handler (only the renderer's does).
TEST_P(HelperProcessTypeTest, ChoosesTheApplicationByTypeSwitch) {
  const ProcessTypeCase& c = GetParam();
  const ChildResult result = ChildProcess::Run(HELPER_EXECUTABLE, c.args);
  const std::vector<json> lines = result.Lines();

  EXPECT_EQ(result.status, c.status) << result.err;
  ASSERT_FALSE(lines.empty()) << result.err;
  // The process line comes first, at most one scheme line follows, and the live-objects line comes
  // last.
  EXPECT_EQ(lines.front(), c.process_line);
  const json scheme = {{"scheme", "client"}, {"options", 17}, {"added", true}};
  EXPECT_EQ(std::count(lines.begin(), lines.end(), scheme), c.registers_scheme ? 1 : 0);
  EXPECT_EQ(lines.back(), json({{"live_objects", 0}}));
}

json ProcessLine(const char* type, bool app, bool render_process_handler) {
  return {{"process", type}, {"app", app}, {"render_process_handler", render_process_handler}};
}

// Only the exact value "renderer" gets a render-process handler. A bare "--type" reads as an empty
// type. The browser's result of -1 appears as exit status 255, the low eight bits of -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperProcessTypeTest,
    ::testing::Values(
        // The browser process is not a sub-process: the framework says so
        // with -1.
        ProcessTypeCase{"NoTypeIsTheBrowser", {}, ProcessLine("browser", false, false), false, 255},
        ProcessTypeCase{"Renderer", {"--type=renderer"}, ProcessLine("renderer", true, true), true, 0},
        ProcessTypeCase{"OtherType", {"--type=gpu-process"}, ProcessLine("gpu-process", true, false), true, 0},
        ProcessTypeCase{"CaseMatters", {"--type=Renderer"}, ProcessLine("Renderer", true, false), true, 0},
        ProcessTypeCase{"LongerWord", {"--type=renderers"}, ProcessLine("renderers", true, false), true, 0},
        ProcessTypeCase{"EmptyValue", {"--type="}, ProcessLine("", true, false), true, 0},
        ProcessTypeCase{"NoValue", {"--type"}, ProcessLine("", true, false), true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The 7 from the exit step passes through unchanged as the process status, and all framework
// objects are still released.
TEST(HelperStartupTest, ExitStatusIsTheFrameworksResult) {
  const ScriptFile exits_seven(R"([{"create_context": "main"}, {"exit": 7}])");
  const ChildResult result =
      ChildProcess::Run(HELPER_EXECUTABLE, {"--type=renderer", exits_seven.Switch()});
  EXPECT_EQ(result.status, 7) << result.err;
  EXPECT_EQ(result.Lines().back(), json({{"live_objects", 0}}));
}

// Steps are counted from 1, so the unknown "jump" is step 2. The failure still ends with zero live
// objects.
TEST(HelperStartupTest, BadRendererScriptFailsWithItsReason) {
  const ScriptFile unknown_step(R"([{"create_context": "main"}, {"jump": 1}])");
  const ChildResult result =
      ChildProcess::Run(HELPER_EXECUTABLE, {"--type=renderer", unknown_step.Switch()});
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("renderer script step 2: unknown step"));
  EXPECT_EQ(result.Lines().back(), json({{"live_objects", 0}}));
}

}  // namespace
}  // namespace helper_test
