// qxrtc-page: scenario steps, transcript and exit status.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Outcome of one runner process. status is the exit code, or -1 when the runner did not exit
// normally (for example, killed by a signal). out is everything it wrote to stdout, and err is the
// whole of its stderr file.
struct PageRun {
  int status;
  std::string out;
  std::string err;
};

// Plays the scenario with the real runner and plug-in.
PageRun Play(const std::string& name, const nlohmann::json& steps) {
  // The script and stderr file are named after the scenario, so each case in a loop needs a
  // distinct name or it overwrites another's files.
  const std::string dir = testing::TempDir();
  const std::string script = dir + name + ".json";
  const std::string err_file = dir + name + ".err";
  // The temporary stream is flushed and closed at the end of this statement, so the script is
  // complete on disk before the runner is started.
  std::ofstream(script) << steps.dump();
  // popen reads only stdout, so the shell redirects stderr to a file; that file is read back after
  // the runner ends.
  const std::string command =
      std::string(QXRTC_PAGE_PATH) + " --plugin " + QXRTC_PLUGIN_PATH + " " + script + " 2>" + err_file;
  PageRun run{0, "", ""};
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
  // pclose waits for the runner to end and returns its wait status. That is why stderr is read
  // only afterwards.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(err_file);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

// Splits stdout on newlines and keeps only lines that parse as JSON objects holding "t". It erases
// "t" from each kept line so that tests can compare whole lines with ==. Any other output, such as
// the plug-in's own printed text, is dropped. For example,
// {"t":5,"created":{"name":"engine","ok":true}} becomes {"created":{"name":"engine","ok":true}}.
std::vector<nlohmann::json> TranscriptLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // A last line without a trailing newline is still taken. After it, start becomes size + 1 and
    // the loop ends.
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    // With exceptions off, an unparsable or empty line yields a discarded value instead of
    // throwing.
    nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_discarded() && json.is_object() && json.contains("t")) {
      json.erase("t");
      lines.push_back(json);
    }
  }
  return lines;
}

// The video element with uid "0" is refused, so it appears as ok false. "preview" fails on the
// engine's uid check, and the bare text post fails because it is not a dictionary.
TEST(PageRunnerTest, TranscriptOfASmallPage) {
  const PageRun run = Play("small", nlohmann::json::parse(R"([
    {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
    {"embed": [["type", "application/x-rtc-video"], ["uid", "0"]], "as": "bad"},
    {"post": "engine", "message": {"command": "preview"}},
    {"post_text": "engine", "text": "hello"},
    {"wait_ms": 10},
    {"remove": "engine"},
    {"shutdown": true}
  ])"));
  EXPECT_EQ(run.status, 0) << run.err;
  // The "page" entries are compared as exact strings, so the key order of the plug-in's messages
  // matters, as well as the order of the lines.
  EXPECT_EQ(TranscriptLines(run.out), (std::vector<nlohmann::json>{
      {{"notification", "PPApiLoaded"}},
      {{"created", {{"name", "engine"}, {"ok", true}}}},
      {{"created", {{"name", "bad"}, {"ok", false}}}},
      {{"page", R"({"notify":"error","condition":"preview","errCode":-10000,"errDesc":"uid is zero!"})"}},
      {{"page", R"({"notify":"error","condition":"handleMessage","errCode":-1001,"errDesc":"argument is not a dictionary."})"}},
  }));
  // This line is not JSON, so TranscriptLines drops it; it is checked in the raw stdout instead.
  EXPECT_NE(run.out.find("engineType is 0\n"), std::string::npos) << "the plug-in's own lines appear as they are";
}

// Each case must end with a nonzero status, and its stderr must contain the expected text as a
// substring. Long messages are therefore matched by their telling part only.
TEST(PageRunnerTest, BadStepsAreNamedAndFail) {
  struct Case {
    const char* name;
    const char* steps;
    const char* says;
  };
  // The limit cases sit just past their bounds. 86400001 is one past the 86400000 ms of a day, and
  // 1e300 is far past it. 4294967616 is 2^32 + 320, which would read as 320 if cut to 32 bits.
  for (const Case& c : {
           Case{"unknown_step", R"([{"dance": 1}])", "unknown step"},
           Case{"unknown_verb", R"([{"sim": "teleport"}])", "unknown sim verb \"teleport\""},
           Case{"unknown_element", R"([{"post": "nobody", "message": {}}])", "no element named \"nobody\""},
           Case{"not_an_array", R"({"embed": []})", "a scenario is a JSON array of steps"},
           Case{"wait_for_what", R"([{"wait_for": {"sound": 1}}])",
                R"("wait_for" takes {"page": EVENT} or {"drawn": NAME})"},
           Case{"wait_for_nobody", R"([{"wait_for": {"drawn": "nobody"}}])", "no element named \"nobody\""},
           Case{"wait_for_bad_limit", R"([{"wait_for": {"page": "x"}, "limit_ms": -1}])",
                R"("limit_ms" takes a duration)"},
           Case{"wait_beyond_a_day", R"([{"wait_ms": 1e300}])", R"("wait_ms" takes a duration: 0 to 86400000 ms)"},
           Case{"limit_beyond_a_day", R"([{"wait_for": {"page": "x"}, "limit_ms": 86400001}])",
                R"("limit_ms" takes a duration: 0 to 86400000 ms)"},
           Case{"view_wider_than_a_view_can_be", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"view": "engine", "width": 4294967616, "height": 240}
           ])", R"("width" must be -2147483648 to 2147483647)"},
           Case{"wait_for_in_vain", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"wait_for": {"page": {"notify": "never"}}, "limit_ms": 10}
           ])", R"(waited 10 ms for the page event {"notify":"never"} in vain)"},
           // A wait in vain shows what came nearest, or why nothing could come.
           Case{"wait_for_a_slip_of_the_pen", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"post": "engine", "message": {"command": "muteLocalAudioStream", "isMute": 1}},
             {"wait_for": {"page": {"command": "muteLocalAudioStream", "status": 0,
                                    "message": "Local auido stream is mute.", "isMute": 1}}},
             {"wait_for": {"page": {"command": "muteLocalAudioStream", "status": 0,
                                    "message": "Local audio stream is mute.", "isMute": "1"}}, "limit_ms": 0}
           ])", R"(; the nearest the page heard: {"command":"muteLocalAudioStream","status":0,)"
                R"("message":"Local auido stream is mute.","isMute":1} (differs in "isMute" and "message"))"},
           Case{"wait_for_fewer_fields", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"post": "engine", "message": {"command": "muteLocalAudioStream", "isMute": 0}},
             {"wait_for": {"page": {"command": "muteLocalAudioStream", "status": 0,
                                    "message": "Local auido stream is unmute.", "isMute": 0}}},
             {"wait_for": {"page": {"command": "muteLocalAudioStream", "isMute": 0}}, "limit_ms": 0}
           ])", R"((has also "message" and "status"))"},
           Case{"wait_for_a_word_never_heard", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"post": "engine", "message": {"command": "muteLocalAudioStream", "isMute": 0}},
             {"wait_for": {"page": {"command": "muteLocalAudioStream", "status": 0,
                                    "message": "Local auido stream is unmute.", "isMute": 0}}},
             {"wait_for": {"page": {"notify": "muteLocalAudioStream"}}, "limit_ms": 0}
           ])", R"(; no page event with "notify": "muteLocalAudioStream" came; the page heard)"},
           Case{"wait_for_drawn_without_a_view", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "0"]], "as": "engine"},
             {"embed": [["type", "application/x-rtc-video"], ["uid", "1001"]], "as": "teacher"},
             {"wait_for": {"drawn": "teacher"}, "limit_ms": 0}
           ])", R"(in vain; "teacher" has no view: no "view" step has given it a size)"},
           Case{"step_on_a_refused_element", R"([
             {"embed": [["type", "application/x-rtc-video"], ["uid", "1001"]], "as": "v"},
             {"view": "v", "width": 320, "height": 240}
           ])", R"(no element named "v": the plug-in refused its embed)"},
           Case{"connection_report_beyond_a_day", R"([
             {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "2"]], "as": "engine"},
             {"sim": "connection", "state": "lost", "report_after_ms": 86400001}
           ])", R"("report_after_ms" must be 0 to 86400000)"},
       }) {
    const PageRun run = Play(c.name, nlohmann::json::parse(c.steps));
    // A runner that dies by a signal reports -1, which also satisfies this check; only the stderr
    // text tells the cases apart.
    EXPECT_NE(run.status, 0) << c.name;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
  }
}

}  // namespace
