#ifndef HOST_SIM_PICTURE_H_
#define HOST_SIM_PICTURE_H_

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TestPicture/I420Picture.h"

namespace host {

// What a sim step says a camera or a remote stream shows, read by one set
// of rules for every engine:
//   "width", "height"  together, each 1 to 4096; absent: the engine's default
//   "pattern"          "quadrants" (the default) or "solid"
//   "colour"           a solid picture's: red, green, blue, white, black or
//                      [Y, U, V], each 0 to 255; green when absent
//   "rotation"         0, 90, 180 or 270 degrees clockwise
struct SimPicture {
  struct Size {
    int32_t width;
    int32_t height;
  };
  static constexpr int32_t kMinSide = 1;
  static constexpr int32_t kMaxSide = 4096;

  std::optional<Size> size;
  bool solid = false;
  picture::YuvColour colour = picture::kGreen;
  int32_t rotation = 0;  // degrees

  // Reads the fields of the step; answers what is wrong, or "".
  static std::string Read(const nlohmann::json& step, SimPicture* picture);
};

}  // namespace host

#endif
