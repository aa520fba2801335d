#ifndef QXRTC_PLACEHOLDER_PICTURE_H_
#define QXRTC_PLACEHOLDER_PICTURE_H_

#include <cstdint>
#include <vector>

// The picture sent in place of the camera when the user has none on: a
// light microphone on a dark card, "audio only" at a glance even when
// shown small. Drawn from plain shapes, smoothed by sampling each pixel
// several times. Used on one thread.
class PlaceholderPicture {
 public:
  // 4:3, as camera pictures commonly are.
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  // Three bytes a pixel (red, green, blue), top row first.
  static std::vector<uint8_t> Draw();
};

#endif
