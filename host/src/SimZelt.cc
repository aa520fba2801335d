#include "SimZelt.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "zelt_control.h"

namespace host {

namespace {

constexpr const char* kCameraMark = "Cam";
constexpr int64_t kMaxPictureSide = 4096;

// An integer under key within [low, high], else nullopt; *error says why.
std::optional<int64_t> Integer(const nlohmann::json& step, const char* key, int64_t low, int64_t high,
                               std::string* error) {
  if (!step.contains(key) || !step[key].is_number_integer()) {
    *error = std::string("\"") + key + "\" must be an integer";
    return std::nullopt;
  }
  const int64_t value = step[key].get<int64_t>();
  if (value < low || value > high) {
    *error = std::string("\"") + key + "\" must be " + std::to_string(low) + " to " + std::to_string(high);
    return std::nullopt;
  }
  return value;
}

std::optional<uint32_t> UserId(const nlohmann::json& step, std::string* error) {
  const std::optional<int64_t> uid = Integer(step, "uid", 1, std::numeric_limits<uint32_t>::max(), error);
  if (!uid) return std::nullopt;
  return static_cast<uint32_t>(*uid);
}

// The optional text under key; *error when present but not a text.
std::optional<std::string> OptionalText(const nlohmann::json& step, const char* key, std::string* error) {
  if (!step.contains(key)) return std::nullopt;
  if (!step[key].is_string() || step[key].get<std::string>().empty()) {
    *error = std::string("\"") + key + "\" must be a non-empty text";
    return std::nullopt;
  }
  return step[key].get<std::string>();
}

// "width", "height", "pattern", "rotation", each optional.
std::optional<zelt::control::Picture> PictureOf(const nlohmann::json& step, std::string* error) {
  zelt::control::Picture picture;
  if (step.contains("width")) {
    const std::optional<int64_t> width = Integer(step, "width", 2, kMaxPictureSide, error);
    if (!width) return std::nullopt;
    picture.width = static_cast<int32_t>(*width);
  }
  if (step.contains("height")) {
    const std::optional<int64_t> height = Integer(step, "height", 2, kMaxPictureSide, error);
    if (!height) return std::nullopt;
    picture.height = static_cast<int32_t>(*height);
  }
  if (step.contains("pattern")) {
    const nlohmann::json& pattern = step["pattern"];
    if (pattern == "quadrants") {
      picture.pattern = zelt::control::Pattern::kQuadrants;
    } else if (pattern == "solid") {
      picture.pattern = zelt::control::Pattern::kSolid;
    } else {
      *error = "\"pattern\" must be \"quadrants\" or \"solid\"";
      return std::nullopt;
    }
  }
  if (step.contains("rotation")) {
    const std::optional<int64_t> rotation = Integer(step, "rotation", 0, 270, error);
    if (!rotation) return std::nullopt;
    if (*rotation % 90 != 0) {
      *error = "\"rotation\" must be 0, 90, 180 or 270";
      return std::nullopt;
    }
    picture.rotation = static_cast<int32_t>(*rotation);
  }
  return picture;
}

std::string RemoteJoin(const nlohmann::json& step) {
  std::string error;
  const std::optional<uint32_t> uid = UserId(step, &error);
  if (!uid) return error;
  const std::optional<std::string> mark = OptionalText(step, "stream", &error);
  if (!error.empty()) return error;
  const std::optional<zelt::control::Picture> picture = PictureOf(step, &error);
  if (!picture) return error;
  return zelt::control::RemoteJoin(*uid, mark.value_or(kCameraMark), *picture);
}

std::string RemoteLeave(const nlohmann::json& step) {
  std::string error;
  const std::optional<uint32_t> uid = UserId(step, &error);
  if (!uid) return error;
  const std::optional<std::string> mark = OptionalText(step, "stream", &error);
  if (!error.empty()) return error;
  return zelt::control::RemoteLeave(*uid, mark);
}

std::string RemoteMute(const nlohmann::json& step) {
  std::string error;
  const std::optional<uint32_t> uid = UserId(step, &error);
  if (!uid) return error;
  if (!step.contains("mute") || !step["mute"].is_boolean()) return "\"mute\" must be true or false";
  const std::optional<std::string> mark = OptionalText(step, "stream", &error);
  if (!error.empty()) return error;
  return zelt::control::RemoteMute(*uid, mark.value_or(kCameraMark), step["mute"].get<bool>());
}

std::string Camera(const nlohmann::json& step) {
  std::string error;
  const std::optional<zelt::control::Picture> picture = PictureOf(step, &error);
  if (!picture) return error;
  return zelt::control::SetCamera(*picture);
}

std::string Fault(const nlohmann::json& step, bool isError) {
  std::string error;
  const std::optional<int64_t> code =
      Integer(step, "code", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), &error);
  if (!code) return error;
  return isError ? zelt::control::RaiseError(*code) : zelt::control::RaiseWarning(*code);
}

std::string Connection(const nlohmann::json& step) {
  if (step.contains("state") && step["state"] == "lost") return zelt::control::LoseConnection();
  if (step.contains("state") && step["state"] == "rejoin") return zelt::control::Rejoin();
  return "\"state\" must be \"lost\" or \"rejoin\"";
}

}  // namespace

bool SimZelt::Running() const { return zelt::control::EngineRunning(); }

std::string SimZelt::Handle(const std::string& verb, const nlohmann::json& step) {
  if (verb == "remote_join") return RemoteJoin(step);
  if (verb == "remote_leave") return RemoteLeave(step);
  if (verb == "remote_mute") return RemoteMute(step);
  if (verb == "camera") return Camera(step);
  if (verb == "engine_warning") return Fault(step, false);
  if (verb == "engine_error") return Fault(step, true);
  if (verb == "connection") return Connection(step);
  return "the Zelt engine does not take \"" + verb + "\"";
}

}  // namespace host
