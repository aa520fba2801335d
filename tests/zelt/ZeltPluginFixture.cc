/*
 * Implements the fixture's helpers on top of PluginLibraryFixture: an engine element of type 2, a
 * join to room-1 that also drains the simulated SDK, and checks that read a video element's
 * visible image and compare it with colours or the zelt_view samples. TearDown runs the base
 * teardown first, so the engine element is gone before the check that the engine stopped; the
 * media simulation is reset last.
 */
#include "ZeltPluginFixture.h"

#include <optional>

#include "GraphicsHost.h"
#include "ZeltViewSamples.h"
#include "media_control.h"

void ZeltPluginFixture::TearDown() {
  PluginLibraryFixture::TearDown();
  EXPECT_FALSE(zelt::control::EngineRunning()) << "the engine ends with the engine element";
  media::control::Reset();
}

PP_Instance ZeltPluginFixture::EmbedEngine() { return PluginLibraryFixture::EmbedEngine(2); }

void ZeltPluginFixture::Join(PP_Instance engine, uint32_t uid) {
  Post(engine, {{"command", "joinChannel"}, {"uId", uid}, {"cId", "room-1"}});
  WaitForPage({{"notify", "didJoinChannel"}, {"uId", uid}});
  // The page's notify can come before the SDK has finished its share of the join; Flush lets that
  // work run before the caller goes on.
  zelt::control::Flush();
}

bool ZeltPluginFixture::Shows(PP_Instance video, const Points& points) {
  const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
  // No visible image yet counts as not shown, so RunUntil callers simply try again.
  if (!image) return false;
  for (const auto& [point, rgb] : points) {
    if (!zelt_view::Near(image->Pixel(point[0], point[1]), rgb)) return false;
  }
  return true;
}

bool ZeltPluginFixture::ShowsMirroredCamera(PP_Instance video) {
  const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
  return image && zelt_view::ShowsMirroredCamera(*image);
}

bool ZeltPluginFixture::ShowsPlaceholder(PP_Instance video) {
  const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
  return image && zelt_view::ShowsPlaceholder(*image);
}

// at(0) throws if the SDK has no send stream yet.
zelt::control::SendStreamState ZeltPluginFixture::CameraStream() { return zelt::control::State().sendStreams.at(0); }
