#ifndef TESTS_SUPPORT_PLUGIN_FIXTURE_H_
#define TESTS_SUPPORT_PLUGIN_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "RecordingAdapter.h"

class PPApiRTCInstance;
class PPApiRTCModule;

// A page host with the plug-in linked in, for tests on the main thread.
// With a recording adapter installed (UseRecordingAdapter), every engine
// element made afterwards gets it.
class PluginFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Restart() { TearDown(); SetUp(); }

  // The adapter every later engine element gets; a fresh one per call.
  std::shared_ptr<RecordingAdapter> UseRecordingAdapter();

  std::optional<PP_Instance> Embed(const host::Attributes& attributes);
  // Expects success.
  PP_Instance EmbedEngine(int engine_type = 0);
  PP_Instance EmbedVideo(uint32_t uid, const std::string& stream = "Cam");

  void Post(PP_Instance instance, const nlohmann::json& message);
  // Texts posted to the page since the last call, as parsed JSON.
  std::vector<nlohmann::json> TakePage();
  std::vector<std::string> TakePageTexts();

  // Runs the main loop until done holds (fails the test after the time-out).
  void RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  PPApiRTCModule* module() const;
  PPApiRTCInstance* engine() const;

  std::unique_ptr<host::Host> host_;
  std::shared_ptr<RecordingAdapter> adapter_;

 private:
  size_t page_read_ = 0;
};

#endif
