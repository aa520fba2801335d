// The host application's "ConstConfig" as the real QxRTCPlugin.so reads it
// when an engine element starts: every setting that is there but cannot be
// used is said once in the system log, the same way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeeplyNestedJson.h"
#include "Host.h"
#include "HostApplicationConfig.h"
#include "foundation_control.h"

namespace {

constexpr const char* kHex = "0123456789abcdef0123456789abcdef";

class ConstConfigLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(testing::TempDir()) / ("const-config-" + std::to_string(getpid()));
    config_.emplace(root_);
    ns::control::SetLogTap([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (line.rfind("ConstConfig", 0) == 0 || line.rfind("json", 0) == 0) lines_.push_back(line);
    });
  }
  void TearDown() override {
    ns::control::SetLogTap(nullptr);
    config_.reset();
    std::filesystem::remove_all(root_);
  }

  // The settings lines of the log while an engine element of that type
  // starts over this file, in a module of its own.
  std::vector<std::string> LinesWhenStarting(const std::string& file, int engine_type) {
    config_->Write(file);
    return LinesWhenStarting(engine_type);
  }
  // The same over the file as it is.
  std::vector<std::string> LinesWhenStarting(int engine_type) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.clear();
    }
    host::Host host;
    std::string error;
    EXPECT_TRUE(host.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
    EXPECT_TRUE(host.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", std::to_string(engine_type)}}));
    host.ShutdownModule();
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  std::filesystem::path root_;
  std::optional<HostApplicationConfig> config_;
  std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
};

constexpr int kAgora = 0;
constexpr int kZelt = 2;

TEST_F(ConstConfigLibraryTest, EverySettingThatIsThereButUnusableIsLoggedOnce) {
  const std::string not_a_dictionary = "ConstConfig: the file is not a dictionary; no setting is read";
  auto too_deep = [](const std::string& key, const std::string& instead) {
    return "ConstConfig: \"" + key + "\" is not a value nested at most 128 deep; " + instead;
  };
  const std::string no_host =
      R"(ConstConfig: "ipLocationHost" is not a host name with an optional port; nothing is looked up)";
  // Deep values end with the file's own closing brace: more settings go
  // before them.
  auto deep_after = [](const std::string& settings, const std::string& key) {
    return "{" + settings + DeeplyNestedJson(key).substr(1);
  };
  struct Case {
    std::string file;
    int engine_type;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"[1, 2]", kAgora, {not_a_dictionary}},
      {"[1, 2]", kZelt, {not_a_dictionary}},
      {"\"zeltTestMode\"", kZelt, {not_a_dictionary}},
      {R"({"agoraAppId": 7})", kAgora,
       {R"(ConstConfig: "agoraAppId" is not 32 lowercase hexadecimal digits; the built-in id is used)"}},
      {R"({"agoraAppId": "0123"})", kAgora,
       {R"(ConstConfig: "agoraAppId" is not 32 lowercase hexadecimal digits; the built-in id is used)"}},
      {R"({"agoraAppId": null})", kAgora,
       {R"(ConstConfig: "agoraAppId" is not 32 lowercase hexadecimal digits; the built-in id is used)"}},
      {R"({"zeltCertificate": 7})", kZelt,
       {R"(ConstConfig: "zeltCertificate" is not 32 lowercase hexadecimal digits; the built-in certificate is used)"}},
      {R"({"zeltTestMode": [true]})", kZelt,
       {R"(ConstConfig: "zeltTestMode" is not true or false; the normal servers are used)"}},
      {R"({"ipLocationHost": 80})", kZelt,
       {R"(ConstConfig: "ipLocationHost" is not a host name with an optional port; nothing is looked up)"}},
      {R"({"ipLocationHost": "evil.example/other?x="})", kZelt,
       {R"(ConstConfig: "ipLocationHost" is not a host name with an optional port; nothing is looked up)"}},
      {R"({"zeltTestMode": tru)", kZelt, {"json解析失败："}},
      // Read whole: what follows a NUL byte is part of the file.
      {std::string(R"({"zeltTestMode": [true]})") + std::string(1, '\0') + "more", kZelt, {"json解析失败："}},
      // Nested too deep to read: that setting alone is unusable.
      {DeeplyNestedJson("zeltTestMode"), kZelt, {too_deep("zeltTestMode", "the normal servers are used")}},
      {DeeplyNestedJson("zeltCertificate"), kZelt,
       {too_deep("zeltCertificate", "the built-in certificate is used")}},
      {DeeplyNestedJson("ipLocationHost"), kZelt, {too_deep("ipLocationHost", "nothing is looked up")}},
      {deep_after(R"("zeltTestMode": [true], )", "agoraAppId"), kAgora,
       {too_deep("agoraAppId", "the built-in id is used")}},
      {deep_after(R"("zeltTestMode": [true], )", "unread"), kZelt,
       {R"(ConstConfig: "zeltTestMode" is not true or false; the normal servers are used)"}},
      {deep_after(R"("agoraAppId": ")" + std::string(kHex) + R"(", )", "unread"), kAgora, {}},
      {std::string(70000, '[') + std::string(70000, ']'), kZelt, {"json解析失败："}},
      // Larger than any settings file: not read at all.
      {R"({"zeltTestMode": [true], "pad": ")" + std::string(size_t{1} << 20, ' ') + R"("})", kZelt,
       {"ConstConfig: the file is larger than 1048576 bytes; no setting is read"}},
      // Ports run from 1 to 65535.
      {R"({"ipLocationHost": "127.0.0.1:99999"})", kZelt, {no_host}},
      {R"({"ipLocationHost": "127.0.0.1:65536"})", kZelt, {no_host}},
      {R"({"ipLocationHost": "127.0.0.1:0"})", kZelt, {no_host}},
      {R"({"ipLocationHost": "127.0.0.1:00000"})", kZelt, {no_host}},
      {R"({"ipLocationHost": "127.0.0.1:"})", kZelt, {no_host}},
      // Usable settings, and those of the other engine, say nothing.
      {std::string(R"({"agoraAppId": ")") + kHex + R"(", "zeltCertificate": 7})", kAgora, {}},
      {std::string(R"({"zeltCertificate": ")") + kHex + R"(", "zeltTestMode": true, "agoraAppId": 7})", kZelt, {}},
      {R"({"zeltTestMode": 0})", kZelt, {}},
      {R"({"zeltTestMode": "YES"})", kZelt, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = LinesWhenStarting(c.file, c.engine_type);
    // The parser's own words follow its tag.
    for (std::string& line : lines) {
      if (line.rfind("json解析失败：", 0) == 0) line = "json解析失败：";
    }
    EXPECT_EQ(lines, c.lines) << c.file.substr(0, 80) << " with engine type " << c.engine_type;
  }
}

TEST_F(ConstConfigLibraryTest, AFileWhoseReadFailsLeavesEverySettingAtItsDefaultAndIsLoggedOnce) {
  // Reading this file from its start fails with an input/output error.
  config_->LinkTo("/proc/self/mem");
  for (const int engine_type : {kAgora, kZelt}) {
    EXPECT_EQ(LinesWhenStarting(engine_type),
              std::vector<std::string>{"ConstConfig: the file cannot be read (Input/output error); no setting is read"})
        << "engine type " << engine_type;
  }
}

}  // namespace
