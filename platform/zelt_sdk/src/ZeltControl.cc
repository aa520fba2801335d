/*
 * Free control functions that drive whichever engine the registry currently holds. Each action
 * that returns a string forwards to the engine and passes its string back, or answers kNoEngine
 * when none is running. With no engine, the flushes do nothing, State gives a default-built
 * EngineState and CameraRenderer gives null. FailCall writes the registry's fault table, which the
 * send streams and the engine factory check, and it works with or without an engine.
 */
#include "zelt_control.h"

#include "Engine.h"
#include "EngineRegistry.h"

namespace zelt::control {

namespace {

constexpr const char* kNoEngine = "no Zelt engine is running";

template <typename Step>
std::string WithEngine(Step&& step) {
  // The step runs on a reference taken here, so the engine object stays alive for the whole step.
  std::shared_ptr<zelt::Engine> engine = EngineRegistry::Shared().Current();
  if (!engine) return kNoEngine;
  return step(*engine);
}

}  // namespace

bool EngineRunning() { return EngineRegistry::Shared().Current() != nullptr; }

// Handed out as the public kit interface; null when no engine is running.
std::shared_ptr<ZeltEngineKit> Engine() { return EngineRegistry::Shared().Current(); }

std::string RemoteJoin(uint32_t uid, const std::string& mark, const Picture& picture) {
  return WithEngine([&](zelt::Engine& engine) { return engine.RemoteJoin(uid, mark, picture); });
}

std::string RemoteLeave(uint32_t uid, const std::optional<std::string>& mark) {
  return WithEngine([&](zelt::Engine& engine) { return engine.RemoteLeave(uid, mark); });
}

std::string RemoteMute(uint32_t uid, const std::string& mark, bool mute) {
  return WithEngine([&](zelt::Engine& engine) { return engine.RemoteMute(uid, mark, mute); });
}

std::string SetCamera(const Picture& picture) {
  return WithEngine([&](zelt::Engine& engine) { return engine.SetCamera(picture); });
}

std::string RaiseWarning(int64_t code) {
  return WithEngine([&](zelt::Engine& engine) { return engine.RaiseFault(false, code); });
}

std::string RaiseError(int64_t code) {
  return WithEngine([&](zelt::Engine& engine) { return engine.RaiseFault(true, code); });
}

std::string LoseConnection(std::chrono::milliseconds report_after) {
  return WithEngine([&](zelt::Engine& engine) { return engine.LoseConnection(report_after); });
}

std::string Rejoin(std::chrono::milliseconds report_after) {
  return WithEngine([&](zelt::Engine& engine) { return engine.Rejoin(report_after); });
}

std::string SetAudioLevel(uint32_t uid, uint32_t level) {
  return WithEngine([&](zelt::Engine& engine) { return engine.SetAudioLevel(uid, level); });
}

// The node list is moved into the engine's call rather than copied again.
std::string SetNetworkNodes(std::vector<NetworkNode> nodes) {
  return WithEngine([&](zelt::Engine& engine) { return engine.SetNetworkNodes(std::move(nodes)); });
}

// Needs no engine, since the fault table belongs to the registry.
void FailCall(Call call, int result) { EngineRegistry::Shared().Faults().Set(call, result); }

void Flush() {
  if (std::shared_ptr<zelt::Engine> engine = EngineRegistry::Shared().Current()) engine->Flush();
}

void FlushDue() {
  if (std::shared_ptr<zelt::Engine> engine = EngineRegistry::Shared().Current()) engine->FlushDue();
}

EngineState State() {
  std::shared_ptr<zelt::Engine> engine = EngineRegistry::Shared().Current();
  // A default-built state stands for no running engine.
  return engine ? engine->State() : EngineState{};
}

std::shared_ptr<ZeltVideoSinkProtocol> CameraRenderer() {
  std::shared_ptr<zelt::Engine> engine = EngineRegistry::Shared().Current();
  return engine ? engine->CameraRenderer() : nullptr;
}

}  // namespace zelt::control
