// The Foundation stand-in: values, run loop timers, bundles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Foundation/Bundle.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"
#include "foundation_control.h"

namespace {

TEST(FoundationTest, ValuesReadNumbersAndTextsAsThePlatformDoes) {
  struct Case {
    ns::Value value;
    int32_t as_int;
  };
  for (const Case& c : {Case{ns::Value::Number(int64_t{7}), 7}, Case{ns::Value::Number(7.9), 7},
                        Case{ns::Value::Number(-7.9), -7}, Case{ns::Value::Number(1e20), 2147483647},
                        Case{ns::Value::Bool(true), 1}, Case{ns::Value::String("  -12abc"), -12},
                        Case{ns::Value::String("abc"), 0}, Case{ns::Value::String("99999999999"), 2147483647},
                        Case{ns::Value(), 0}}) {
    EXPECT_EQ(c.value.intValue(), c.as_int) << c.value.JSONString();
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
}

TEST(FoundationTest, TimersFireOncePerPassAndStopWhenInvalidated) {
  int fired = 0;
  auto timer = ns::Timer::scheduledTimer(0.010, true, [&](ns::Timer&) { ++fired; });
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(fired, 0) << "not due yet";
  // A pass with a limit past several intervals fires a late timer once.
  ns::RunLoop::main().runUntilDate(ns::RunLoop::Clock::now() + std::chrono::milliseconds(50));
  EXPECT_EQ(fired, 1);
  timer->invalidate();
  ns::RunLoop::main().runUntilDate(ns::RunLoop::Clock::now() + std::chrono::seconds(1));
  EXPECT_EQ(fired, 1);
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

}  // namespace
