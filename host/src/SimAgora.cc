// The engine verbs for the simulated Agora engine:
//   remote_join   {"uid": N, "width": W, "height": H, "pattern": "quadrants"|"solid",
//                  "colour": NAME|[Y, U, V], "rotation": 0|90|180|270}
//   remote_leave  {"uid": N}
//   camera        {"width": W, "height": H, "pattern": ..., "colour": ..., "rotation": ...}
//                 (no size: the chosen video profile's)
//   engine_warning, engine_error  {"code": N}
//   connection    {"state": "interrupted"|"lost"|"banned"}
// remote_mute is refused: this engine tells its users nothing of mutes.

#include "SimAgora.h"

#include <algorithm>
#include <map>
#include <optional>

#include "agora_control.h"

namespace host {

namespace {

using agora::control::Picture;

constexpr int64_t kDegreesPerQuarterTurn = 90;
constexpr int64_t kMaxUid = 4294967295;

const std::map<std::string, picture::YuvColour>& NamedColours() {
  static const std::map<std::string, picture::YuvColour> colours = {
      {"red", picture::kRed},     {"green", picture::kGreen}, {"blue", picture::kBlue},
      {"white", picture::kWhite}, {"black", picture::kBlack},
  };
  return colours;
}

std::string ReadColour(const nlohmann::json& value, picture::YuvColour* colour) {
  if (value.is_string()) {
    auto found = NamedColours().find(value.get<std::string>());
    if (found == NamedColours().end()) return "\"colour\" names red, green, blue, white or black";
    *colour = found->second;
    return std::string();
  }
  const bool triple = value.is_array() && value.size() == 3 &&
                      std::all_of(value.begin(), value.end(), [](const nlohmann::json& c) {
                        return c.is_number_integer() && c.get<int64_t>() >= 0 && c.get<int64_t>() <= 255;
                      });
  if (!triple) return "\"colour\" is a name or [Y, U, V] with each from 0 to 255";
  *colour = {value[0].get<uint8_t>(), value[1].get<uint8_t>(), value[2].get<uint8_t>()};
  return std::string();
}

std::string ReadRotation(const nlohmann::json& step, Picture* picture) {
  if (!step.contains("rotation")) return std::string();
  const nlohmann::json& degrees = step["rotation"];
  if (!degrees.is_number_integer() || degrees.get<int64_t>() < 0 ||
      degrees.get<int64_t>() >= 4 * kDegreesPerQuarterTurn || degrees.get<int64_t>() % kDegreesPerQuarterTurn != 0) {
    return "\"rotation\" is 0, 90, 180 or 270 degrees";
  }
  picture->rotation = degrees.get<int64_t>() / kDegreesPerQuarterTurn;
  return std::string();
}

std::string ReadSize(const nlohmann::json& step, bool optional, Picture* picture) {
  const bool has_width = step.contains("width");
  const bool has_height = step.contains("height");
  if (!has_width && !has_height && optional) return std::string();
  if (has_width != has_height) return "\"width\" and \"height\" come together";
  if (!has_width) {
    picture->width = agora::control::kDefaultRemoteWidth;
    picture->height = agora::control::kDefaultRemoteHeight;
    return std::string();
  }
  const nlohmann::json& width = step["width"];
  const nlohmann::json& height = step["height"];
  auto side = [](const nlohmann::json& v) {
    return v.is_number_integer() && v.get<int64_t>() >= 1 && v.get<int64_t>() <= agora::control::kMaxPictureSide;
  };
  if (!side(width) || !side(height)) {
    return "\"width\" and \"height\" run from 1 to " + std::to_string(agora::control::kMaxPictureSide);
  }
  picture->width = width.get<int32_t>();
  picture->height = height.get<int32_t>();
  return std::string();
}

constexpr const char* kPatternError = "\"pattern\" is \"quadrants\" or \"solid\"";

// The picture a step describes; `size_optional` lets the camera keep the
// profile's size.
std::string ReadPicture(const nlohmann::json& step, bool size_optional, Picture* picture) {
  if (std::string error = ReadSize(step, size_optional, picture); !error.empty()) return error;
  if (std::string error = ReadRotation(step, picture); !error.empty()) return error;
  std::string pattern = "quadrants";
  if (step.contains("pattern")) {
    if (!step["pattern"].is_string()) return kPatternError;
    pattern = step["pattern"].get<std::string>();
  }
  if (pattern == "quadrants") {
    picture->pattern = agora::control::Pattern::kQuadrants;
  } else if (pattern == "solid") {
    picture->pattern = agora::control::Pattern::kSolid;
    if (!step.contains("colour")) return "a solid picture needs a \"colour\"";
    return ReadColour(step["colour"], &picture->colour);
  } else {
    return kPatternError;
  }
  return std::string();
}

std::optional<uint64_t> ReadUid(const nlohmann::json& step) {
  if (!step.contains("uid") || !step["uid"].is_number_integer()) return std::nullopt;
  const int64_t uid = step["uid"].get<int64_t>();
  if (uid < 1 || uid > kMaxUid) return std::nullopt;
  return static_cast<uint64_t>(uid);
}

std::optional<int64_t> ReadCode(const nlohmann::json& step) {
  if (!step.contains("code") || !step["code"].is_number_integer()) return std::nullopt;
  return step["code"].get<int64_t>();
}

constexpr const char* kUidError = "\"uid\" is a user id from 1 to 4294967295";
constexpr const char* kCodeError = "\"code\" is an integer";

class AgoraSimEngine : public SimEngine {
 public:
  bool Running() const override { return agora::control::EngineInUse(); }

  std::string Handle(const std::string& verb, const nlohmann::json& step) override {
    if (verb == "remote_join") return RemoteJoin(step);
    if (verb == "remote_leave") return RemoteLeave(step);
    if (verb == "camera") return Camera(step);
    if (verb == "engine_warning") return Report(step, agora::control::RaiseWarning);
    if (verb == "engine_error") return Report(step, agora::control::RaiseError);
    if (verb == "connection") return Connection(step);
    return "the Agora engine does not simulate \"" + verb + "\"";
  }

 private:
  static std::string RemoteJoin(const nlohmann::json& step) {
    const std::optional<uint64_t> uid = ReadUid(step);
    if (!uid) return kUidError;
    Picture picture;
    if (std::string error = ReadPicture(step, false, &picture); !error.empty()) return error;
    return agora::control::RemoteJoin(*uid, picture);
  }

  static std::string RemoteLeave(const nlohmann::json& step) {
    const std::optional<uint64_t> uid = ReadUid(step);
    if (!uid) return kUidError;
    return agora::control::RemoteLeave(*uid);
  }

  static std::string Camera(const nlohmann::json& step) {
    Picture picture;
    if (std::string error = ReadPicture(step, true, &picture); !error.empty()) return error;
    return agora::control::SetCamera(picture);
  }

  static std::string Report(const nlohmann::json& step, std::string (*raise)(int64_t)) {
    const std::optional<int64_t> code = ReadCode(step);
    if (!code) return kCodeError;
    return raise(*code);
  }

  static std::string Connection(const nlohmann::json& step) {
    static const std::map<std::string, agora::control::Connection> states = {
        {"interrupted", agora::control::Connection::kInterrupted},
        {"lost", agora::control::Connection::kLost},
        {"banned", agora::control::Connection::kBanned},
    };
    const std::string state = step.contains("state") && step["state"].is_string() ? step["state"].get<std::string>() : "";
    auto found = states.find(state);
    if (found == states.end()) return "\"state\" is \"interrupted\", \"lost\" or \"banned\"";
    return agora::control::RaiseConnection(found->second);
  }
};

}  // namespace

std::shared_ptr<SimEngine> MakeAgoraSimEngine() { return std::make_shared<AgoraSimEngine>(); }

}  // namespace host
