// qxrtc-page --plugin PATH [--progress] SCRIPT.json
// qxrtc-page --help
//
// Plays a classroom page against the media plug-in and writes what the
// plug-in sends out as JSON lines on standard output; with --progress, each
// step is named on standard error as it starts.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Foundation/RegularFile.h"
#include "Host.h"
#include "ScenarioRunner.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kScenarioFailed = 1;
constexpr int kLeaked = 3;
// Far above any scenario written by hand or by a test.
constexpr size_t kLargestScenario = size_t{64} << 20;

// Where a parse error lies, as a person counts it: line and column (in
// characters), both from 1. |byte| is the parser's 1-based offset of the
// character it could not take.
std::string LineAndColumn(const std::string& text, size_t byte) {
  const size_t offset = std::min(byte == 0 ? 0 : byte - 1, text.size());
  const size_t line_start = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;  // npos + 1 is 0
  const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
  // UTF-8 continuation bytes do not start a character.
  const size_t column = 1 + static_cast<size_t>(std::count_if(text.begin() + line_start, text.begin() + offset,
                                                               [](char c) { return (c & 0xC0) != 0x80; }));
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own words after its position, e.g. "syntax error while
// parsing array - unexpected end of input; expected ']'".
std::string ParseProblem(const nlohmann::json::parse_error& e) {
  const std::string what = e.what();
  const size_t column = what.find("column ");
  const size_t start = column == std::string::npos ? std::string::npos : what.find(": ", column);
  return start == std::string::npos ? what : what.substr(start + 2);
}

std::optional<nlohmann::json> ReadScenario(const std::string& path, std::string* error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    *error = path + " is a folder, not a scenario file";
    return std::nullopt;
  }
  // Only a regular file: a pipe with no writer would hold the page forever.
  ns::RegularFileContents file = ns::ReadRegularFile(path, kLargestScenario);
  if (file.status != ns::RegularFileContents::Status::kRead) {
    *error = "cannot read " + path + ": " + (file.problem.empty() ? "No such file or directory" : file.problem);
    return std::nullopt;
  }
  const std::string text = std::move(file.bytes);
  // The parser takes a NUL byte for the end of its input and would play only
  // the steps before it.
  if (const size_t nul = text.find('\0'); nul != std::string::npos) {
    *error = path + " is not valid JSON: " + LineAndColumn(text, nul + 1) + ": a NUL byte";
    return std::nullopt;
  }
  nlohmann::json steps;
  try {
    steps = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    *error = path + " is not valid JSON: " + LineAndColumn(text, e.byte) + ": " + ParseProblem(e);
    return std::nullopt;
  }
  if (!steps.is_array()) {
    *error = path + " is JSON but not a scenario: a scenario is a JSON array of steps";
    return std::nullopt;
  }
  return steps;
}

constexpr const char* kUsage = "usage: qxrtc-page --plugin PATH [--progress] SCRIPT.json\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kBadUsage;
}

// What a newcomer needs to go on.
int Help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Plays a page scenario (a JSON array of steps) against the plug-in and writes the transcript on standard\n"
      "output; --progress names each step on standard error. The steps, the page's commands and events, the sim\n"
      "verbs and the exit codes: examples/README.md in the source tree. The plug-in saves its choices and logs\n"
      "under $HOME: set HOME (and XDG_CONFIG_HOME) to a scratch folder.\n",
      stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin;
  std::string script;
  bool progress = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
      plugin = argv[++i];
    } else if (std::strcmp(argv[i], "--progress") == 0) {
      progress = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      return Help();
    } else if (argv[i][0] == '-') {
      return Usage();
    } else if (script.empty()) {
      script = argv[i];
    } else {
      return Usage();
    }
  }
  if (plugin.empty() || script.empty()) return Usage();

  std::string error;
  const std::optional<nlohmann::json> steps = ReadScenario(script, &error);
  if (!steps) {
    std::fprintf(stderr, "qxrtc-page: %s\n", error.c_str());
    return kBadUsage;
  }

  int status = 0;
  {
    host::Host host;
    if (!host.LoadPlugin(plugin, &error)) {
      std::fprintf(stderr, "qxrtc-page: %s\n", error.c_str());
      return kScenarioFailed;
    }
    {
      host::ScenarioRunner runner(host, stdout);
      if (progress) runner.SetProgress(stderr);
      error = runner.Run(*steps);
      if (!error.empty()) {
        std::fprintf(stderr, "qxrtc-page: %s\n", error.c_str());
        status = kScenarioFailed;
      }
      host.ShutdownModule();
    }
    std::fflush(stdout);
    if (const size_t leaked = host.vars().LiveCount(); leaked != 0) {
      std::fprintf(stderr, "qxrtc-page: the plug-in leaked %zu page values\n", leaked);
      if (status == 0) status = kLeaked;
    }
  }
  return status;
}
