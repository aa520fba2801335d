// qxrtc-page as a person meets it: every step example in examples/README.md
// plays as written through the real plug-in, and each mistake in a scenario
// or in the plug-in library is refused with words that say what is wrong.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScenarioRunner.h"
#include "child_process.h"

namespace {

using nlohmann::json;

// The header row of the README's table of step examples.
constexpr char kStepTableHeader[] = "| example | the step and its fields |";

// A fresh folder of the test's own, which is also the working folder while
// it lives (a snapshot's relative path lands in it).
class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = testing::TempDir() + "page_host_XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make " << pattern;
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
    return (path_ / name).string();
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

helper_test::ChildResult Play(const std::string& plugin, const std::string& scenario) {
  return helper_test::ChildProcess::Run(QXRTC_PAGE_PATH, {"--plugin", plugin, scenario});
}

// The first cell of each row of the README's step table, in its order.
std::vector<std::string> ReadmeStepExamples() {
  std::ifstream readme(EXAMPLES_README_PATH);
  std::vector<std::string> examples;
  bool in_table = false;
  for (std::string line; std::getline(readme, line);) {
    if (!in_table) {
      in_table = line == kStepTableHeader;
      continue;
    }
    if (line.rfind('|', 0) != 0) break;
    if (line.rfind("|---", 0) == 0) continue;
    const size_t open = line.find('`');
    const size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    examples.push_back(close == std::string::npos ? line : line.substr(open + 1, close - open - 1));
  }
  return examples;
}

std::vector<std::string> KindsOf(const json& step) {
  std::vector<std::string> kinds;
  for (std::string_view kind : host::kStepKinds) {
    if (step.contains(kind)) kinds.emplace_back(kind);
  }
  return kinds;
}

TEST(PageHostTest, EveryStepExampleInTheReadmePlaysAsWritten) {
  const std::vector<std::string> examples = ReadmeStepExamples();
  ASSERT_FALSE(examples.empty()) << "no table headed " << kStepTableHeader << " in " << EXAMPLES_README_PATH;
  json page = json::array();
  std::map<std::string, int> shown;
  std::string snapshot;
  for (const std::string& text : examples) {
    const json step = json::parse(text, nullptr, false);
    ASSERT_TRUE(step.is_object()) << "not a JSON object: " << text;
    const std::vector<std::string> kinds = KindsOf(step);
    ASSERT_EQ(kinds.size(), 1u) << "a step of one kind: " << text;
    ++shown[kinds.front()];
    if (step.contains("snapshot")) snapshot = step.value("png", "");
    page.push_back(step);
  }
  for (std::string_view kind : host::kStepKinds) {
    EXPECT_GE(shown[std::string(kind)], 1) << "no example of the step \"" << kind << "\"";
  }

  const ScratchFolder folder;
  const helper_test::ChildResult run = Play(QXRTC_PLUGIN_PATH, folder.Write("readme.json", page.dump()));
  EXPECT_EQ(run.status, 0) << run.err;
  for (const json& line : run.Lines()) {
    if (line.is_object() && line.contains("created")) {
      EXPECT_EQ(line["created"]["ok"], true) << line;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(folder.path() / snapshot)) << "the snapshot example writes " << snapshot;
}

TEST(PageHostTest, EachMistakeIsRefusedSayingWhatIsWrong) {
  struct Mistake {
    const char* name;
    const char* scenario;  // the file's text; null: a folder stands in its place
    std::string plugin;
    std::vector<std::string> says;
  };
  const std::string plugin = QXRTC_PLUGIN_PATH;
  for (const Mistake& m : {
           Mistake{"syntax", "[\n  {\"wait_ms\": 1},\n  {\"wait_ms\" 2}\n]", plugin,
                   {"is not valid JSON: line 3, column 14: ", "expected ':'"}},
           Mistake{"cut_short", "[\n{\"wait_ms\": 1}", plugin,
                   {"is not valid JSON: line 2, column 15: ", "unexpected end of input"}},
           Mistake{"columns_count_characters", "[{\"text\": \"h\xC3\xA9llo\" 1}]", plugin,
                   {"is not valid JSON: line 1, column 19: "}},
           Mistake{"folder", nullptr, plugin, {"is a folder"}},
           Mistake{"unknown_step", R"([{"dance": 1}])", plugin,
                   {"step 1 {\"dance\":1}: unknown step",
                    "embed, remove, post, post_text, view, lose_context, wait_ms, wait_for, snapshot, sim, shutdown"}},
           Mistake{"two_kinds", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"post": "engine", "message": {"command": "leaveChannel"}, "remove": "engine"}
           ])", plugin, {"step 2 ", "\"remove\" and \"post\""}},
           Mistake{"three_kinds", R"([{"wait_ms": 1, "shutdown": true, "view": "x"}])", plugin,
                   {"\"view\", \"wait_ms\" and \"shutdown\""}},
           Mistake{"no_initialize", "[]", PLUGIN_WITHOUT_PPP_InitializeModule,
                   {PLUGIN_WITHOUT_PPP_InitializeModule, "lacks the entry point PPP_InitializeModule"}},
           Mistake{"no_get_interface", "[]", PLUGIN_WITHOUT_PPP_GetInterface,
                   {PLUGIN_WITHOUT_PPP_GetInterface, "lacks the entry point PPP_GetInterface"}},
           Mistake{"no_shutdown", "[]", PLUGIN_WITHOUT_PPP_ShutdownModule,
                   {PLUGIN_WITHOUT_PPP_ShutdownModule, "lacks the entry point PPP_ShutdownModule"}},
       }) {
    const ScratchFolder folder;
    std::string scenario = (folder.path() / "page.json").string();
    if (m.scenario) {
      folder.Write("page.json", m.scenario);
    } else {
      std::filesystem::create_directory(scenario);
    }
    const helper_test::ChildResult run = Play(m.plugin, scenario);
    EXPECT_NE(run.status, 0) << m.name;
    for (const std::string& words : m.says) {
      EXPECT_NE(run.err.find(words), std::string::npos) << m.name << " should say " << words << ", said: " << run.err;
    }
  }
}

}  // namespace
