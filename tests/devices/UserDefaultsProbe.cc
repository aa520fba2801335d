// A second process on a user-defaults file, for the tests: plays steps on
// the file and prints, one JSON object a line, what each answers and every
// line the system log gets.
//
//   user_defaults_probe FILE STEP...
//   FILE: a path, or - for the standard defaults
//   STEP: get:KEY | set:KEY=VALUE | sync | try | spin:KEY | path | stop-in-saves
//         | pause
//
// sync waits for the folder's lock as long as a save may; try only tries it.
// spin saves KEY again and again, a new value each time, until the process
// is killed; it prints {"spinning": true} once the first save is done.
// stop-in-saves makes every later save stop the process (SIGSTOP) once its
// copy is written beside the file, before the copy replaces it. pause
// prints {"paused": true} and waits for a line on standard input.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/UserDefaults.h"
#include "foundation_control.h"

namespace {

void Print(const nlohmann::json& line) {
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

bool Play(ns::UserDefaults& defaults, const std::string& step) {
  if (step.rfind("get:", 0) == 0) {
    const std::optional<std::string> value = defaults.stringForKey(step.substr(4));
    Print({{"get", value ? nlohmann::json(*value) : nlohmann::json()}});
  } else if (step.rfind("set:", 0) == 0 && step.find('=') != std::string::npos) {
    const size_t equals = step.find('=');
    defaults.setString(step.substr(equals + 1), step.substr(4, equals - 4));
  } else if (step == "sync") {
    Print({{"sync", defaults.synchronize()}});
  } else if (step == "try") {
    Print({{"try", defaults.synchronize(std::chrono::milliseconds::zero())}});
  } else if (step == "stop-in-saves") {
    ns::control::SetSaveCopyWrittenHook([] { raise(SIGSTOP); });
  } else if (step == "pause") {
    Print({{"paused", true}});
    std::string line;
    std::getline(std::cin, line);
  } else if (step == "path") {
    Print({{"path", defaults.path()}});
  } else if (step.rfind("spin:", 0) == 0) {
    const std::string key = step.substr(5);
    for (unsigned long round = 0;; ++round) {
      defaults.setString(std::to_string(round), key);
      defaults.synchronize();
      if (round == 0) Print({{"spinning", true}});
    }
  } else {
    std::fprintf(stderr, "unknown step %s\n", step.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE STEP...\n", argv[0]);
    return 2;
  }
  ns::control::SetLogTap([](const std::string& line) { Print({{"log", line}}); });
  const std::string file = argv[1];
  std::optional<ns::UserDefaults> own;
  if (file != "-") own.emplace(file);
  ns::UserDefaults& defaults = own ? *own : ns::UserDefaults::standardUserDefaults();
  for (int i = 2; i < argc; ++i) {
    if (!Play(defaults, argv[i])) return 2;
  }
  return 0;
}
