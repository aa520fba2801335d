// The steering surface of the simulated engine.

#include "SimulatedEngine.h"
#include "agora_control.h"

namespace agora::control {

namespace {

// The answer every steering function gives when SimulatedEngine::Current() has none; success is
// always the empty text.
constexpr const char* kNoEngine = "there is no Agora engine yet";
// Rotations are counted in quarter turns, so only 0 to 3 pass the check below.
constexpr int64_t kQuarterTurns = 4;

// Answers "" for a usable picture, else the first problem found; size is checked before rotation.
// For example, 320 x 240 with rotation 4 fails only on rotation, while 5000 x 240 reports the size
// problem.
std::string CheckPicture(const Picture& picture, bool size_optional) {
  const bool no_size = picture.width == 0 && picture.height == 0;
  // The range test is skipped only when size_optional is set and both sides are 0. So 0 x 0 passes
  // for the camera, but 0 x 240 still fails.
  if (!(size_optional && no_size) &&
      (picture.width < 1 || picture.height < 1 || picture.width > kMaxPictureSide || picture.height > kMaxPictureSide)) {
    return "a picture's width and height run from 1 to " + std::to_string(kMaxPictureSide);
  }
  if (picture.rotation < 0 || picture.rotation >= kQuarterTurns) return "a picture's rotation runs from 0 to 3 quarter turns";
  return std::string();
}

// Runs the steering on the engine, or answers that there is none.
template <typename Steer>
std::string WithEngine(Steer&& steer) {
  // Holding the shared pointer keeps the engine alive for the whole steering, even if Reset
  // forgets it meanwhile.
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  if (!engine) return kNoEngine;
  return steer(*engine);
}

// The same for steering that cannot fail once there is an engine.
template <typename Steer>
std::string WithEngineDo(Steer&& steer) {
  // Wraps steering that returns nothing so it fits WithEngine; the only failure left is the
  // missing engine.
  return WithEngine([&](agora_standin::SimulatedEngine& engine) {
    steer(engine);
    return std::string();
  });
}

}  // namespace

// Colour is compared even for quadrant pictures, where it is not used, so two otherwise equal
// quadrant pictures with different colours are unequal.
bool Picture::operator==(const Picture& other) const {
  return width == other.width && height == other.height && pattern == other.pattern &&
         colour.y == other.colour.y && colour.u == other.colour.u && colour.v == other.colour.v &&
         rotation == other.rotation;
}

bool EngineExists() { return agora_standin::SimulatedEngine::Current() != nullptr; }

// Without an engine this is false; otherwise the engine reports whether a delegate is set.
bool EngineInUse() {
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  return engine && engine->HasDelegate();
}

std::string AppId() {
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  return engine ? engine->appId() : std::string();
}

// The faults live outside the engine, for the whole process. Forgetting the engine alone would
// leave failing calls in force for the next engine.
void Reset() {
  agora_standin::SimulatedEngine::ForgetCurrent();
  agora_standin::SimulatedEngine::Faults().Clear();
}

void FlushReports() { agora_standin::SimulatedEngine::FlushReports(); }

std::vector<std::string> Calls() {
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  return engine ? engine->Calls() : std::vector<std::string>();
}

// With no engine there are no calls to clear, so nothing happens.
void ClearCalls() {
  if (auto engine = agora_standin::SimulatedEngine::Current()) engine->ClearCalls();
}

// Writes to the process-wide fault table, not to an engine, so this works before
// sharedEngineWithAppId has made one.
void FailCall(Call call, int result) { agora_standin::SimulatedEngine::Faults().Set(call, result); }

std::string RemoteJoin(uint64_t uid, const Picture& picture) {
  // Remote pictures must state their size. A bad picture is reported even when there is no engine,
  // because it is checked first.
  if (std::string error = CheckPicture(picture, false); !error.empty()) return error;
  return WithEngine([&](agora_standin::SimulatedEngine& engine) { return engine.RemoteJoin(uid, picture); });
}

std::string RemoteLeave(uint64_t uid) {
  return WithEngine([&](agora_standin::SimulatedEngine& engine) { return engine.RemoteLeave(uid); });
}

std::string SetCamera(const Picture& picture) {
  // A 0 x 0 picture is accepted here; the header says the camera then delivers the video profile's
  // size.
  if (std::string error = CheckPicture(picture, true); !error.empty()) return error;
  return WithEngineDo([&](agora_standin::SimulatedEngine& engine) { engine.SetCamera(picture); });
}

std::string SetSpeakingVolume(uint64_t uid, int volume) {
  // The uid and volume ranges are left to the engine, whose answer is passed through unchanged.
  return WithEngine([&](agora_standin::SimulatedEngine& engine) { return engine.SetSpeakingVolume(uid, volume); });
}

std::string ReportNetworkQuality(uint64_t uid, AgoraNetworkQuality txQuality, AgoraNetworkQuality rxQuality) {
  return WithEngineDo([&](agora_standin::SimulatedEngine& engine) {
    engine.ReportNetworkQuality(uid, txQuality, rxQuality);
  });
}

std::string ReportRtcStats(const AgoraChannelStats& stats) {
  return WithEngineDo([&](agora_standin::SimulatedEngine& engine) { engine.ReportRtcStats(stats); });
}

std::string RaiseWarning(AgoraWarningCode code) {
  return WithEngineDo([&](agora_standin::SimulatedEngine& engine) { engine.RaiseWarning(code); });
}

std::string RaiseError(AgoraErrorCode code) {
  return WithEngineDo([&](agora_standin::SimulatedEngine& engine) { engine.RaiseError(code); });
}

std::string RaiseConnection(Connection connection) {
  return WithEngineDo([&](agora_standin::SimulatedEngine& engine) { engine.RaiseConnection(connection); });
}

// Without an engine the default State is answered: all false, 0 and empty.
State CurrentState() {
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  return engine ? engine->CurrentState() : State();
}

std::shared_ptr<AgoraVideoSinkProtocol> LocalRenderer() {
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  return engine ? engine->LocalRenderer() : nullptr;
}

std::shared_ptr<AgoraVideoSinkProtocol> RemoteRenderer(uint64_t uid) {
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  return engine ? engine->RemoteRenderer(uid) : nullptr;
}

std::string SelectedDevice(AgoraMediaDeviceType type) {
  std::shared_ptr<agora_standin::SimulatedEngine> engine = agora_standin::SimulatedEngine::Current();
  return engine ? engine->SelectedDevice(type) : std::string();
}

}  // namespace agora::control
