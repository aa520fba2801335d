// examples/helper_demo.sh over a renderer script in which one run throws:
// the run is a row with its error, the others keep theirs, and the demo
// fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "child_process.h"

namespace helper_test {
namespace {

using ::testing::HasSubstr;

TEST(HelperDemoTest, ARunThatThrewIsARowWithItsErrorAndTheDemoFails) {
  const ChildResult result =
      ChildProcess::Run("/bin/bash", {DEMO_SCRIPT, BUILD_DIR, THROWING_RUN_SCRIPT});

  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_TRUE(std::regex_search(result.out, std::regex("\nV8NoSuchTest +error  Unknown test: V8NoSuchTest\n")))
      << result.out;
  for (const char* measured : {"V8NullCreate", "V8BoolCreate"}) {
    EXPECT_TRUE(std::regex_search(result.out, std::regex(std::string("\n") + measured + " +-?[0-9]+\n")))
        << measured << " in " << result.out;
  }
  EXPECT_THAT(result.err, HasSubstr("helper_demo: 1 performance test run(s) failed"));
}

}  // namespace
}  // namespace helper_test
