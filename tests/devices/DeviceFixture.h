#ifndef TESTS_DEVICES_DEVICE_FIXTURE_H_
#define TESTS_DEVICES_DEVICE_FIXTURE_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PPApiRTCDeviceManager.h"
#include "PluginFixture.h"
#include "SimRouter.h"
#include "media_control.h"

// An engine element over a recording adapter that lists the simulated
// machine's devices, on a fresh machine with no saved choices and a
// system recent enough for authorisation checks. Main thread.
class DeviceFixture : public PluginFixture {
 protected:
  void SetUp() override;

  // A new program on the same machine: a new host and module, the user
  // defaults read again from their file, a fresh recording adapter.
  void RestartProgram();
  // Makes the engine element (after the adapter's fields are set).
  void EmbedDeviceEngine();
  PPApiRTCDeviceManager& devices() { return PPApiRTCDeviceManager::sharedInstance(); }

  // A page-host step {"sim": ...}; expects it to succeed.
  void Sim(const nlohmann::json& step);
  // Runs the main loop until the main run loop has turned once more, so
  // everything queued on it before has run.
  void TurnMainRunLoop();

  // The page texts since the last take, parsed; fails on any that is not
  // JSON.
  std::vector<nlohmann::json> TakeEvents() { return TakePage(); }
  // What a speaker id names as an audio device.
  static AudioDeviceID Speaker(const char* id) { return static_cast<AudioDeviceID>(std::stoul(id)); }

  PP_Instance engine_id_ = 0;
  host::SimRouter sim_;
};

nlohmann::json PlugEvent(const std::string& type, const std::string& id, const std::string& name, int stats);

#endif
