// The placeholder picture: while joined, the camera stream sends it in
// place of the camera, and the local preview shows it unmirrored.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "GraphicsHost.h"
#include "OnceAPeriod.h"
#include "PPApiRTCVideoInstance.h"
#include "QuartzCore/QuartzCore.h"
#include "ZeltFixture.h"
#include "ZeltViewSamples.h"
#include "foundation_control.h"
#include "media_control.h"
#include "ppapi/cpp/module.h"

namespace {

using nlohmann::json;

constexpr uint32_t kLocal = 1001;
constexpr int32_t kViewWidth = 320;
constexpr int32_t kViewHeight = 240;
// The placeholder is pushed 15 times a second; a second of pushes is
// counted.
constexpr std::chrono::nanoseconds kPushPeriod(66666666);
constexpr int kCountedPushes = 15;

json CameraEnable(bool enable) {
  return {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Cam"}, {"enable", enable}};
}

class ZeltPlaceholderTest : public ZeltFixture {
 protected:
  // The local video element with a view, then the local preview.
  void PreviewLocally() {
    local_ = EmbedVideo(kLocal, "Cam");
    host_->ChangeView(local_, kViewWidth, kViewHeight);
    Post(engine_id_, {{"command", "preview"}, {"uid", kLocal}});
  }
  PPApiRTCVideoInstance* LocalVideo() {
    return dynamic_cast<PPApiRTCVideoInstance*>(pp::Module::Get()->InstanceForPPInstance(local_));
  }
  zelt::control::SendStreamState Camera() { return zelt::control::State().sendStreams.at(0); }

  std::optional<host::GraphicsHost::Image> Visible() { return host_->graphics()->ReadVisibleImage(local_); }
  bool ShowsMirroredCamera() {
    const std::optional<host::GraphicsHost::Image> image = Visible();
    return image && zelt_view::ShowsMirroredCamera(*image);
  }
  bool ShowsPlaceholder() {
    const std::optional<host::GraphicsHost::Image> image = Visible();
    return image && zelt_view::ShowsPlaceholder(*image);
  }
  // A push every period of the stand-ins' clock, by one timer only.
  ::testing::AssertionResult PushesOnceAPeriod() {
    return HappensOnceAPeriod(
        *host_, [&] { return static_cast<int64_t>(Camera().pushedFrames); }, kPushPeriod, kCountedPushes);
  }

  PP_Instance local_ = 0;
};

TEST_F(ZeltPlaceholderTest, CameraOffWhileJoinedPushesThePlaceholderUnmirroredUntilTheCameraIsBack) {
  PreviewLocally();
  JoinQuietly(kLocal);
  RunUntil([&] { return ShowsMirroredCamera(); });

  // Twice: the second reuses the running timer and the loaded frame.
  Post(engine_id_, CameraEnable(false));
  Post(engine_id_, CameraEnable(false));
  EXPECT_FALSE(Camera().capturing);
  EXPECT_FALSE(LocalVideo()->IsMirror());
  RunUntil([&] { return ShowsPlaceholder(); });
  EXPECT_TRUE(PushesOnceAPeriod());

  // Stamped from the media clock, in nanoseconds, always later.
  const int64_t stamped = Camera().lastPushedTimeStampNs;
  RunUntil([&] { return Camera().lastPushedTimeStampNs != stamped; });
  const int64_t later = Camera().lastPushedTimeStampNs;
  EXPECT_GT(later, stamped);
  EXPECT_NEAR(static_cast<double>(later), CACurrentMediaTime() * 1e9, 5e9);

  // The camera on again: nothing more is pushed, the view is mirrored
  // again, and the camera captures.
  adapter().unpublishImageStream();
  EXPECT_TRUE(LocalVideo()->IsMirror());
  EXPECT_TRUE(Camera().capturing);
  const uint64_t stopped = Camera().pushedFrames;
  // Absence cannot be awaited: a few push periods of the clock, and some
  // real time for a timer still running, must pass without one.
  ns::control::AdvanceClock(5 * kPushPeriod);
  host_->RunFor(std::chrono::milliseconds(300));
  EXPECT_LE(Camera().pushedFrames, stopped + 1) << "only a push under way may still land";

  // Off and on again from the page: the camera is back, mirrored.
  Post(engine_id_, CameraEnable(false));
  RunUntil([&] { return ShowsPlaceholder(); });
  Post(engine_id_, CameraEnable(true));
  EXPECT_TRUE(Camera().capturing);
  EXPECT_TRUE(LocalVideo()->IsMirror());
  RunUntil([&] { return ShowsMirroredCamera(); });
}

TEST_F(ZeltPlaceholderTest, ALocalElementEmbeddedAgainShowsThePlaceholderUnmirroredWhileTheCameraStaysOff) {
  PreviewLocally();
  JoinQuietly(kLocal);
  RunUntil([&] { return ShowsMirroredCamera(); });
  Post(engine_id_, CameraEnable(false));
  RunUntil([&] { return ShowsPlaceholder(); });

  // Removal unbinds and destroys the element's sinker; each new element
  // is previewed anew.
  for (int embedded = 1; embedded <= 2; ++embedded) {
    SCOPED_TRACE(embedded);
    host_->Remove(local_);
    PreviewLocally();
    EXPECT_FALSE(LocalVideo()->IsMirror());
    EXPECT_FALSE(Camera().capturing);
  }
  Post(engine_id_, {{"command", "deviceChanged"}, {"currentCameraDeviceId", media::control::kDefaultCameraId}});
  EXPECT_FALSE(Camera().capturing) << "choosing the camera does not bring it back";
  RunUntil([&] { return ShowsPlaceholder(); });

  Post(engine_id_, CameraEnable(true));
  EXPECT_TRUE(Camera().capturing);
  EXPECT_TRUE(LocalVideo()->IsMirror());
  RunUntil([&] { return ShowsMirroredCamera(); });
}

// "Cam" off stops the camera at once: outside a room with nothing to push
// into, and while the connection is lost (the SDK keeps the stream) with
// the placeholder in its place.
TEST_F(ZeltPlaceholderTest, CameraOffOutsideTheRoomOrWhileLostStopsTheCameraAtOnce) {
  PreviewLocally();
  RunUntil([&] { return ShowsMirroredCamera(); });
  Post(engine_id_, CameraEnable(false));
  EXPECT_FALSE(Camera().capturing) << "not joined";
  EXPECT_FALSE(LocalVideo()->IsMirror());
  EXPECT_EQ(Camera().pushedFrames, 0u) << "no room to push into";

  Post(engine_id_, CameraEnable(true));
  EXPECT_TRUE(Camera().capturing);
  EXPECT_TRUE(LocalVideo()->IsMirror());
  JoinQuietly(kLocal);
  Sim({{"sim", "connection"}, {"state", "lost"}});
  RunUntil([&] { return adapter().isNetworkAvailable() == 0; });
  Post(engine_id_, CameraEnable(false));
  EXPECT_FALSE(Camera().capturing) << "connection lost";
  EXPECT_FALSE(LocalVideo()->IsMirror());
  RunUntil([&] { return Camera().pushedFrames > 0; });
  EXPECT_GT(Camera().pushedFrames, 0u);
}

TEST_F(ZeltPlaceholderTest, ABroadcasterWithoutCameraJoinsWithThePlaceholder) {
  media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, av::AVAuthorizationStatusDenied);
  PreviewLocally();
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
  WaitForPage("didJoinChannel");
  EXPECT_TRUE(Camera().imagePreview);
  EXPECT_FALSE(Camera().capturing);
  // Started on the SDK's thread; the view changes on the main thread.
  RunUntil([&] { return !LocalVideo()->IsMirror(); });
  RunUntil([&] { return ShowsPlaceholder(); });
}

TEST_F(ZeltPlaceholderTest, AJoinReportedAfterOnDestroyStartsNoPlaceholder) {
  media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, av::AVAuthorizationStatusDenied);
  PreviewLocally();
  adapter().onDestroy();
  adapter().onJoinRoomSuccessWithRoomId(kit(), "room-1", kLocal, 0);
  EXPECT_FALSE(Camera().capturing) << "no camera to capture";
  EXPECT_EQ(Camera().pushedFrames, 0u);
}

TEST_F(ZeltPlaceholderTest, AMissingPictureIsPushedAsAnEmptyFrame) {
  bundle_path_ = std::string(std::getenv("HOME")) + "/no-bundle";
  Restart();
  PreviewLocally();
  JoinQuietly(kLocal);
  Post(engine_id_, CameraEnable(false));
  RunUntil([&] { return Camera().pushedFrames > 2; });
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "The placeholder picture image_yinpin.tiff cannot be read"),
            lines.end());
}

TEST_F(ZeltPlaceholderTest, ThePictureIsReadOnceForTheAdaptersLife) {
  bundle_path_ = std::string(std::getenv("HOME")) + "/no-bundle";
  Restart();
  PreviewLocally();
  JoinQuietly(kLocal);
  for (const bool enable : {false, true, false}) {
    Post(engine_id_, CameraEnable(enable));
    if (!enable) {
      const uint64_t pushed = Camera().pushedFrames;
      RunUntil([&] { return Camera().pushedFrames > pushed; });
    }
  }
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "The placeholder picture image_yinpin.tiff cannot be read"), 1);
}

}  // namespace
