// The Foundation stand-in: values, run loop timers, bundles, texts in other
// character sets, the key window.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "AppKit/Application.h"
#include "Foundation/Bundle.h"
#include "Foundation/RunLoop.h"
#include "Foundation/StringEncoding.h"
#include "Foundation/Value.h"
#include "foundation_control.h"
#include "simulated_clock.h"

namespace {

TEST(FoundationTest, ValuesReadNumbersAndTextsAsThePlatformDoes) {
  struct Case {
    ns::Value value;
    int32_t as_int;
    bool as_bool;
  };
  for (const Case& c :
       {Case{ns::Value::Number(int64_t{7}), 7, true}, Case{ns::Value::Number(7.9), 7, true},
        Case{ns::Value::Number(0.5), 0, true}, Case{ns::Value::Number(-7.9), -7, true},
        Case{ns::Value::Number(1e20), 2147483647, true}, Case{ns::Value::Bool(true), 1, true},
        Case{ns::Value::String("  -12abc"), -12, true}, Case{ns::Value::String("abc"), 0, false},
        Case{ns::Value::String("99999999999"), 2147483647, true}, Case{ns::Value::String("YES"), 0, true},
        Case{ns::Value::String(" true"), 0, true}, Case{ns::Value::String("no"), 0, false},
        Case{ns::Value::String("-007"), -7, true}, Case{ns::Value::String("000"), 0, false},
        Case{ns::Value(), 0, false}}) {
    EXPECT_EQ(c.value.intValue(), c.as_int) << c.value.JSONString();
    EXPECT_EQ(c.value.boolValue(), c.as_bool) << c.value.JSONString();
  }
}

std::string NestedArrays(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Text nested deeper than the limit is refused as it is parsed, so no value
// is ever too deep to copy or compare; a dictionary read entry by entry
// loses only its deep entries.
TEST(FoundationTest, JSONNestedDeeperThanTheLimitIsRefused) {
  const auto arrays = NestedArrays;
  auto dictionaries = [](size_t levels) {
    std::string text;
    for (size_t i = 1; i < levels; ++i) text += "{\"a\":";
    return text + "{}" + std::string(levels - 1, '}');
  };
  const size_t limit = ns::Value::kDeepestNesting;
  struct Case {
    std::string text;
    bool read;
  };
  for (const Case& c : {Case{arrays(limit), true}, Case{dictionaries(limit), true}, Case{arrays(limit + 1), false},
                        Case{dictionaries(limit + 1), false}, Case{arrays(70000), false},
                        Case{"{\"a\": " + arrays(70000) + "}", false}}) {
    std::string error;
    const std::optional<ns::Value> value = ns::Value::FromJSON(c.text, &error);
    EXPECT_EQ(value.has_value(), c.read) << c.text.substr(0, 20) << " of " << c.text.size();
    if (!c.read) {
      EXPECT_EQ(error, "nested deeper than 128 levels");
    }
  }

  // Read entry by entry: a top-level key whose value goes too deep anywhere
  // is left out whole, whatever came under it before, and listed.
  struct EntryCase {
    std::string text;
    std::optional<std::string> read;  // compact JSON
    std::vector<std::string> tooDeep;
  };
  for (const EntryCase& c : {
           EntryCase{"{\"kept\": 1, \"deep\": " + arrays(70000) + ", \"limit\": " + arrays(limit - 1) +
                         ", \"deeper\": {\"b\": " + arrays(limit) + "}}",
                     "{\"kept\":1,\"limit\":" + arrays(limit - 1) + "}",
                     {"deep", "deeper"}},
           EntryCase{"{\"a\": [1, " + arrays(limit) + ", 2], \"b\": 2}", "{\"b\":2}", {"a"}},
           EntryCase{"{\"a\": 1, \"b\": 2, \"a\": " + arrays(limit) + "}", "{\"b\":2}", {"a"}},
           EntryCase{"{\"a\": " + arrays(limit) + ", \"b\": 2, \"a\": 1}", "{\"b\":2}", {"a"}},
           EntryCase{"{\"a\": 1}", "{\"a\":1}", {}},
           EntryCase{arrays(limit), arrays(limit), {}},
           EntryCase{"[" + arrays(limit) + "]", std::nullopt, {}},
       }) {
    std::vector<std::string> too_deep;
    std::string error;
    const std::optional<ns::Value> value = ns::Value::FromJSON(c.text, &too_deep, &error);
    ASSERT_EQ(value.has_value(), c.read.has_value()) << c.text.substr(0, 40) << ": " << error;
    if (!value) {
      EXPECT_EQ(error, "nested deeper than 128 levels") << "not a dictionary: nothing stands";
      continue;
    }
    EXPECT_EQ(value->JSONString(), *c.read) << c.text.substr(0, 40);
    EXPECT_EQ(too_deep, c.tooDeep) << c.text.substr(0, 40);
  }
}

// Files are rewritten by saves, so a dictionary keeps the order of its
// text; a key met twice keeps its first place and its last value, in small
// dictionaries and in large ones alike.
TEST(FoundationTest, JSONKeepsKeyOrderAndTheLastValueOfARepeatedKey) {
  std::string large = "{";
  std::string large_read = "{";
  for (int i = 0; i < 100; ++i) {
    const std::string entry = "\"k" + std::to_string(99 - i) + "\":";
    large += entry + std::to_string(i) + ",";
    large_read += entry + (i == 0 ? "\"last\"" : i == 50 ? "[50]" : std::to_string(i)) + (i < 99 ? "," : "}");
  }
  large += "\"k49\":50,\"k99\":0,\"k49\":[50],\"k99\":\"last\"}";
  struct Case {
    std::string text;
    std::string read;  // compact JSON
  };
  for (const Case& c : {
           Case{R"({"z": 1, "a": 2, "m": {"y": 3, "b": 4}})", R"({"z":1,"a":2,"m":{"y":3,"b":4}})"},
           Case{R"({"a": 1, "b": 2, "a": 3})", R"({"a":3,"b":2})"},
           Case{R"({"a": {"x": 1}, "b": 2, "a": [3]})", R"({"a":[3],"b":2})"},
           Case{R"([{"c": 1, "d": 2, "c": {"e": 3, "e": 4}}])", R"([{"c":{"e":4},"d":2}])"},
           Case{large, large_read},
       }) {
    for (bool by_entry : {false, true}) {
      std::vector<std::string> too_deep;
      const std::optional<ns::Value> value = ns::Value::FromJSON(c.text, by_entry ? &too_deep : nullptr);
      ASSERT_TRUE(value) << c.text;
      EXPECT_EQ(value->JSONString(), c.read) << c.text;
    }
  }
}

// Text that is not JSON is refused with the parser's own message, even
// where the fault lies after a part nested too deep to be built.
TEST(FoundationTest, JSONThatIsNotValidIsRefusedWithTheParsersMessage) {
  const std::string deep_then_fault = "{\"a\": " + NestedArrays(ns::Value::kDeepestNesting + 1) + ", x}";
  struct Case {
    std::string text;
    std::string error;
  };
  for (const Case& c : {
           Case{"", "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing "
                    "value - unexpected end of input; expected '[', '{', or a literal"},
           Case{R"({"a": 1,})", "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error "
                                "while parsing object key - unexpected '}'; expected string literal"},
           Case{"{\"a\"\n 1}", "[json.exception.parse_error.101] parse error at line 2, column 2: syntax error "
                               "while parsing object separator - unexpected number literal; expected ':'"},
           Case{"[1, 2", "[json.exception.parse_error.101] parse error at line 1, column 6: syntax error while "
                         "parsing array - unexpected end of input; expected ']'"},
           Case{"{} x", "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while "
                        "parsing value - invalid literal; last read: '{} x'; expected end of input"},
           Case{"1e400", "[json.exception.out_of_range.406] number overflow parsing '1e400'"},
           Case{deep_then_fault, "[json.exception.parse_error.101] parse error at line 1, column 267: syntax error "
                                 "while parsing object key - invalid literal; last read: '" +
                                     deep_then_fault.substr(1, deep_then_fault.size() - 2) + "'; expected string literal"},
           Case{std::string("{\"a\": 1}\0{", 10), "a NUL byte at offset 8"},
       }) {
    for (bool by_entry : {false, true}) {
      std::vector<std::string> too_deep;
      std::string error;
      EXPECT_FALSE(ns::Value::FromJSON(c.text, by_entry ? &too_deep : nullptr, &error)) << c.text.substr(0, 40);
      EXPECT_EQ(error, c.error) << c.text.substr(0, 40);
    }
  }
}

TEST(FoundationTest, DescriptionListsKeysSortedAndQuotesWhereNeeded) {
  ns::Value dict = ns::Value::Dictionary();
  dict.set("b", ns::Value::String("two words"));
  dict.set("a", ns::Value::Number(int64_t{1}));
  ns::Value array = ns::Value::Array();
  array.append(ns::Value::String("x"));
  dict.set("c", array);
  EXPECT_EQ(dict.description(), "{\n    a = 1;\n    b = \"two words\";\n    c = (\n        x\n    );\n}");
  EXPECT_EQ(dict.JSONString(), R"({"b":"two words","a":1,"c":["x"]})");

  // Every kind of entry, and a dictionary inside.
  ns::Value inner = ns::Value::Dictionary();
  inner.set("z_1.0", ns::Value::Bool(false));
  inner.set("", ns::Value::String(""));
  ns::Value kinds = ns::Value::Dictionary();
  kinds.set("quote", ns::Value::String(R"(say "hi" \ bye)"));
  kinds.set("n", ns::Value::Number(int64_t{-42}));
  kinds.set("u", ns::Value::Number(uint64_t{18446744073709551615u}));
  kinds.set("d", ns::Value::Number(0.5));
  kinds.set("t", ns::Value::Bool(true));
  kinds.set("inner", inner);
  kinds.set("\u00e9", ns::Value::String("caf\u00e9"));
  EXPECT_EQ(kinds.description(),
            "{\n"
            "    d = 0.5;\n"
            "    inner = {\n"
            "        \"\" = \"\";\n"
            "        z_1.0 = 0;\n"
            "    };\n"
            "    n = -42;\n"
            "    quote = \"say \\\"hi\\\" \\\\ bye\";\n"
            "    t = 1;\n"
            "    u = 18446744073709551615;\n"
            "    \"\u00e9\" = \"caf\u00e9\";\n"
            "}");
}

TEST(FoundationTest, TimersFireOncePerPassAndStopWhenInvalidated) {
  // Judged on the stand-ins' clock, by which timers keep time, through the
  // limit dates of the passes: an interval of an hour is not due at the
  // next pass however long the machine stalls, and limits hours ahead run
  // what falls due by then. The clock itself is not moved: the other tests
  // of this program reason with the steady clock.
  using std::chrono::hours;
  using std::chrono::minutes;
  int fired = 0;
  // Every limit below is a date of the clock counted from before the timer
  // was made, so a stall anywhere shifts nothing.
  const auto start = ns::control::Now();
  auto timer = ns::Timer::scheduledTimer(std::chrono::duration<double>(hours(1)).count(), true,
                                         [&](ns::Timer&) { ++fired; });
  ns::RunLoop::main().runUntilDate(start + minutes(30));
  EXPECT_EQ(fired, 0) << "not due yet";
  // A pass with a limit past several intervals fires a late timer once,
  // and its next fire date lies after that limit.
  const auto late = start + hours(3) + minutes(30);
  ns::RunLoop::main().runUntilDate(late);
  EXPECT_EQ(fired, 1);
  ns::RunLoop::main().runUntilDate(late);
  EXPECT_EQ(fired, 1) << "fired again within the same limit";
  ns::RunLoop::main().runUntilDate(late + hours(1));
  EXPECT_EQ(fired, 2);
  timer->invalidate();
  ns::RunLoop::main().runUntilDate(late + hours(10));
  EXPECT_EQ(fired, 2);
}

TEST(FoundationTest, ScheduledTimersCountUntilTheyCanFireNoMore) {
  const size_t before = ns::control::LiveScheduledTimers();
  auto repeating = ns::Timer::scheduledTimer(0.010, true, [](ns::Timer&) {});
  auto once = ns::Timer::scheduledTimer(0.010, false, [](ns::Timer&) {});
  EXPECT_EQ(ns::control::LiveScheduledTimers(), before + 2);
  // A limit on the stand-ins' clock, by which the timers keep time, past
  // their fire date: the pass runs them whatever another test did to it.
  ns::RunLoop::main().runUntilDate(ns::control::Now() + std::chrono::milliseconds(50));
  EXPECT_EQ(ns::control::LiveScheduledTimers(), before + 1) << "a one-time timer that fired is done";
  repeating->invalidate();
  EXPECT_EQ(ns::control::LiveScheduledTimers(), before);
}

TEST(FoundationTest, PathComponents) {
  for (const auto& [path, parent] : std::vector<std::pair<std::string, std::string>>{
           {"/a/b/c", "/a/b"}, {"/a/b/c/", "/a/b"}, {"/a", "/"}, {"a", ""}, {"/", "/"}}) {
    EXPECT_EQ(ns::StringByDeletingLastPathComponent(path), parent) << path;
  }
}

TEST(FoundationTest, BundleResourcesAreFilesInsideTheBundle) {
  const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "Brindle.app";
  std::filesystem::create_directories(root / "Contents/Resources");
  std::ofstream(root / "Contents/Resources/ConstConfig.json") << "{}";
  ns::control::RegisterBundle("com.brindle.test", root.string());
  const std::optional<ns::Bundle> bundle = ns::Bundle::bundleWithIdentifier("com.brindle.test");
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->pathForResource("ConstConfig", "json"), (root / "Contents/Resources/ConstConfig.json").string());
  EXPECT_EQ(bundle->pathForResource("Missing", "json"), std::nullopt);
  EXPECT_EQ(bundle->pathForResource("../Resources/ConstConfig", "json"), std::nullopt);
  EXPECT_FALSE(ns::Bundle::bundleWithIdentifier("com.brindle.unknown").has_value());

  ns::control::SetMainBundlePath(root.string());
  EXPECT_EQ(ns::Bundle::mainBundle().bundlePath(), root.string());
  ns::control::SetMainBundlePath(std::nullopt);
}

TEST(FoundationTest, BundlesBesideLoadedLibrariesAreFoundByTheirIdentifier) {
  constexpr char kIdentifier[] = "com.brindle.test.probe";
  EXPECT_FALSE(ns::Bundle::bundleWithIdentifier(kIdentifier).has_value()) << "not loaded yet";
  void* library = dlopen(BUNDLE_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  const std::optional<ns::Bundle> bundle = ns::Bundle::bundleWithIdentifier(kIdentifier);
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->bundlePath(), BUNDLE_PROBE_BUNDLE_PATH);
  EXPECT_EQ(bundle->pathForResource("probe", "txt"),
            std::string(BUNDLE_PROBE_BUNDLE_PATH) + "/Contents/Resources/probe.txt");
  EXPECT_FALSE(ns::Bundle::bundleWithIdentifier("com.brindle.test.prob").has_value());

  // An Info.json larger than any settings file is not read, and says so
  // once, however often it is looked for.
  const std::string info = std::string(BUNDLE_PROBE_BUNDLE_PATH) + "/Contents/Info.json";
  std::string original;
  {
    std::ifstream in(info);
    original.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(info) << R"({"CFBundleIdentifier": "com.brindle.test.probe", "pad": ")" << std::string(size_t{1} << 20, ' ')
                      << R"("})";
  std::vector<std::string> logged;
  std::mutex mutex;
  ns::control::SetLogTap([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    logged.push_back(line);
  });
  const bool found_first = ns::Bundle::bundleWithIdentifier(kIdentifier).has_value();
  const bool found_again = ns::Bundle::bundleWithIdentifier(kIdentifier).has_value();
  ns::control::SetLogTap(nullptr);
  std::ofstream(info) << original;
  EXPECT_FALSE(found_first);
  EXPECT_FALSE(found_again);
  EXPECT_EQ(logged, std::vector<std::string>{"Bundle: " + info + " is larger than 1048576 bytes; the bundle is not read"});
  dlclose(library);
}

TEST(FoundationTest, GB18030TextsReadAsUTF8WithTheirLineBreaks) {
  struct Case {
    const char* what;
    ns::Data bytes;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      // Two-byte characters, then a line break, then four-byte ones (U+00E4
      // and, beyond the basic plane, U+1F600).
      {"operator text",
       {0xc9, 0xcf, 0xba, 0xa3, 0xca, 0xd0, 0x20, 0xb5, 0xe7, 0xd0, 0xc5, 0x0d, 0x0a, 0x81, 0x30, 0x8a, 0x31, 0x94,
        0x39, 0xfc, 0x36},
       "\xe4\xb8\x8a\xe6\xb5\xb7\xe5\xb8\x82 \xe7\x94\xb5\xe4\xbf\xa1\r\n\xc3\xa4\xf0\x9f\x98\x80"},
      {"ASCII", {'a', '\r', '\n', 'b', '\n'}, "a\r\nb\n"},
      {"empty", {}, ""},
      {"cut off at the end", {0xc9, 0xcf, 0xba}, std::nullopt},
      {"not a character", {0xc9, 0x7f}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ns::StringWithData(c.bytes, ns::StringEncoding::GB18030_2000), c.text) << c.what;
  }
}

TEST(FoundationTest, KeyWindowIsSetThroughTheControl) {
  EXPECT_FALSE(ns::Application::sharedApplication().keyWindow().has_value()) << "none by default";
  ns::control::SetKeyWindowNumber(4242);
  ASSERT_TRUE(ns::Application::sharedApplication().keyWindow().has_value());
  EXPECT_EQ(ns::Application::sharedApplication().keyWindow()->windowNumber(), 4242);
  ns::control::SetKeyWindowNumber(std::nullopt);
  EXPECT_FALSE(ns::Application::sharedApplication().keyWindow().has_value());
}

}  // namespace
