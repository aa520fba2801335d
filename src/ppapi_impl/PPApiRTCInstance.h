#ifndef PPAPI_RTC_INSTANCE_H_
#define PPAPI_RTC_INSTANCE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PPApiRTCEngineInterface.h"
#include "PPApiRTCInstanceInterface.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/var_dictionary.h"
#include "ppapi/utility/completion_callback_factory.h"

class PPApiRTCModule;
class PPApiRTCVideoInstance;
class PPApiRTCVideoSinker;

// The engine element: owns the engine adapter for the page, takes the
// page's commands and posts replies and events, pumps the main run loop,
// and pairs video elements with the adapter's sinkers.
//
// Lives on the Pepper main thread; the event operations (the
// PPApiRTCInstanceInterface base) may be called on any thread.
class PPApiRTCInstance : public pp::Instance, public PPApiRTCInstanceInterface {
 public:
  PPApiRTCInstance(PP_Instance instance, PPApiRTCModule* module, int engineType);
  ~PPApiRTCInstance() override;

  void HandleMessage(const pp::Var& message) override;

  // One pump step: schedules the next in 200 ms, then runs one pass of the
  // main run loop.
  void StartOSMainMessageLoop(int32_t result);

  // 0 bound; -1 user id 0 or no element; -2 the element is another user's;
  // -3 no sinker for the pair.
  int32_t BindVideoInstanceToVideoSinker(uint32_t uid, const char* streamMark, PPApiRTCVideoInstance* video);
  // 0 done (the pair's sinker is destroyed); -1 no sinker for the pair.
  int32_t UnBindVideoInstanceFromVideoSinker(uint32_t uid, const char* streamMark, PPApiRTCVideoInstance* video);

  // PPApiRTCInstanceInterface
  void NotifyMesaage(std::string_view text) override;
  void NotifyDidJoinChannel(std::string_view channel, uint32_t uId) override;
  void NotifyRemoteUserJoined(uint32_t uId, std::string_view streamMark, bool mute) override;
  void NotifyRemoteUserLeaved(uint32_t uId, std::string_view streamMark) override;
  void NotifyVolumesChanged(std::string_view text) override;
  void NotifyNetworkQuality(int quality) override;
  void NotifyRtcStats(std::string_view text) override;
  void NotifyConnectionDidInterrupted() override;
  void NotifyConnectionDidLost() override;
  void NotifyConnectionDidBanned() override;
  void PostErrorMessage(int code, std::string_view condition, std::string_view description) override;

  // For tests: what the element holds now.
  const std::vector<PPApiRTCVideoSinker*>& videoSinkers() const { return video_sinkers_; }
  uint32_t localUId() const { return local_uid_; }
  PPApiRTCEngineInterface* rtcEngine() const { return rtc_engine_.get(); }

 private:
  void PostText(std::string text);
  void LogPageMessage(const pp::VarDictionary& message);
  // The first sinker of the pair, or null.
  PPApiRTCVideoSinker* FindVideoSinker(uint32_t uid, const char* streamMark);
  void RemoveVideoSinker(PPApiRTCVideoSinker* sinker);

  // Preview, channel and role.
  void HandleCmdPreview(const pp::VarDictionary& message);
  void HandleCmdRemotePreview(const pp::VarDictionary& message);
  // kind 1 local, 2 remote; 0 success, -1 user id 0, else the adapter's code.
  int HandleCmdPreviewInternal(int kind, const pp::VarDictionary& message);
  void HandleCmdJoinChannel(const pp::VarDictionary& message);
  void HandleCmdMuteLocalAudioStream(const pp::VarDictionary& message);
  void HandleCmdLeaveChannel();
  void HandleCmdSetVideoProfile(const pp::VarDictionary& message);
  void HandleCmdChangeRole(const pp::VarDictionary& message);

  // Devices, volumes, streams and network.
  void HandleCmdDeviceChanged(const pp::VarDictionary& message);
  void HandleCmdGetDeviceList();
  void HandleCmdSetMicrophoneVolume(const pp::VarDictionary& message);
  void HandleCmdSetSpeakerVolume(const pp::VarDictionary& message);
  void HandleCmdSetVideoEnable(const pp::VarDictionary& message);
  void HandleCmdSetTransportType(const pp::VarDictionary& message);
  void HandleCmdSetNetworkLine(const pp::VarDictionary& message);
  void HandleCmdConfirmStopRecStream(const pp::VarDictionary& message);
  void HandleCmdSetRecStreamConfig(const pp::VarDictionary& message);

  std::shared_ptr<PPApiRTCEngineInterface> rtc_engine_;
  // Handles of the adapter's sinkers, in creation order.
  std::vector<PPApiRTCVideoSinker*> video_sinkers_;
  uint32_t local_uid_ = 0;
  PPApiRTCModule* module_;
  pp::CompletionCallbackFactory<PPApiRTCInstance, pp::ThreadSafeThreadTraits> callback_factory_;
  std::string microphone_device_id_;
  int32_t microphone_volume_ = 0;
};

#endif
