/*
 * Prepares device tests: SetUp clears the defaults file before reloading it, RestartProgram
 * rebuilds the plug-in on the same file, and both then install a recording adapter that lists the
 * simulated machine's devices. EmbedDeviceEngine discards the calls and page texts that embedding
 * made, so later checks see only their own.
 */
#include "DeviceFixture.h"

#include <filesystem>

#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "foundation_control.h"

void DeviceFixture::SetUp() {
  PluginFixture::SetUp();
  media::control::Reset();
  ns::control::SetOperatingSystemVersion({10, 15, 7});
  std::error_code error;
  std::filesystem::remove(ns::UserDefaults::standardPath(), error);
  ns::control::ReloadStandardUserDefaults();
  UseRecordingAdapter();
  adapter_->devices_from_machine = true;
}

void DeviceFixture::RestartProgram() {
  PluginFixture::TearDown();
  PluginFixture::SetUp();
  ns::control::ReloadStandardUserDefaults();
  UseRecordingAdapter();
  adapter_->devices_from_machine = true;
}

void DeviceFixture::EmbedDeviceEngine() {
  engine_id_ = EmbedEngine();
  adapter_->ClearCalls();
  TakePageTexts();
}

void DeviceFixture::Sim(const nlohmann::json& step) {
  EXPECT_EQ(sim_.Dispatch(step, *host_), "") << step;
}

void DeviceFixture::TurnMainRunLoop() {
  // Shared with the queued block; once the block sets it, everything queued on the main run loop
  // before it has run.
  auto turned = std::make_shared<bool>(false);
  ns::RunLoop::main().performBlock([turned] { *turned = true; });
  RunUntil([&] { return *turned; });
}

nlohmann::json PlugEvent(const std::string& type, const std::string& id, const std::string& name, int stats) {
  return {{"notify", "onDevicePlugStats"}, {"type", type}, {"deviceId", id}, {"deviceName", name}, {"stats", stats}};
}
