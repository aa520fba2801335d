#ifndef ZELTMAC_ZELT_ENGINE_KIT_H_
#define ZELTMAC_ZELT_ENGINE_KIT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ZeltMac/ZeltRecvStream.h"
#include "ZeltMac/ZeltSendStream.h"
#include "ZeltMac/ZeltStreamConfig.h"
#include "ZeltMac/ZeltVideoSinkProtocol.h"

// The process's engine (ZeltEngineKitFactory). Its delegate hears of
// everything that happens in the room, on the SDK's callback thread, one
// callback at a time. Once the engine has ended, operations do nothing.
// Any thread.
class ZeltEngineKit {
 public:
  virtual ~ZeltEngineKit() = default;

  // The SDK writes its log (and ZeltLog's lines) to this file, making its
  // folder when missing.
  virtual void setLogFile(const std::string& path) = 0;
  virtual void setEnableRtcStats(bool enable) = 0;
  // Volume indications every intervalMs while in a room; 0 stops them.
  virtual int enableAudioVolumeIndicationWithInterval(int intervalMs, int smooth) = 0;
  virtual void setInToServerTestMode(bool testMode) = 0;
  // ZeltTransportType.
  virtual void setTransportType(int type) = 0;

  // The certificate is the application's: 32 lowercase hexadecimal digits.
  // The join is reported later (onJoinRoomSuccessWithRoomId).
  virtual int joinRoomWithCertificate(const std::string& certificate, const std::string& roomId,
                                      const std::string& info, uint32_t uid) = 0;
  // Unpublishes the send streams and ends every receive stream.
  virtual void leaveRoom() = 0;

  virtual std::shared_ptr<ZeltSendStream> addCameraStreamWithCapVideoProfile(int capVideoProfile,
                                                                             bool swapCapWidthAndHeight,
                                                                             int pushVideoProfile,
                                                                             bool swapPushWidthAndHeight,
                                                                             int audioProfile, int scenario) = 0;
  virtual std::shared_ptr<ZeltSendStream> addDesktopStreamWithCaptureType(int captureType,
                                                                          const ZeltStreamConfig& streamConfig) = 0;
  // Unpublishes the stream and forgets it.
  virtual void removeSendStream(const std::shared_ptr<ZeltSendStream>& stream) = 0;

  // A receive stream for a stream published in the joined room, or null
  // when there is no such stream.
  virtual std::shared_ptr<ZeltRecvStream> startRemoteViewWithUId(
      uint64_t uid, const std::string& streamName, std::shared_ptr<ZeltVideoSinkProtocol> videoRender) = 0;
  virtual void stopRemoteViewWithRecvStream(const std::shared_ptr<ZeltRecvStream>& stream) = 0;

  // Measures the server nodes; results and the end come to the delegate.
  virtual void startNetworkTest() = 0;
  virtual void stopNetworkTest() = 0;
  // Works through the node of that reported index from now on.
  virtual void updateNetworkNodeWithIndex(uint32_t index) = 0;
};

#endif
