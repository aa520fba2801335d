// The engine verbs for the simulated Agora engine:
//   remote_join   {"uid": N, "width": W, "height": H, "pattern": "quadrants"|"solid",
//                  "colour": NAME|[Y, U, V], "rotation": 0|90|180|270}
//   remote_leave  {"uid": N}
//   camera        {"width": W, "height": H, "pattern": ..., "colour": ..., "rotation": ...}
//                 (no size: the chosen video profile's)
//   engine_warning, engine_error  {"code": N}
//   connection    {"state": "interrupted"|"lost"|"banned"}
//   speaking      {"uid": N, "volume": 0..255} (uid 0 or its own: the local user)
//   network_quality {"uid": N, "tx": Q, "rx": Q} (Q 0..6)
// remote_mute and network_nodes are refused: this engine tells its users
// nothing of mutes and runs no network test. Calls that fail: enableVideo,
// enableAudioVolumeIndication, joinChannel, startPreview, setDevice.

#include "SimAgora.h"

#include <map>
#include <optional>

#include "SimFields.h"
#include "SimPicture.h"
#include "agora_control.h"

namespace host {

namespace {

using agora::control::Picture;

constexpr int64_t kDegreesPerQuarterTurn = 90;
// The largest 32-bit unsigned value; uids are read as int64 and must lie from 1 to this.
constexpr int64_t kMaxUid = 4294967295;
constexpr int64_t kMaxSpeakingVolume = 255;

// The picture a step describes; without a size, a remote user's default
// or, for the camera (`camera_default`), the chosen video profile's.
std::string ReadPicture(const nlohmann::json& step, bool camera_default, Picture* picture) {
  SimPicture read;
  if (std::string error = SimPicture::Read(step, &read); !error.empty()) return error;
  // A step with a size uses it and a remote user without one gets the remote default. A camera
  // step without a size leaves width and height as the caller's Picture holds them.
  if (read.size) {
    picture->width = read.size->width;
    picture->height = read.size->height;
  } else if (!camera_default) {
    picture->width = agora::control::kDefaultRemoteWidth;
    picture->height = agora::control::kDefaultRemoteHeight;
  }
  // Any picture that is not solid gets the quadrants pattern.
  picture->pattern = read.solid ? agora::control::Pattern::kSolid : agora::control::Pattern::kQuadrants;
  picture->colour = read.colour;
  // Degrees become quarter turns by integer division: 270 becomes 3.
  picture->rotation = read.rotation / kDegreesPerQuarterTurn;
  return std::string();
}

std::optional<uint64_t> ReadUid(const nlohmann::json& step) {
  // Only integral JSON numbers are accepted, so 3.0 and "3" are refused.
  if (!step.contains("uid") || !step["uid"].is_number_integer()) return std::nullopt;
  const int64_t uid = step["uid"].get<int64_t>();
  // Zero and negatives are refused here, giving kUidError.
  if (uid < 1 || uid > kMaxUid) return std::nullopt;
  return static_cast<uint64_t>(uid);
}

std::optional<int64_t> ReadCode(const nlohmann::json& step) {
  // Any integer code is passed on, with no range or sign check.
  if (!step.contains("code") || !step["code"].is_number_integer()) return std::nullopt;
  return step["code"].get<int64_t>();
}

constexpr const char* kUidError = "\"uid\" is a user id from 1 to 4294967295";
constexpr const char* kCodeError = "\"code\" is an integer";

const std::map<std::string, agora::control::Call>& FailingCalls() {
  // A function-local static, built once on first use and then shared by every call.
  static const std::map<std::string, agora::control::Call> calls = {
      {"enableVideo", agora::control::Call::kEnableVideo},
      {"enableAudioVolumeIndication", agora::control::Call::kEnableAudioVolumeIndication},
      {"joinChannel", agora::control::Call::kJoinChannel},
      {"startPreview", agora::control::Call::kStartPreview},
      {"setDevice", agora::control::Call::kSetDevice},
  };
  return calls;
}

class AgoraSimEngine : public SimEngine {
 public:
  const char* Name() const override { return "agora"; }
  bool Running() const override { return agora::control::EngineInUse(); }

  std::string Fail(const std::string& call, int result) override {
    // Hands the table, the call name, the result and agora::control::FailCall to FailNamedCall;
    // only the five names listed can be made to fail.
    return FailNamedCall(FailingCalls(), call, result, agora::control::FailCall);
  }

  std::string Handle(const std::string& verb, const nlohmann::json& step) override {
    if (verb == "remote_join") return RemoteJoin(step);
    if (verb == "remote_leave") return RemoteLeave(step);
    if (verb == "camera") return Camera(step);
    if (verb == "engine_warning") return Report(step, agora::control::RaiseWarning);
    if (verb == "engine_error") return Report(step, agora::control::RaiseError);
    if (verb == "connection") return Connection(step);
    if (verb == "speaking") return Speaking(step);
    if (verb == "network_quality") return NetworkQuality(step);
    // Every other verb, remote_mute and network_nodes among them, ends here.
    return "the Agora engine does not simulate \"" + verb + "\"";
  }

 private:
  static std::string RemoteJoin(const nlohmann::json& step) {
    const std::optional<uint64_t> uid = ReadUid(step);
    if (!uid) return kUidError;
    Picture picture;
    // The uid is checked first, so a step with both faults reports the uid.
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

  // Warnings and errors share this reader and differ only in the raise function passed in.
  static std::string Report(const nlohmann::json& step, std::string (*raise)(int64_t)) {
    const std::optional<int64_t> code = ReadCode(step);
    if (!code) return kCodeError;
    return raise(*code);
  }

  static std::string Speaking(const nlohmann::json& step) {
    std::string error;
    // Reads the uid through UidField rather than ReadUid, whose range starts at 1.
    const std::optional<uint32_t> uid = UidField(step, &error);
    if (!uid) return error;
    // The volume must lie from 0 to kMaxSpeakingVolume, 255.
    const std::optional<int64_t> volume = IntegerField(step, "volume", 0, kMaxSpeakingVolume, &error);
    if (!volume) return error;
    return agora::control::SetSpeakingVolume(*uid, static_cast<int>(*volume));
  }

  static std::string NetworkQuality(const nlohmann::json& step) {
    std::string error;
    const std::optional<uint32_t> uid = UidField(step, &error);
    if (!uid) return error;
    // Both qualities are bounded between AgoraNetworkQualityUnknown and AgoraNetworkQualityDown
    // before being cast to the enum.
    const std::optional<int64_t> tx = IntegerField(step, "tx", AgoraNetworkQualityUnknown, AgoraNetworkQualityDown, &error);
    if (!tx) return error;
    const std::optional<int64_t> rx = IntegerField(step, "rx", AgoraNetworkQualityUnknown, AgoraNetworkQualityDown, &error);
    if (!rx) return error;
    return agora::control::ReportNetworkQuality(*uid, static_cast<AgoraNetworkQuality>(*tx),
                                                static_cast<AgoraNetworkQuality>(*rx));
  }

  static std::string Connection(const nlohmann::json& step) {
    static const std::map<std::string, agora::control::Connection> states = {
        {"interrupted", agora::control::Connection::kInterrupted},
        {"lost", agora::control::Connection::kLost},
        {"banned", agora::control::Connection::kBanned},
    };
    // A missing or non-string state becomes the empty text, which matches no entry and gives the
    // same error as an unknown state.
    const std::string state = step.contains("state") && step["state"].is_string() ? step["state"].get<std::string>() : "";
    auto found = states.find(state);
    if (found == states.end()) return "\"state\" is \"interrupted\", \"lost\" or \"banned\"";
    return agora::control::RaiseConnection(found->second);
  }
};

}  // namespace

// Each call makes a fresh engine object.
std::shared_ptr<SimEngine> MakeAgoraSimEngine() { return std::make_shared<AgoraSimEngine>(); }

}  // namespace host
