// Page dispatch, log form included, against the minimal equivalent: one
// pass over the message writing "key = value;" (the channel key hidden) to
// the adapter's log, read the command and the keys, call the adapter, post
// the reply.

#include <benchmark/benchmark.h>

#include "BenchPage.h"
#include "PPApiRTCInstance.h"
#include "Pairing.h"
#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"

namespace {

const nlohmann::json kJoin = {{"command", "joinChannel"}, {"uId", 5}, {"cId", "class-101"}, {"cKey", "key"}};

// The minimal equivalent: one pass writing the log line, then the command.
void DispatchMinimally(PPApiRTCInstance* engine, const pp::Var& message) {
  PPApiRTCEngineInterface* adapter = engine->rtcEngine();
  const pp::VarDictionary dictionary{message};
  const pp::VarArray keys = dictionary.GetKeys();
  std::string log = "{";
  for (uint32_t i = 0; i < keys.GetLength(); ++i) {
    const pp::Var key = keys.Get(i);
    const pp::Var value = dictionary.Get(key);
    log += key.AsString();
    log += " = ";
    log += key.AsString() == "cKey" ? "***" : value.is_string() ? value.AsString() : std::to_string(value.AsInt());
    log += "; ";
  }
  log += "}";
  adapter->writeLog(log);
  if (dictionary.Get(pp::Var("command")).AsString() == "joinChannel") {
    const std::string channel = dictionary.Get(pp::Var("cId")).AsString();
    const std::string key = dictionary.Get(pp::Var("cKey")).AsString();
    adapter->joinChannel(channel.c_str(), key.c_str(), dictionary.Get(pp::Var("uId")).AsInt());
    engine->PostMessage(pp::Var(R"({"command":"joinChannel","status":0,"message":"Join channel successfully."})"));
  }
}

void Dispatch(benchmark::State& state) {
  BenchPage page;
  host::Host& host = page.host();
  PP_Var message = host.vars().FromJson(kJoin);
  PPApiRTCInstance* engine = page.element();
  bench::MeasurePair(
      state,
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          engine->HandleMessage(pp::Var(message));
          page.Posted();
        });
      },
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          DispatchMinimally(engine, pp::Var(message));
          page.Posted();
        });
      });
  host.vars().Release(message);
}
BENCHMARK(Dispatch)->Name("page dispatch, with the log form")->Apply(bench::Paired);

}  // namespace
