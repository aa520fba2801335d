#ifndef PPAPI_RTC_ENGINE_INTERFACE_H_
#define PPAPI_RTC_ENGINE_INTERFACE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Value.h"
#include "PPApiRTCDeviceInfo.h"

class PPApiRTCInstanceInterface;
class PPApiRTCVideoInstance;
class PPApiRTCVideoSinker;

// Status codes of the engine adapters.
inline constexpr int kPPApiRTCOk = 0;
inline constexpr int kPPApiRTCBadArgument = -1;
inline constexpr int kPPApiRTCPreviewFailed = -20000;
inline constexpr int kPPApiRTCNoCaptureAccess = -100;
// What videoSinkerGetUId answers for no sinker.
inline constexpr uint32_t kPPApiRTCNoSinkerUId = 0xFFFFFFFFu;

// Everything the engine element and the device manager ask of the engine.
// Called on the Pepper main thread only. Flags are one byte, 0 or 1; texts
// are UTF-8, lent for the call, null where none is allowed; volumes run
// 0..100; statuses are 0 for success, else one of the codes above or the
// engine's own.
class PPApiRTCEngineInterface {
 public:
  virtual ~PPApiRTCEngineInterface() = default;

  // All set-up runs here; events may already be posted. False: no adapter.
  virtual bool initWithRTCInstance(PPApiRTCInstanceInterface* rtcInstance) = 0;
  // Stops what would call back into the engine element.
  virtual void onDestroy() = 0;
  virtual int test_startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest) = 0;
  virtual int startPreview(PPApiRTCVideoSinker* sinker, uint8_t isTeacher, uint8_t isGuest,
                           const char* cameraDeviceId, const char* microphoneDeviceId,
                           const char* speakerDeviceId) = 0;
  virtual int changeRole(PPApiRTCVideoSinker* sinker, int roleType, int enbleVideo, bool enableCameraMask) = 0;
  virtual int startRemotePreview(PPApiRTCVideoSinker* sinker, uint32_t uId, const char* streamMark) = 0;
  virtual int joinChannel(const char* pCId, const char* pCKey, uint32_t uId) = 0;
  virtual int muteLocalAudioStream(uint8_t mute) = 0;
  virtual void leaveChannel() = 0;
  virtual void setTransportType(uint8_t isTcp) = 0;
  virtual void setNetworkLine(const char* line) = 0;
  virtual void setVideoProfile(int size) = 0;
  virtual void publishImageStream() = 0;
  virtual void unpublishImageStream() = 0;
  virtual void publishScreenStream() = 0;
  virtual void unpublishScreenStream() = 0;
  virtual void stopScreenStream() = 0;
  virtual void setScreenStreamConfigs(const ns::Value& configs) = 0;
  // nullopt: the engine gives no list (nil).
  virtual std::optional<PPApiRTCDeviceList> enumerateDevices(int kind) = 0;
  virtual std::shared_ptr<PPApiRTCDeviceInfo> getSystemDefaultDevice(int kind) = 0;
  virtual int setCameraDevice(const std::optional<std::string>& deviceId) = 0;
  virtual int setMicrophoneDevice(const std::optional<std::string>& deviceId) = 0;
  virtual int setSpeakerDevice(const std::optional<std::string>& deviceId) = 0;
  virtual int setMicrophoneVolume(int volume) = 0;
  virtual int setSpeakerVolume(int volume) = 0;
  virtual int getMicrophoneVolume() = 0;
  virtual int getSpeakerVolume() = 0;
  // The adapter owns the sinker; the handle stays valid until
  // destoryVideoSinker.
  virtual PPApiRTCVideoSinker* createVideoSinker(uint32_t uId, const char* stream) = 0;
  virtual void destoryVideoSinker(PPApiRTCVideoSinker* sinker, uint32_t uIdLocal) = 0;
  // No frame reaches the old element once this returns.
  virtual void videoSinkerBindVideoInstance(PPApiRTCVideoInstance* videoInstance, PPApiRTCVideoSinker* sinker) = 0;
  virtual uint32_t videoSinkerGetUId(PPApiRTCVideoSinker* sinker) = 0;
  // Valid as long as the sinker; null for no sinker.
  virtual const char* videoSinkerGetStreamMark(PPApiRTCVideoSinker* sinker) = 0;
  virtual void writeLog(const std::optional<std::string>& text) = 0;
  virtual uint8_t isNetworkAvailable() = 0;
};

#endif
