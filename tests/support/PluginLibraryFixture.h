#ifndef TESTS_SUPPORT_PLUGIN_LIBRARY_FIXTURE_H_
#define TESTS_SUPPORT_PLUGIN_LIBRARY_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "SimRouter.h"

// The real QxRTCPlugin.so loaded in the page host, on a fresh simulated
// machine (media devices reset), and shut down after the test. Main thread.
class PluginLibraryFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kViewWidth = 320;
  static constexpr int32_t kViewHeight = 240;

  void SetUp() override;
  void TearDown() override;

  // Expects the element to be made.
  PP_Instance Embed(const host::Attributes& attributes);
  PP_Instance EmbedEngine(int engine_type);
  // A video element with a view of that size.
  PP_Instance EmbedVideo(uint32_t uid, const std::string& mark, int32_t width = kViewWidth,
                         int32_t height = kViewHeight);
  void Post(PP_Instance instance, const nlohmann::json& message) { host_.PostJsonToPlugin(instance, message); }
  // A page-host step {"sim": ...}; expects it to succeed.
  void Sim(const nlohmann::json& step);

  bool PageHas(const nlohmann::json& expected) const;
  void WaitForPage(const nlohmann::json& expected);
  bool NotificationPosted(const std::string& name) const;
  // Runs the main loop until done() holds; false after a generous time.
  bool RunUntil(const std::function<bool()>& done);

  host::Host host_;
  host::SimRouter sim_;
};

#endif
