/*
 * Checks the fields of engine verb steps and turns them into calls on zelt::control. Handle picks
 * a function by verb name; each function reads the step with the shared field readers and answers
 * either its own text about a bad field or whatever zelt::control returns. Pictures go through
 * SimPicture, so size, pattern, colour and rotation follow the shared rules. Fail maps a call name
 * to a zelt::control::Call through FailingCalls and FailNamedCall.
 */
#include "SimZelt.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "SimFields.h"
#include "SimPicture.h"
#include "zelt_control.h"

namespace host {

namespace {

// The stream mark used when a step gives no "stream".
constexpr const char* kCameraMark = "Cam";
constexpr int64_t kMaxAudioLevel = 255;
// A day, as the page host's other waits.
constexpr int64_t kMaxReportDelayMs = 86400000;

std::optional<uint32_t> UserId(const nlohmann::json& step, std::string* error) {
  // Unlike UidField, this refuses 0: remote users need a uid of 1 or more.
  const std::optional<int64_t> uid = IntegerField(step, "uid", 1, std::numeric_limits<uint32_t>::max(), error);
  if (!uid) return std::nullopt;
  return static_cast<uint32_t>(*uid);
}

// The optional text under key; *error when present but not a text.
std::optional<std::string> OptionalText(const nlohmann::json& step, const char* key, std::string* error) {
  // An absent key gives nullopt and leaves *error alone, while a bad one gives nullopt and sets
  // *error, so callers must test *error and not the optional.
  if (!step.contains(key)) return std::nullopt;
  return TextField(step, key, error);
}

// The picture a step describes; 640 x 480 unless it says otherwise.
std::optional<zelt::control::Picture> PictureOf(const nlohmann::json& step, std::string* error) {
  SimPicture read;
  *error = SimPicture::Read(step, &read);
  // Read sets *error to "" on success, which also clears any earlier text.
  if (!error->empty()) return std::nullopt;
  zelt::control::Picture picture;
  // Without a size, the Picture keeps its own width and height.
  if (read.size) {
    picture.width = read.size->width;
    picture.height = read.size->height;
  }
  picture.pattern = read.solid ? zelt::control::Pattern::kSolid : zelt::control::Pattern::kQuadrants;
  picture.colour = read.colour;
  picture.rotation = read.rotation;
  return picture;
}

std::string RemoteJoin(const nlohmann::json& step) {
  std::string error;
  const std::optional<uint32_t> uid = UserId(step, &error);
  if (!uid) return error;
  // error is still empty here because UserId writes it only on failure, so a non-empty error below
  // means a bad "stream".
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
  // Unlike join and mute, the mark is passed as an optional, so a step without "stream" passes
  // nullopt instead of "Cam".
  return zelt::control::RemoteLeave(*uid, mark);
}

std::string RemoteMute(const nlohmann::json& step) {
  std::string error;
  const std::optional<uint32_t> uid = UserId(step, &error);
  if (!uid) return error;
  // "mute" is checked before "stream", so a step wrong in both reports the mute.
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
  // The full int64 range is accepted; only a non-integer or an unsigned value above it is refused.
  const std::optional<int64_t> code =
      IntegerField(step, "code", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), &error);
  if (!code) return error;
  return isError ? zelt::control::RaiseError(*code) : zelt::control::RaiseWarning(*code);
}

std::string Connection(const nlohmann::json& step) {
  // Comparing with a text is false for a non-text state, so {"state": 1} gets the message below.
  const bool lost = step.contains("state") && step["state"] == "lost";
  if (!lost && !(step.contains("state") && step["state"] == "rejoin")) {
    return "\"state\" must be \"lost\" or \"rejoin\"";
  }
  std::chrono::milliseconds report_after(0);
  if (step.contains("report_after_ms")) {
    std::string error;
    // A delay of at most a day is accepted, so 86400001 is refused; when the field is absent, the
    // delay stays zero.
    const std::optional<int64_t> ms = IntegerField(step, "report_after_ms", 0, kMaxReportDelayMs, &error);
    if (!ms) return error;
    report_after = std::chrono::milliseconds(*ms);
  }
  return lost ? zelt::control::LoseConnection(report_after) : zelt::control::Rejoin(report_after);
}

std::string Speaking(const nlohmann::json& step) {
  std::string error;
  // This uses UidField, so 0 is accepted here, unlike in the remote verbs.
  const std::optional<uint32_t> uid = UidField(step, &error);
  if (!uid) return error;
  const std::optional<int64_t> volume = IntegerField(step, "volume", 0, kMaxAudioLevel, &error);
  if (!volume) return error;
  return zelt::control::SetAudioLevel(*uid, static_cast<uint32_t>(*volume));
}

// One node of a network_nodes step; its index is its position.
std::optional<zelt::control::NetworkNode> NodeOf(const nlohmann::json& entry, uint32_t index, std::string* error) {
  // Every error is prefixed with the node's position, as in "network node 2: \"current\" must be
  // true or false".
  const std::string where = "network node " + std::to_string(index) + ": ";
  if (!entry.is_object()) {
    *error = where + "each node is an object";
    return std::nullopt;
  }
  const std::optional<std::string> server = TextField(entry, "server", error);
  if (!server) {
    *error = where + *error;
    return std::nullopt;
  }
  // Any number of 0 or more is accepted, integer or not; it is narrowed to float below.
  if (!entry.contains("rtt") || !entry["rtt"].is_number() || entry["rtt"].get<double>() < 0) {
    *error = where + "\"rtt\" must be a number of milliseconds, 0 or more";
    return std::nullopt;
  }
  if (!entry.contains("current") || !entry["current"].is_boolean()) {
    *error = where + "\"current\" must be true or false";
    return std::nullopt;
  }
  return zelt::control::NetworkNode{*server, index, entry["rtt"].get<float>(), entry["current"].get<bool>()};
}

std::string NetworkNodes(const nlohmann::json& step) {
  // An empty array passes and sends an empty node list.
  if (!step.contains("nodes") || !step["nodes"].is_array()) return "\"nodes\" must be an array of nodes";
  std::vector<zelt::control::NetworkNode> nodes;
  std::string error;
  for (const nlohmann::json& entry : step["nodes"]) {
    // nodes.size() before the push equals the entry's position, because any bad entry returns
    // before a later one is read.
    const std::optional<zelt::control::NetworkNode> node = NodeOf(entry, static_cast<uint32_t>(nodes.size()), &error);
    if (!node) return error;
    nodes.push_back(*node);
  }
  return zelt::control::SetNetworkNodes(std::move(nodes));
}

// For an unknown call, FailNamedCall lists these names in the map's sorted order.
const std::map<std::string, zelt::control::Call>& FailingCalls() {
  static const std::map<std::string, zelt::control::Call> calls = {
      {"createEngine", zelt::control::Call::kCreateEngine},
      {"joinRoom", zelt::control::Call::kJoinRoom},
      {"startPreview", zelt::control::Call::kStartPreview},
      {"setDevice", zelt::control::Call::kSetDevice},
  };
  return calls;
}

}  // namespace

const char* SimZelt::Name() const { return "zelt"; }

std::string SimZelt::Fail(const std::string& call, int result) {
  return FailNamedCall(FailingCalls(), call, result, zelt::control::FailCall);
}

bool SimZelt::Running() const { return zelt::control::EngineRunning(); }

// network_quality is an engine verb but is not matched here, so it reaches the refusal at the end.
std::string SimZelt::Handle(const std::string& verb, const nlohmann::json& step) {
  if (verb == "remote_join") return RemoteJoin(step);
  if (verb == "remote_leave") return RemoteLeave(step);
  if (verb == "remote_mute") return RemoteMute(step);
  if (verb == "camera") return Camera(step);
  if (verb == "engine_warning") return Fault(step, false);
  if (verb == "engine_error") return Fault(step, true);
  if (verb == "connection") return Connection(step);
  if (verb == "speaking") return Speaking(step);
  if (verb == "network_nodes") return NetworkNodes(step);
  return "the Zelt engine does not take \"" + verb + "\"";
}

}  // namespace host
