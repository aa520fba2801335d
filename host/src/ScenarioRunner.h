#ifndef HOST_SCENARIO_RUNNER_H_
#define HOST_SCENARIO_RUNNER_H_

#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "SimRouter.h"

namespace host {

// The steps a scenario holds: each step is an object with exactly one of
// these keys, beside the fields that step reads.
inline constexpr std::array<std::string_view, 11> kStepKinds = {
    "embed", "remove", "post", "post_text", "view", "lose_context", "wait_ms", "wait_for", "snapshot", "sim",
    "shutdown"};

// Plays a page scenario (a JSON array of steps) against a loaded plug-in
// and writes the transcript: one JSON object per line, each with "t" and
// one of "page", "console", "notification", "open_url" or "created".
class ScenarioRunner {
 public:
  ScenarioRunner(Host& host, std::FILE* transcript);
  ~ScenarioRunner();

  // Runs every step of |steps|, a JSON array; on a bad step stops and
  // answers its error text (naming the step), else the empty text.
  std::string Run(const nlohmann::json& steps);

  // Where to say which step runs, for long plays (null: nowhere).
  void SetProgress(std::FILE* progress) { progress_ = progress; }

 private:
  std::string RunStep(const nlohmann::json& step);
  // Runs the main loop until what the step names has happened, or fails
  // once its limit has passed.
  std::string WaitFor(const nlohmann::json& step);
  std::string Element(const nlohmann::json& step, const char* key, PP_Instance* instance) const;
  void WriteLine(nlohmann::ordered_json line);

  Host& host_;
  std::FILE* out_;
  std::FILE* progress_ = nullptr;
  SimRouter sim_;
  std::map<std::string, PP_Instance> elements_;
  // Names whose last embed the plug-in refused, while no element has them.
  std::set<std::string> refused_;
  // Elements a "view" step has given a size.
  std::set<PP_Instance> viewed_;
  std::mutex out_mutex_;
};

}  // namespace host

#endif
