// Renderer processes of the real helper over the framework library: each
// test plays a renderer script and reads what the process sent and what
// its page functions answered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "script_file.h"

namespace helper_test {
namespace {

using nlohmann::json;

// The name of the message the helper sends when editability of the focused node changes;
// FocusMessages keeps only sends with this name.
const char kFocusMessage[] = "ClientRenderer.FocusedNodeChanged";

// GetPerfTests must list exactly these names in this order, since the answer is compared as a
// whole array, and EveryTestRunsAndAnswersMilliseconds runs each name once.
const std::vector<std::string> kTestNames = {
    "V8NullCreate", "V8BoolCreate", "V8IntCreate", "V8UIntCreate",
    "V8DoubleCreate", "V8DateCreate", "V8StringCreate", "V8ArrayCreate",
    "V8ArraySetValue", "V8ArrayGetValue", "V8FunctionCreate", "V8FunctionExecute",
    "V8FunctionExecuteWithContext", "V8ObjectCreate", "V8ObjectCreateWithAccessor",
    "V8ObjectCreateWithInterceptor", "V8ObjectSetValue", "V8ObjectGetValue",
    "V8ObjectSetValueWithAccessor", "V8ObjectGetValueWithAccessor",
    "V8ArrayBufferCreate", "V8ContextEnterExit", "V8ContextEval"};

// Plays |steps| in a renderer and checks that it ended cleanly, with no
// framework object left alive.
std::vector<json> Play(const json& steps, std::vector<std::string> extra_args = {}) {
  // The script file stays alive until the child has finished, so the child can still read it
  // through the switch it passes.
  const ScriptFile script(steps.dump());
  std::vector<std::string> args = {"--type=renderer", script.Switch()};
  // Extra switches go after the script switch, as with {"--enable-crash-reporting"} in
  // SetsTheCrashKeysOnlyWhenReportingIsOn.
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  const ChildResult result = ChildProcess::Run(HELPER_EXECUTABLE, args);
  // A clean end means status 0 and nothing at all on stderr, so a warning also fails the test.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<json> lines = result.Lines();
  // The guard keeps back() and pop_back() off an empty vector. The final live-objects line is
  // checked and then dropped, so callers see only the lines the script produced.
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_EQ(lines.back(), json({{"live_objects", 0}}));
    lines.pop_back();
  }
  return lines;
}

// Keeps, in their order, the lines that are JSON objects holding |key|; arrays and plain values
// are skipped, whatever they contain.
std::vector<json> LinesWith(const std::vector<json>& lines, const char* key) {
  std::vector<json> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [key](const json& line) { return line.is_object() && line.contains(key); });
  return found;
}

// The answer of one page function call in a fresh page.
json CallOnce(const std::string& function, const json& args) {
  // The page is a fresh "main" context with one call step. The first "call" line is returned, or a
  // null json when the process wrote none.
  const std::vector<json> calls = LinesWith(
      Play(json::array({{{"create_context", "main"}},
                        {{"call", function}, {"args", args}}})),
      "call");
  return calls.empty() ? json() : calls.front();
}

// Each sent focus message as [browser, editable].
std::vector<json> FocusMessages(const std::vector<json>& lines) {
  // Turns each matching send into a pair, e.g. {"send": kFocusMessage, "browser": 2, "args":
  // [false]} becomes [2, false].
  std::vector<json> messages;
  for (const json& line : LinesWith(lines, "send")) {
    if (line["send"] == kFocusMessage)
      messages.push_back(json::array({line["browser"], line["args"][0]}));
  }
  return messages;
}

// A renderer script that cannot be played ends the renderer with the bad
// script status and the reason, before any step runs.
TEST(HelperRendererTest, RefusesAScriptThatIsNoFileOrNestsTooDeepWithAReason) {
  // Status 2 is also what BadRendererScriptFailsWithItsReason expects for an unknown step. The
  // depth of 100,000 is far past the 128 levels named in the expected reason.
  constexpr int kBadScript = 2;
  constexpr size_t kDepth = 100000;
  // The process id keeps parallel runs of the suite apart, and the first remove_all clears
  // anything left by an earlier run with the same id.
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("renderer-script-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "a-folder");
  const std::filesystem::path pipe = folder / "a-pipe";
  // A named pipe is neither a folder nor a regular file, and opening it for reading would wait for
  // a writer.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The brackets balance, so the text is well-formed JSON whose only fault is its depth.
  const ScriptFile deep(R"([{"create_context": "main"}, {"call": "GetPerfTests", "args": [)" +
                        std::string(kDepth, '[') + std::string(kDepth, ']') + "]}]");
  struct Case {
    std::string what;
    std::string script_switch;
    std::string reason;
  };
  // The third reason is matched only by its tail, because the deep script's path comes from
  // ScriptFile and is not known here.
  const std::vector<Case> cases = {
      {"a folder", "--renderer-script=" + (folder / "a-folder").string(),
       "renderer script " + (folder / "a-folder").string() + ": is not a regular file"},
      {"a pipe", "--renderer-script=" + pipe.string(),
       "renderer script " + pipe.string() + ": is not a regular file"},
      {"arguments nested 100,000 deep", deep.Switch(), ": not valid JSON (nested deeper than 128 levels)"},
  };
  for (const Case& c : cases) {
    // A renderer that waits on the pipe is stopped rather than holding
    // the suite.
    const ChildResult result = ChildProcess::Run(
        "/usr/bin/timeout", {"-s", "KILL", "120", HELPER_EXECUTABLE, "--type=renderer", c.script_switch});
    EXPECT_EQ(result.status, kBadScript) << c.what << ": " << result.err;
    EXPECT_THAT(result.err, testing::HasSubstr(c.reason)) << c.what;
  }
  std::filesystem::remove_all(folder);
}

TEST(HelperRendererTest, RegistersTheClientScheme) {
  const std::vector<json> schemes = LinesWith(Play(json::array()), "scheme");
  // Even an empty script registers the "client" scheme exactly once, with options 17.
  EXPECT_EQ(schemes, std::vector<json>({{{"scheme", "client"}, {"options", 17}, {"added", true}}}));
}

// With the switch, all six keys are set in this order; without it, not one crash_key line appears.
TEST(HelperRendererTest, SetsTheCrashKeysOnlyWhenReportingIsOn) {
  const std::vector<json> on = LinesWith(Play(json::array(), {"--enable-crash-reporting"}), "crash_key");
  const std::vector<json> expected = {
      {{"crash_key", "testkey_small1"}, {"value", "value1_small_renderer"}},
      {{"crash_key", "testkey_small2"}, {"value", "value2_small_renderer"}},
      {{"crash_key", "testkey_medium1"}, {"value", "value1_medium_renderer"}},
      {{"crash_key", "testkey_medium2"}, {"value", "value2_medium_renderer"}},
      {{"crash_key", "testkey_large1"}, {"value", "value1_large_renderer"}},
      {{"crash_key", "testkey_large2"}, {"value", "value2_large_renderer"}}};
  EXPECT_EQ(on, expected);
  EXPECT_TRUE(LinesWith(Play(json::array()), "crash_key").empty());
}

// One renderer script, played in a fresh process, and the focus messages it must produce.
struct FocusCase {
  const char* name;
  json steps;
  std::vector<json> messages;  // [browser, editable] in order
};

class HelperFocusTest : public ::testing::TestWithParam<FocusCase> {};

// Traced through the cases: a first focus on a plain node or on nothing sends nothing, and a
// repeat of the same editability sends nothing.
TEST_P(HelperFocusTest, ReportsOnlyChangesOfEditability) {
  EXPECT_EQ(FocusMessages(Play(GetParam().steps)), GetParam().messages);
}

// |node| is "editable", "plain" or null for no node; the browser defaults to 1.
json Focus(const json& node, int browser = 1) {
  return {{"focus", node}, {"browser", browser}};
}

// BackAndForth: editable sends [1,true], plain sends [1,false], the second plain sends nothing,
// editable sends [1,true]. BrowserCreatedAnew sends true again after the browser is destroyed,
// since the new browser starts with nothing reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperFocusTest,
    ::testing::Values(
        FocusCase{"FirstFocusNotEditable", json::array({Focus("plain")}), {}},
        FocusCase{"FirstFocusOnNothing", json::array({Focus(nullptr)}), {}},
        FocusCase{"EditableToEditable", json::array({Focus("editable"), Focus("editable")}),
                  {json::array({1, true})}},
        FocusCase{"EditableToNothing", json::array({Focus("editable"), Focus(nullptr)}),
                  {json::array({1, true}), json::array({1, false})}},
        FocusCase{"BackAndForth",
                  json::array({Focus("editable"), Focus("plain"), Focus("plain"), Focus("editable")}),
                  {json::array({1, true}), json::array({1, false}), json::array({1, true})}},
        // Each browser has a focused node of its own.
        FocusCase{"TwoBrowsers",
                  json::array({Focus("editable", 1), Focus("editable", 2), Focus(nullptr, 2),
                               Focus("plain", 1)}),
                  {json::array({1, true}), json::array({2, true}), json::array({2, false}),
                   json::array({1, false})}},
        FocusCase{"BrowserCreatedAnew",
                  json::array({Focus("editable"), {{"destroy_browser", 1}}, Focus("editable")}),
                  {json::array({1, true}), json::array({1, true})}}),
    [](const auto& info) { return std::string(info.param.name); });

// One context lives in a sub-frame. Both must list the same five functions, compared as an array,
// so the order of the names matters too.
TEST(HelperRendererTest, EveryContextGetsThePageFunctions) {
  const std::vector<json> globals = LinesWith(
      Play(json::array({{{"create_context", "main"}},
                        {{"create_context", "child"}, {"frame", "sub-frame"}},
                        {{"globals", "main"}},
                        {{"globals", "child"}}})),
      "globals");
  const json functions = {"GetPerfTests", "PerfTestReturnValue", "RunPerfTest", "cefQuery",
                          "cefQueryCancel"};
  ASSERT_EQ(globals.size(), 2u);
  EXPECT_EQ(globals[0]["globals"], functions);
  EXPECT_EQ(globals[1]["globals"], functions);
}

TEST(HelperRendererTest, QueriesTravelToTheBrowserAndAnswersComeBack) {
  // A callback is given as {"$function": name}, and each "callback" line reports that name with
  // the arguments it received.
  const json callbacks = {{"onSuccess", {{"$function", "ok"}}}, {"onFailure", {{"$function", "failed"}}}};
  json first = {{"request", "ping"}};
  first.update(callbacks);
  json second = {{"request", "again"}, {"persistent", true}};
  second.update(callbacks);
  // Traced: each cefQuery returns the next id (1, 2, 3). The second delivered argument names that
  // id; true calls onSuccess with the text, and false calls onFailure with code and message.
  // Cancelling id 3 sends a cancel message and returns true, but cancelling it again returns false
  // and sends nothing. An unknown message is left unhandled.
  const std::vector<json> lines = Play(json::array({
      {{"create_context", "main"}},
      {{"call", "cefQuery"}, {"args", {first}}},
      {{"deliver", "cefQueryMsg"}, {"args", {1, 1, true, "pong"}}},
      {{"call", "cefQuery"}, {"args", {second}}},
      {{"deliver", "cefQueryMsg"}, {"args", {1, 2, false, -3, "refused"}}},
      {{"call", "cefQuery"}, {"args", {second}}},
      {{"call", "cefQueryCancel"}, {"args", {3}}},
      {{"call", "cefQueryCancel"}, {"args", {3}}},
      {{"deliver", "SomethingElse"}},
  }));
  // Each send comes before its call line, because the call line is written only once the function
  // has returned. The last send argument follows the query's "persistent" flag.
  const std::vector<json> expected = {
      {{"send", "cefQueryMsg"}, {"browser", 1}, {"args", {1, 1, "ping", false}}},
      {{"call", "cefQuery"}, {"args", {first}}, {"type", "int"}, {"returned", 1}},
      {{"callback", "ok"}, {"args", {"pong"}}},
      {{"delivered", "cefQueryMsg"}, {"handled", true}},
      {{"send", "cefQueryMsg"}, {"browser", 1}, {"args", {1, 2, "again", true}}},
      {{"call", "cefQuery"}, {"args", {second}}, {"type", "int"}, {"returned", 2}},
      {{"callback", "failed"}, {"args", {-3, "refused"}}},
      {{"delivered", "cefQueryMsg"}, {"handled", true}},
      {{"send", "cefQueryMsg"}, {"browser", 1}, {"args", {1, 3, "again", true}}},
      {{"call", "cefQuery"}, {"args", {second}}, {"type", "int"}, {"returned", 3}},
      {{"send", "cefQueryCancelMsg"}, {"browser", 1}, {"args", {1, 3}}},
      {{"call", "cefQueryCancel"}, {"args", {3}}, {"type", "bool"}, {"returned", true}},
      {{"call", "cefQueryCancel"}, {"args", {3}}, {"type", "bool"}, {"returned", false}},
      {{"delivered", "SomethingElse"}, {"handled", false}},
  };
  std::vector<json> seen(lines.begin() + 2, lines.end());  // after process and scheme
  EXPECT_EQ(seen, expected);
}

// Neither delegate gives a load handler, so a page's loading state reaches
// nothing of the helper, and the helper sends nothing for it.
TEST(HelperRendererTest, LoadingStateChangesFindNoLoadHandler) {
  // "browser" defaults to 1. The can_go_back and can_go_forward values are not echoed in the
  // loading lines.
  const std::vector<json> lines = Play(json::array({
      {{"create_context", "main"}},
      {{"loading", true}},
      {{"loading", false}, {"can_go_back", true}},
      {{"loading", true}, {"browser", 2}, {"can_go_forward", true}},
  }));
  const std::vector<json> expected = {
      {{"loading", true}, {"browser", 1}, {"load_handler", false}},
      {{"loading", false}, {"browser", 1}, {"load_handler", false}},
      {{"loading", true}, {"browser", 2}, {"load_handler", false}},
  };
  EXPECT_EQ(LinesWith(lines, "loading"), expected);
  EXPECT_TRUE(LinesWith(lines, "send").empty());
}

// An exception that the page leaves uncaught is passed over: nothing is
// sent, the focus last reported and the page functions stay as they were,
// and every framework object handed over is let go.
TEST(HelperRendererTest, UncaughtExceptionsChangeNothing) {
  const json query = {{"request", "ping"}, {"onSuccess", {{"$function", "ok"}}}};
  // The second context belongs to browser 2.
  const std::vector<json> lines = Play(json::array({
      {{"create_context", "main"}},
      {{"create_context", "child"}, {"browser", 2}},
      {{"focus", "editable"}},
      {{"uncaught_exception", "ReferenceError: x is not defined"}, {"context", "main"}},
      {{"uncaught_exception", "TypeError: boom"}},
      {{"focus", "editable"}},
      {{"call", "cefQuery"}, {"args", {query}}, {"context", "main"}},
      {{"deliver", "cefQueryMsg"}, {"args", {1, 1, true, "pong"}}},
      {{"focus", "plain"}},
  }));
  // The exception step without a context is reported in "child", the context created last. The
  // second editable focus sends nothing, which shows the reported focus survived, and the query
  // still completes.
  const std::vector<json> expected = {
      {{"send", kFocusMessage}, {"browser", 1}, {"args", {true}}},
      {{"uncaught_exception", "ReferenceError: x is not defined"}, {"context", "main"}},
      {{"uncaught_exception", "TypeError: boom"}, {"context", "child"}},
      {{"send", "cefQueryMsg"}, {"browser", 1}, {"args", {1, 1, "ping", false}}},
      {{"call", "cefQuery"}, {"args", {query}}, {"type", "int"}, {"returned", 1}},
      {{"callback", "ok"}, {"args", {"pong"}}},
      {{"delivered", "cefQueryMsg"}, {"handled", true}},
      {{"send", kFocusMessage}, {"browser", 1}, {"args", {false}}},
  };
  std::vector<json> seen(lines.begin() + 2, lines.end());  // after process and scheme
  EXPECT_EQ(seen, expected);
}

// Every test is listed as [name, 10000], and any arguments are ignored: none and two give the same
// answer.
TEST(HelperRendererTest, GetPerfTestsListsTheTwentyThreeTests) {
  json expected = json::array();
  for (const std::string& name : kTestNames)
    expected.push_back({name, 10000});
  for (const json& args : {json::array(), json::array({1, "ignored"})}) {
    const json call = CallOnce("GetPerfTests", args);
    EXPECT_EQ(call["type"], "array");
    EXPECT_EQ(call["returned"], expected) << "with arguments " << args;
  }
}

// A "threw" line has no "returned" key, so value() falls back to -1 and the EXPECT_GE check fails.
TEST(HelperRendererTest, EveryTestRunsAndAnswersMilliseconds) {
  json steps = json::array({{{"create_context", "main"}}});
  for (const std::string& name : kTestNames)
    steps.push_back({{"call", "RunPerfTest"}, {"args", {name}}});
  const std::vector<json> calls = LinesWith(Play(steps), "call");
  ASSERT_EQ(calls.size(), kTestNames.size());
  for (const json& call : calls) {
    EXPECT_EQ(call["type"], "int") << call;
    EXPECT_GE(call.value("returned", -1), 0) << call;
  }
}

struct CallCase {
  const char* name;
  const char* function;
  json args;
  json expected;  // the call line without "call" and "args"
};

class HelperPageFunctionTest : public ::testing::TestWithParam<CallCase> {};

// With "call" and "args" removed, only the answer is left: either "type" with "returned", or
// "threw".
TEST_P(HelperPageFunctionTest, Answers) {
  const CallCase& c = GetParam();
  json call = CallOnce(c.function, c.args);
  call.erase("call");
  call.erase("args");
  EXPECT_EQ(call, c.expected);
}

// These build the expected remainder of a call line for CallCase.
json Threw(const char* message) { return {{"threw", message}}; }
json Returned(const char* type, const json& value) {
  return {{"type", type}, {"returned", value}};
}

// RunPerfTest needs exactly one string argument, and it matches names case by case, so
// "v8nullcreate" is unknown. An empty name gives "Unknown test: " with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    RunPerfTestErrors, HelperPageFunctionTest,
    ::testing::Values(
        CallCase{"NoArgument", "RunPerfTest", json::array(), Threw("Invalid function parameters")},
        CallCase{"NumberArgument", "RunPerfTest", {1}, Threw("Invalid function parameters")},
        CallCase{"TwoNames", "RunPerfTest", {"V8NullCreate", "V8IntCreate"},
                 Threw("Invalid function parameters")},
        CallCase{"LowerCaseName", "RunPerfTest", {"v8nullcreate"},
                 Threw("Unknown test: v8nullcreate")},
        CallCase{"EmptyName", "RunPerfTest", {""}, Threw("Unknown test: ")}),
    [](const auto& info) { return std::string(info.param.name); });

// 0 to 9 each pick a type, 10 throws "Not implemented", and anything below 0 or above 10 throws
// "Not supported". No argument answers like 3 does. A digit sent as text, or two arguments, gives
// undefined.
INSTANTIATE_TEST_SUITE_P(
    PerfTestReturnValue, HelperPageFunctionTest,
    ::testing::Values(
        CallCase{"NoArgument", "PerfTestReturnValue", json::array(), Returned("int", 1)},
        CallCase{"Undefined", "PerfTestReturnValue", {0}, Returned("undefined", nullptr)},
        CallCase{"Null", "PerfTestReturnValue", {1}, Returned("null", nullptr)},
        CallCase{"Bool", "PerfTestReturnValue", {2}, Returned("bool", true)},
        CallCase{"Int", "PerfTestReturnValue", {3}, Returned("int", 1)},
        CallCase{"UInt", "PerfTestReturnValue", {4}, Returned("uint", 1)},
        CallCase{"Double", "PerfTestReturnValue", {5}, Returned("double", 1.234)},
        CallCase{"String", "PerfTestReturnValue", {7}, Returned("string", "Hello, world!")},
        CallCase{"Object", "PerfTestReturnValue", {8}, Returned("object", json::object())},
        CallCase{"ArrayOfEight", "PerfTestReturnValue", {9},
                 Returned("array", json::array({nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr}))},
        CallCase{"NotImplemented", "PerfTestReturnValue", {10}, Threw("Not implemented")},
        CallCase{"Negative", "PerfTestReturnValue", {-1}, Threw("Not supported")},
        CallCase{"AboveTen", "PerfTestReturnValue", {11}, Threw("Not supported")},
        // Neither a value nor an exception: the page sees undefined.
        CallCase{"DigitAsText", "PerfTestReturnValue", {"5"}, Returned("undefined", nullptr)},
        CallCase{"TwoArguments", "PerfTestReturnValue", {1, 2}, Returned("undefined", nullptr)}),
    [](const auto& info) { return std::string(info.param.name); });

// The value changes from run to run, so only the ISO 8601 UTC shape is checked.
TEST(HelperRendererTest, PerfTestReturnValueSixIsTheCurrentDate) {
  const json call = CallOnce("PerfTestReturnValue", {6});
  EXPECT_EQ(call["type"], "date");
  EXPECT_THAT(call["returned"].get<std::string>(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z"));
}

}  // namespace
}  // namespace helper_test
