#ifndef PPAPI_RTC_INSTANCE_INTERFACE_H_
#define PPAPI_RTC_INSTANCE_INTERFACE_H_

#include <cstdint>
#include <string_view>

// The engine element's events, as the adapters and the device manager
// raise them. Every operation posts one text to the page at once, on the
// calling thread; any thread may call.
class PPApiRTCInstanceInterface {
 public:
  // Posts a ready JSON text unchanged.
  virtual void NotifyMesaage(std::string_view text) = 0;
  // {"notify":"didJoinChannel","uId":...}; the channel is not used.
  virtual void NotifyDidJoinChannel(std::string_view channel, uint32_t uId) = 0;
  virtual void NotifyRemoteUserJoined(uint32_t uId, std::string_view streamMark, bool mute) = 0;
  virtual void NotifyRemoteUserLeaved(uint32_t uId, std::string_view streamMark) = 0;
  // Posts a ready JSON text unchanged.
  virtual void NotifyVolumesChanged(std::string_view text) = 0;
  virtual void NotifyNetworkQuality(int quality) = 0;
  // Posts a ready JSON text unchanged.
  virtual void NotifyRtcStats(std::string_view text) = 0;
  virtual void NotifyConnectionDidInterrupted() = 0;
  virtual void NotifyConnectionDidLost() = 0;
  virtual void NotifyConnectionDidBanned() = 0;
  virtual void PostErrorMessage(int code, std::string_view condition, std::string_view description) = 0;

 protected:
  // Holders never own the element.
  ~PPApiRTCInstanceInterface() = default;
};

#endif
