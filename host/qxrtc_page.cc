// qxrtc-page --plugin PATH [--progress] SCRIPT.json
//
// Plays a classroom page against the media plug-in and writes what the
// plug-in sends out as JSON lines on standard output; with --progress, each
// step is named on standard error as it starts.

#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/RegularFile.h"
#include "Host.h"
#include "ScenarioRunner.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kScenarioFailed = 1;
constexpr int kLeaked = 3;

int Usage() {
  std::fprintf(stderr, "usage: qxrtc-page --plugin PATH [--progress] SCRIPT.json\n");
  return kBadUsage;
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
    } else if (argv[i][0] == '-') {
      return Usage();
    } else if (script.empty()) {
      script = argv[i];
    } else {
      return Usage();
    }
  }
  if (plugin.empty() || script.empty()) return Usage();

  // Only a regular file: a pipe with no writer would hold the page forever.
  const ns::RegularFileContents file = ns::ReadRegularFile(script);
  if (file.status != ns::RegularFileContents::Status::kRead) {
    std::fprintf(stderr, "qxrtc-page: cannot read %s%s%s\n", script.c_str(), file.problem.empty() ? "" : ": ",
                 file.problem.c_str());
    return kBadUsage;
  }
  nlohmann::json steps = nlohmann::json::parse(file.bytes, nullptr, false);
  if (steps.is_discarded()) {
    std::fprintf(stderr, "qxrtc-page: %s is not valid JSON\n", script.c_str());
    return kBadUsage;
  }

  int status = 0;
  {
    host::Host host;
    std::string error;
    if (!host.LoadPlugin(plugin, &error)) {
      std::fprintf(stderr, "qxrtc-page: %s\n", error.c_str());
      return kScenarioFailed;
    }
    {
      host::ScenarioRunner runner(host, stdout);
      if (progress) runner.SetProgress(stderr);
      error = runner.Run(steps);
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
