#ifndef TESTS_ZELT_ZELT_PLUGIN_FIXTURE_H_
#define TESTS_ZELT_ZELT_PLUGIN_FIXTURE_H_

#include <array>
#include <utility>
#include <vector>

#include "PluginLibraryFixture.h"
#include "ZeltViewSamples.h"
#include "zelt_control.h"

// The real QxRTCPlugin.so in the page host over the simulated Zelt SDK, on
// a fresh simulated machine, driven as a classroom page drives it. Main
// thread.
class ZeltPluginFixture : public PluginLibraryFixture {
 protected:
  using Rgb = zelt_view::Rgb;
  using Points = std::vector<std::pair<std::array<int, 2>, Rgb>>;

  static constexpr Rgb kRed = zelt_view::kRed;
  static constexpr Rgb kGreen = zelt_view::kGreen;
  static constexpr Rgb kBlue = zelt_view::kBlue;
  static constexpr Rgb kWhite = zelt_view::kWhite;

  void TearDown() override;

  // An engine element of type 2.
  PP_Instance EmbedEngine();
  // Joins room-1 as this user and waits until the SDK has reported all of
  // the join.
  void Join(PP_Instance engine, uint32_t uid);

  // Within 3 of each of the colours at those points.
  bool Shows(PP_Instance video, const Points& points);
  // The camera's quadrants as a local preview shows them: mirrored.
  bool ShowsMirroredCamera(PP_Instance video);
  bool ShowsPlaceholder(PP_Instance video);
  // The plug-in's camera stream as the SDK sees it.
  static zelt::control::SendStreamState CameraStream();
};

#endif
