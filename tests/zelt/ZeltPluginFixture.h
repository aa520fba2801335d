#ifndef TESTS_ZELT_ZELT_PLUGIN_FIXTURE_H_
#define TESTS_ZELT_ZELT_PLUGIN_FIXTURE_H_

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "SimRouter.h"
#include "ZeltViewSamples.h"
#include "zelt_control.h"

// The real QxRTCPlugin.so in the page host over the simulated Zelt SDK, on
// a fresh simulated machine, driven as a classroom page drives it. Main
// thread.
class ZeltPluginFixture : public ::testing::Test {
 protected:
  using Rgb = zelt_view::Rgb;
  using Points = std::vector<std::pair<std::array<int, 2>, Rgb>>;

  static constexpr Rgb kRed{255, 0, 0};
  static constexpr Rgb kGreen{0, 255, 1};
  static constexpr Rgb kBlue{0, 0, 255};
  static constexpr Rgb kWhite{255, 255, 255};
  static constexpr int32_t kViewWidth = 320;
  static constexpr int32_t kViewHeight = 240;

  void SetUp() override;
  void TearDown() override;

  PP_Instance Embed(const host::Attributes& attributes);
  // An engine element of type 2.
  PP_Instance EmbedEngine();
  // A video element with a view of kViewWidth x kViewHeight.
  PP_Instance EmbedVideo(uint32_t uid, const std::string& mark);
  void Post(PP_Instance instance, const nlohmann::json& message) { host_.PostJsonToPlugin(instance, message); }
  // A page-host step {"sim": ...}; expects it to succeed.
  void Sim(const nlohmann::json& step);
  // Joins room-1 as this user and waits until the SDK has reported all of
  // the join.
  void Join(PP_Instance engine, uint32_t uid);

  bool PageHas(const nlohmann::json& expected) const;
  void WaitForPage(const nlohmann::json& expected);
  bool NotificationPosted(const std::string& name) const;
  // Runs the main loop until done() holds; false after a generous time.
  bool RunUntil(const std::function<bool()>& done);

  // Within 3 of each of the colours at those points.
  bool Shows(PP_Instance video, const Points& points);
  // The camera's quadrants as a local preview shows them: mirrored.
  bool ShowsMirroredCamera(PP_Instance video);
  bool ShowsPlaceholder(PP_Instance video);
  // The plug-in's camera stream as the SDK sees it.
  static zelt::control::SendStreamState CameraStream();

  host::Host host_;
  host::SimRouter sim_;
};

#endif
