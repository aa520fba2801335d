// qxrtc-page as a person meets it: every step example in examples/README.md
// plays as written through the real plug-in, and each mistake in a scenario
// or in the plug-in library is refused with words that say what is wrong.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScenarioRunner.h"
#include "child_process.h"

namespace {

using nlohmann::json;
using namespace std::string_literals;

// The header rows of the README's table of step examples and of its table
// of the lines the plug-in itself writes into the transcript.
constexpr char kStepTableHeader[] = "| example | the step and its fields |";
constexpr char kOwnLinesHeader[] = "| the plug-in's own line | when |";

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

// The first cell's code of each row of the README's table under |header|,
// in its order.
std::vector<std::string> ReadmeTableFirstCells(const std::string& header) {
  std::ifstream readme(EXAMPLES_README_PATH);
  std::vector<std::string> cells;
  bool in_table = false;
  for (std::string line; std::getline(readme, line);) {
    if (!in_table) {
      in_table = line == header;
      continue;
    }
    if (line.rfind('|', 0) != 0) break;
    if (line.rfind("|---", 0) == 0) continue;
    const size_t open = line.find('`');
    const size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    cells.push_back(close == std::string::npos ? line : line.substr(open + 1, close - open - 1));
  }
  return cells;
}

// A line of the README's own-lines table as a pattern: N stands for a
// number, KEY for a word, everything else for itself.
std::regex OwnLinePattern(const std::string& documented) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  std::string pattern = std::regex_replace(documented, special, R"(\$&)");
  pattern = std::regex_replace(pattern, std::regex(R"(\bN\b)"), "-?[0-9]+");
  pattern = std::regex_replace(pattern, std::regex(R"(\bKEY\b)"), "[A-Za-z]+");
  return std::regex(pattern);
}

std::vector<std::string> KindsOf(const json& step) {
  std::vector<std::string> kinds;
  for (std::string_view kind : host::kStepKinds) {
    if (step.contains(kind)) kinds.emplace_back(kind);
  }
  return kinds;
}

TEST(PageHostTest, EveryStepExampleInTheReadmePlaysAsWritten) {
  const std::vector<std::string> examples = ReadmeTableFirstCells(kStepTableHeader);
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
  // The exit codes examples/README.md gives.
  constexpr int kBadScenario = 2;
  constexpr int kFailed = 1;
  struct Mistake {
    const char* name;
    std::optional<std::string> scenario;  // the file's text; nullopt: a folder stands in its place
    std::string plugin;
    int status;
    std::vector<std::string> says;
  };
  const std::string plugin = QXRTC_PLUGIN_PATH;
  for (const Mistake& m : {
           Mistake{"syntax", "[\n  {\"wait_ms\": 1},\n  {\"wait_ms\" 2}\n]", plugin, kBadScenario,
                   {"is not valid JSON: line 3, column 14: ", "expected ':'"}},
           Mistake{"cut_short", "[\n{\"wait_ms\": 1}", plugin, kBadScenario,
                   {"is not valid JSON: line 2, column 15: ", "unexpected end of input"}},
           Mistake{"columns_count_characters", "[{\"text\": \"h\xC3\xA9llo\" 1}]", plugin, kBadScenario,
                   {"is not valid JSON: line 1, column 19: "}},
           // The parser would take the NUL for the end and play the page before it.
           Mistake{"nul_byte", "[{\"wait_ms\": 1}]\n  \0[{\"dance\": 1}]"s, plugin, kBadScenario,
                   {"page.json is not valid JSON: line 2, column 3: a NUL byte"}},
           Mistake{"not_an_array", R"({"embed": [["type", "application/x-rtc-engine"]], "as": "engine"})", plugin,
                   kBadScenario, {"page.json is JSON but not a scenario: a scenario is a JSON array of steps"}},
           Mistake{"folder", std::nullopt, plugin, kBadScenario, {"is a folder"}},
           Mistake{"unknown_step", R"([{"dance": 1}])", plugin, kFailed,
                   {"step 1 {\"dance\":1}: unknown step",
                    "embed, remove, post, post_text, view, lose_context, wait_ms, wait_for, snapshot, sim, shutdown"}},
           Mistake{"two_kinds", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"post": "engine", "message": {"command": "leaveChannel"}, "remove": "engine"}
           ])", plugin, kFailed, {"step 2 ", "\"remove\" and \"post\""}},
           Mistake{"three_kinds", R"([{"wait_ms": 1, "shutdown": true, "view": "x"}])", plugin, kFailed,
                   {"\"view\", \"wait_ms\" and \"shutdown\""}},
           Mistake{"no_initialize", "[]", PLUGIN_WITHOUT_PPP_InitializeModule, kFailed,
                   {PLUGIN_WITHOUT_PPP_InitializeModule, "lacks the entry point PPP_InitializeModule"}},
           Mistake{"no_get_interface", "[]", PLUGIN_WITHOUT_PPP_GetInterface, kFailed,
                   {PLUGIN_WITHOUT_PPP_GetInterface, "lacks the entry point PPP_GetInterface"}},
           Mistake{"no_shutdown", "[]", PLUGIN_WITHOUT_PPP_ShutdownModule, kFailed,
                   {PLUGIN_WITHOUT_PPP_ShutdownModule, "lacks the entry point PPP_ShutdownModule"}},
       }) {
    const ScratchFolder folder;
    std::string scenario = (folder.path() / "page.json").string();
    if (m.scenario) {
      folder.Write("page.json", *m.scenario);
    } else {
      std::filesystem::create_directory(scenario);
    }
    const helper_test::ChildResult run = Play(m.plugin, scenario);
    EXPECT_EQ(run.status, m.status) << m.name << ": " << run.err;
    for (const std::string& words : m.says) {
      EXPECT_NE(run.err.find(words), std::string::npos) << m.name << " should say " << words << ", said: " << run.err;
    }
  }
}

// --help says where a newcomer reads on, and that file is there.
TEST(PageHostTest, HelpPointsToTheReadme) {
  const helper_test::ChildResult run = helper_test::ChildProcess::Run(QXRTC_PAGE_PATH, {"--help"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("usage: qxrtc-page --plugin PATH", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("examples/README.md"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::exists(EXAMPLES_README_PATH));
}

// The examples play as the READMEs show them, from a folder with nothing in
// it (the classroom's snapshots make their folder), and every line of their
// transcripts is either a transcript object or one of the plug-in's own
// lines the README lists, so that what begins with "{" can be fed to jq.
TEST(PageHostTest, EachExamplePlaysFromAnEmptyFolderAndEachLineIsDocumented) {
  std::vector<std::regex> own_lines;
  for (const std::string& line : ReadmeTableFirstCells(kOwnLinesHeader)) own_lines.push_back(OwnLinePattern(line));
  ASSERT_FALSE(own_lines.empty()) << "no table headed " << kOwnLinesHeader << " in " << EXAMPLES_README_PATH;
  const std::vector<std::string> kinds = {"page", "console", "notification", "open_url", "created"};

  for (const auto& [example, snapshot] : std::vector<std::pair<std::string, std::string>>{
           {"classroom.json", "out/agora-teacher.png"},
           {"failures.json", ""},
       }) {
    const ScratchFolder folder;
    const helper_test::ChildResult run = Play(QXRTC_PLUGIN_PATH, std::string(EXAMPLES_DIR) + "/" + example);
    EXPECT_EQ(run.status, 0) << example << ": " << run.err;
    if (!snapshot.empty()) {
      EXPECT_TRUE(std::filesystem::exists(folder.path() / snapshot)) << example;
    }

    std::istringstream out(run.out);
    size_t objects = 0;
    for (std::string line; std::getline(out, line);) {
      if (line.rfind('{', 0) == 0) {
        const json object = json::parse(line, nullptr, false);
        ASSERT_TRUE(object.is_object() && object.contains("t") && object.size() == 2) << example << ": " << line;
        EXPECT_EQ(std::count_if(kinds.begin(), kinds.end(), [&](const std::string& k) { return object.contains(k); }),
                  1)
            << example << ": " << line;
        ++objects;
      } else {
        EXPECT_TRUE(std::any_of(own_lines.begin(), own_lines.end(),
                                [&](const std::regex& own) { return std::regex_match(line, own); }))
            << example << ": a line the README does not list: " << line;
      }
    }
    EXPECT_GT(objects, 0u) << example;
  }
}

}  // namespace
