// The simulated machine's verbs: devices plugged in and out, and the
// user's capture authorisation.

#include <optional>

#include "SimRouter.h"
#include "media_control.h"

namespace host {

namespace {

using media::control::DeviceKind;

// Answers nullopt for a missing, non-text or unlisted kind, so "Camera" with a capital is refused
// just as a number would be.
std::optional<DeviceKind> KindNamed(const nlohmann::json& step) {
  if (!step.contains("kind") || !step["kind"].is_string()) return std::nullopt;
  const std::string kind = step["kind"].get<std::string>();
  if (kind == "camera") return DeviceKind::kCamera;
  if (kind == "microphone") return DeviceKind::kMicrophone;
  if (kind == "speaker") return DeviceKind::kSpeaker;
  return std::nullopt;
}

constexpr const char* kKindError = "\"kind\" must be \"camera\", \"microphone\" or \"speaker\"";

std::string PlugVerb(const nlohmann::json& step, Host&) {
  const std::optional<DeviceKind> kind = KindNamed(step);
  if (!kind) return kKindError;
  // Without an id the step fails before media::control is reached.
  if (!step.contains("id") || !step["id"].is_string()) return "\"device_plug\" needs a text \"id\"";
  if (step.contains("name") && !step["name"].is_string()) return "\"name\" must be a text";
  const std::string id = step["id"].get<std::string>();
  // Without "name" the device is shown under its id, so {"id": "cam2"} plugs a device named
  // "cam2".
  const std::string name = step.contains("name") ? step["name"].get<std::string>() : id;
  // The error text, or "", comes straight from media::control::PlugDevice.
  return media::control::PlugDevice(*kind, {id, name});
}

std::string UnplugVerb(const nlohmann::json& step, Host&) {
  const std::optional<DeviceKind> kind = KindNamed(step);
  if (!kind) return kKindError;
  if (!step.contains("id") || !step["id"].is_string()) return "\"device_unplug\" needs a text \"id\"";
  return media::control::UnplugDevice(*kind, step["id"].get<std::string>());
}

// Sets the capture authorisation the simulated machine reports; "media" chooses video or audio.
std::string AuthorizationVerb(const nlohmann::json& step, Host&) {
  if (!step.contains("media") || !step["media"].is_string()) return "\"media\" must be \"video\" or \"audio\"";
  const std::string media = step["media"].get<std::string>();
  if (media != "video" && media != "audio") return "\"media\" must be \"video\" or \"audio\"";
  if (!step.contains("status") || !step["status"].is_number_integer()) return "\"status\" must be 0, 1, 2 or 3";
  const int64_t status = step["status"].get<int64_t>();
  // The integer must lie between the first and last named av::AVAuthorizationStatus values before
  // it is cast, so no out-of-range number becomes an enum value.
  if (status < av::AVAuthorizationStatusNotDetermined || status > av::AVAuthorizationStatusAuthorized) {
    return "\"status\" must be 0, 1, 2 or 3";
  }
  media::control::SetAuthorizationStatus(media == "video" ? av::AVMediaTypeVideo : av::AVMediaTypeAudio,
                                         static_cast<av::AVAuthorizationStatus>(status));
  return std::string();
}

}  // namespace

// Each verb gets a fixed name; registering a name again replaces the earlier verb.
void RegisterMediaVerbs(SimRouter& router) {
  router.Register("device_plug", PlugVerb);
  router.Register("device_unplug", UnplugVerb);
  router.Register("authorization", AuthorizationVerb);
}

}  // namespace host
