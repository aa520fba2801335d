#ifndef TESTS_SUPPORT_RECORDING_ADAPTER_H_
#define TESTS_SUPPORT_RECORDING_ADAPTER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PPApiRTCEngineInterface.h"
#include "PPApiRTCVideoSinker.h"

// An engine adapter that records every call as one line of text, e.g.
// "startPreview(#1, 1, 0, cam, null, null)": sinkers are "#n" in creation
// order, video elements "v<uid>/<mark>", absent texts "null", flags and
// numbers in decimal. Answers come from the public fields.
class RecordingAdapter : public PPApiRTCEngineInterface {
 public:
  RecordingAdapter() = default;
  ~RecordingAdapter() override;

  // What the adapter answers.
  bool init_result = true;
  int start_preview_result = 0;
  int start_remote_preview_result = 0;
  int join_result = 0;
  int mute_result = 0;
  int change_role_result = 0;
  bool make_sinkers = true;   // createVideoSinker answers a new sinker
  bool report_marks = true;   // videoSinkerGetStreamMark answers the mark
  bool network_available = false;
  int set_camera_result = 0;
  int set_microphone_result = 0;
  int set_speaker_result = 0;
  int microphone_volume = 0;
  int speaker_volume = 0;
  std::map<int, std::optional<PPApiRTCDeviceList>> devices;              // by kind
  std::map<int, std::shared_ptr<PPApiRTCDeviceInfo>> default_devices;    // by kind
  // When set, enumerateDevices lists the simulated machine's devices of the
  // kind instead of `devices`, as the SDK stand-ins do.
  bool devices_from_machine = false;

  // Called with every recorded line as it is recorded.
  std::function<void(const std::string&)> on_call;
  // The settings of the last setScreenStreamConfigs.
  std::optional<ns::Value> screen_configs;

  // Lines of the calls made, in order (the sinker questions are left out of
  // `calls` and counted in `sinker_questions`, as every lookup asks them).
  std::vector<std::string> calls;
  int sinker_questions = 0;
  std::vector<std::optional<std::string>> logs;  // writeLog texts
  PPApiRTCInstanceInterface* rtc_instance = nullptr;

  // The live sinkers this adapter made, in creation order.
  std::vector<PPApiRTCVideoSinker*> LiveSinkers() const;
  std::string Name(PPApiRTCVideoSinker* sinker) const;
  void ClearCalls() { calls.clear(); }

  bool initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) override;
  void onDestroy() override;
  int test_startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest) override;
  int startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest, const char* cameraDeviceId,
                   const char* microphoneDeviceId, const char* speakerDeviceId) override;
  int changeRole(PPApiRTCVideoSinker* sinker, int roleType, int enbleVideo, bool enableCameraMask) override;
  int startRemotePreview(PPApiRTCVideoSinker* sinker, uint32_t uId, const char* streamMark) override;
  int joinChannel(const char* pCId, const char* pCKey, uint32_t uId) override;
  int muteLocalAudioStream(uint8_t mute) override;
  void leaveChannel() override;
  void setTransportType(uint8_t isTcp) override;
  void setNetworkLine(const char* line) override;
  void setVideoProfile(int size) override;
  void publishImageStream() override;
  void unpublishImageStream() override;
  void publishScreenStream() override;
  void unpublishScreenStream() override;
  void stopScreenStream() override;
  void setScreenStreamConfigs(const ns::Value& configs) override;
  std::optional<PPApiRTCDeviceList> enumerateDevices(int kind) override;
  std::shared_ptr<PPApiRTCDeviceInfo> getSystemDefaultDevice(int kind) override;
  int setCameraDevice(const std::optional<std::string>& deviceId) override;
  int setMicrophoneDevice(const std::optional<std::string>& deviceId) override;
  int setSpeakerDevice(const std::optional<std::string>& deviceId) override;
  int setMicrophoneVolume(int volume) override;
  int setSpeakerVolume(int volume) override;
  int getMicrophoneVolume() override;
  int getSpeakerVolume() override;
  PPApiRTCVideoSinker* createVideoSinker(uint32_t uId, const char* stream) override;
  void destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t uIdLocal) override;
  void videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance, PPApiRTCVideoSinker* sinker) override;
  uint32_t videoSinkerGetUId(PPApiRTCVideoSinker* sinker) override;
  const char* videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) override;
  void writeLog(const std::optional<std::string>& text) override;
  uint8_t isNetworkAvailable() override;

 private:
  struct OwnedSinker {
    std::unique_ptr<PPApiRTCVideoSinker> sinker;
    int number;
  };
  void Record(std::string line) {
    if (on_call) on_call(line);
    calls.push_back(std::move(line));
  }
  std::vector<OwnedSinker> sinkers_;
  int next_sinker_ = 1;
};

// A device record for tests.
class TestDevice : public PPApiRTCDeviceInfo {
 public:
  TestDevice(std::optional<std::string> id, std::optional<std::string> name) : id_(std::move(id)), name_(std::move(name)) {}
  std::optional<std::string> deviceId() const override { return id_; }
  std::optional<std::string> deviceName() const override { return name_; }

 private:
  std::optional<std::string> id_;
  std::optional<std::string> name_;
};

#endif
