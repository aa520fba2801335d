/*
 * Reads the picture fields of a sim step into a SimPicture by running four field readers in turn.
 * Each reader returns "" when its field is absent, which keeps the struct's default, and an error
 * text when the field is present but wrong. Read stops at the first error, but the fields read
 * before it have already been written, so a failed step can leave the picture partly filled.
 */
#include "SimPicture.h"

#include <algorithm>
#include <map>

#include "SimFields.h"

namespace host {

namespace {

constexpr int64_t kDegreesPerQuarterTurn = 90;
constexpr int64_t kMaxRotation = 270;

std::string ReadSize(const nlohmann::json& step, SimPicture* picture) {
  const bool has_width = step.contains("width");
  // The two fields must come together, so {"width": 640} alone fails; with neither, size stays
  // nullopt.
  if (has_width != step.contains("height")) return "\"width\" and \"height\" come together";
  if (!has_width) return std::string();
  std::string error;
  const std::optional<int64_t> width = IntegerField(step, "width", SimPicture::kMinSide, SimPicture::kMaxSide, &error);
  if (!width) return error;
  const std::optional<int64_t> height = IntegerField(step, "height", SimPicture::kMinSide, SimPicture::kMaxSide, &error);
  if (!height) return error;
  picture->size = SimPicture::Size{static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
  return std::string();
}

std::string ReadPattern(const nlohmann::json& step, SimPicture* picture) {
  if (!step.contains("pattern")) return std::string();
  const nlohmann::json& pattern = step["pattern"];
  // A non-text value compares unequal to both texts and gets the same error.
  if (pattern != "quadrants" && pattern != "solid") return "\"pattern\" must be \"quadrants\" or \"solid\"";
  picture->solid = pattern == "solid";
  return std::string();
}

const std::map<std::string, picture::YuvColour>& NamedColours() {
  static const std::map<std::string, picture::YuvColour> colours = {
      {"red", picture::kRed},     {"green", picture::kGreen}, {"blue", picture::kBlue},
      {"white", picture::kWhite}, {"black", picture::kBlack},
  };
  return colours;
}

std::string ReadColour(const nlohmann::json& step, SimPicture* picture) {
  if (!step.contains("colour")) return std::string();
  const nlohmann::json& value = step["colour"];
  if (value.is_string()) {
    auto found = NamedColours().find(value.get<std::string>());
    if (found == NamedColours().end()) return "\"colour\" must name red, green, blue, white or black";
    picture->colour = found->second;
    return std::string();
  }
  // Three integers, each 0 to 255, such as [16, 128, 128], are taken as Y, U, V; a fourth element
  // or a 256 fails.
  const bool triple = value.is_array() && value.size() == 3 &&
                      std::all_of(value.begin(), value.end(), [](const nlohmann::json& c) {
                        return c.is_number_integer() && c.get<int64_t>() >= 0 && c.get<int64_t>() <= 255;
                      });
  if (!triple) return "\"colour\" must be a name or [Y, U, V] with each from 0 to 255";
  picture->colour = {value[0].get<uint8_t>(), value[1].get<uint8_t>(), value[2].get<uint8_t>()};
  return std::string();
}

std::string ReadRotation(const nlohmann::json& step, SimPicture* picture) {
  if (!step.contains("rotation")) return std::string();
  std::string error;
  const std::optional<int64_t> degrees = IntegerField(step, "rotation", 0, kMaxRotation, &error);
  // Out-of-range and off-quarter values both get this message instead of IntegerField's: 45 passes
  // the 0 to 270 range but 45 % 90 is 45, and 360 fails the range.
  if (!degrees || *degrees % kDegreesPerQuarterTurn != 0) return "\"rotation\" must be 0, 90, 180 or 270";
  picture->rotation = static_cast<int32_t>(*degrees);
  return std::string();
}

}  // namespace

std::string SimPicture::Read(const nlohmann::json& step, SimPicture* picture) {
  // The order is fixed, so a step wrong in both size and rotation reports only the size error.
  for (auto read : {ReadSize, ReadPattern, ReadColour, ReadRotation}) {
    if (std::string error = read(step, picture); !error.empty()) return error;
  }
  return std::string();
}

}  // namespace host
