/*
 * A base adapter whose every engine call does nothing and succeeds or returns empty.
 * initWithRTCInstance returns true, so the factory accepts an adapter built on it.
 * enumerateDevices returns nullopt, which the device manager reads as no list: any earlier list is
 * kept and no plug change is reported. getSystemDefaultDevice returns null, so no default id is
 * sent. The device setters return 0, which the device manager takes as accepted: it saves a
 * microphone or speaker choice and moves the default output for a numeric speaker id. The volume
 * getters read 0.
 */
#ifndef PPAPI_RTC_ENGINE_DEFAULTS_H_
#define PPAPI_RTC_ENGINE_DEFAULTS_H_

#include "PPApiRTCEngineInterface.h"

// Answers every engine operation harmlessly: does nothing and returns 0,
// nothing, null or false. An adapter overrides what its engine uses.
class PPApiRTCEngineDefaults : public PPApiRTCEngineInterface {
 public:
  bool initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) override { return true; }
  void onDestroy() override {}
  int test_startPreview(PPApiRTCVideoSinker*, uint8_t, uint8_t) override { return 0; }
  int startPreview(PPApiRTCVideoSinker*, uint8_t, uint8_t, const char*, const char*, const char*) override { return 0; }
  int changeRole(PPApiRTCVideoSinker*, int, int, bool) override { return 0; }
  int startRemotePreview(PPApiRTCVideoSinker*, uint32_t, const char*) override { return 0; }
  int joinChannel(const char*, const char*, uint32_t) override { return 0; }
  int muteLocalAudioStream(uint8_t) override { return 0; }
  void leaveChannel() override {}
  void setTransportType(uint8_t) override {}
  void setNetworkLine(const char*) override {}
  void setVideoProfile(int) override {}
  void publishImageStream() override {}
  void unpublishImageStream() override {}
  void publishScreenStream() override {}
  void unpublishScreenStream() override {}
  void stopScreenStream() override {}
  void setScreenStreamConfigs(const ns::Value&) override {}
  std::optional<PPApiRTCDeviceList> enumerateDevices(int) override { return std::nullopt; }
  std::shared_ptr<PPApiRTCDeviceInfo> getSystemDefaultDevice(int) override { return nullptr; }
  int setCameraDevice(const std::optional<std::string>&) override { return 0; }
  int setMicrophoneDevice(const std::optional<std::string>&) override { return 0; }
  int setSpeakerDevice(const std::optional<std::string>&) override { return 0; }
  int setMicrophoneVolume(int) override { return 0; }
  int setSpeakerVolume(int) override { return 0; }
  int getMicrophoneVolume() override { return 0; }
  int getSpeakerVolume() override { return 0; }
  PPApiRTCVideoSinker* createVideoSinker(uint32_t, const char*) override { return nullptr; }
  void destoryVideoSinker(PPApiRTCVideoSinker*, uint32_t) override {}
  void videoSinkerBindVideoInstance(PPApiRTCVideoInstance*, PPApiRTCVideoSinker*) override {}
  uint32_t videoSinkerGetUId(PPApiRTCVideoSinker*) override { return 0; }
  const char* videoSinkerGetStreamMark(PPApiRTCVideoSinker*) override { return nullptr; }
  void writeLog(const std::optional<std::string>&) override {}
  uint8_t isNetworkAvailable() override { return 0; }
};

#endif
