/*
 * Declares the interface through which the engine reports room, publisher, stream, audio, device,
 * network-test and statistics events. Each callback gets the raw engine pointer first. Streams
 * come as shared pointers that an override may keep; stats objects and the publisher list come by
 * const reference. The engine does not own its delegate, so whoever owns the delegate must end the
 * engine with ZeltEngineKitFactory::destory before destroying it, and never from inside a
 * callback.
 */
#ifndef ZELTMAC_ZELT_DELEGATE_H_
#define ZELTMAC_ZELT_DELEGATE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/Value.h"
#include "ZeltMac/ZeltAudioVolumeInfo.h"
#include "ZeltMac/ZeltLocalVideoStats.h"
#include "ZeltMac/ZeltRecvStream.h"
#include "ZeltMac/ZeltRemoteVideoStats.h"
#include "ZeltMac/ZeltSendStream.h"
#include "ZeltMac/ZeltStats.h"
#include "ZeltMac/ZeltVideoSinkProtocol.h"

// Callbacks take the engine only by pointer, so a forward declaration is enough here.
class ZeltEngineKit;

// What the engine tells its delegate, on the SDK's callback thread, one
// callback at a time and in the order things happened. Every callback is
// optional: the defaults do nothing. A callback is named after the keyword
// that follows the engine argument ("rtcEngine:onWarning:msg:" is
// onWarning), or after its whole first keyword ("rtcEngineOnConnectionLost:").
// User ids are the SDK's unsigned ids; codes are the SDK's.
class ZeltDelegate {
 public:
  // Virtual, so deleting a subclass through a ZeltDelegate pointer runs the subclass's destructor;
  // that must happen only after the engine has been ended.
  virtual ~ZeltDelegate() = default;

  // The room.
  virtual void onJoinRoomSuccessWithRoomId(ZeltEngineKit* engine, const std::string& roomId, uint64_t uid,
                                           int64_t elapsed) {}
  // Reports the rejoin after a lost connection. The control's LoseConnection and Rejoin can hold
  // the report back by report_after on the clock, so it may arrive even after a leave. Like the
  // join report, it carries the uid as 64 bits, though joinRoomWithCertificate takes a 32-bit uid.
  virtual void onRejoinRoomSuccessWithRoomId(ZeltEngineKit* engine, const std::string& roomId, uint64_t uid,
                                             int64_t elapsed) {}
  // Follows leaveRoom, which unpublishes the send streams and ends every receive stream; stats is
  // only a reference, so copy what you need to keep.
  virtual void onLeaveRoom(ZeltEngineKit* engine, const ZeltStats& stats) {}
  // After a drop the SDK rejoins, and the rejoin is reported through
  // onRejoinRoomSuccessWithRoomId.
  virtual void rtcEngineOnConnectionLost(ZeltEngineKit* engine) {}
  virtual void rtcEngineOnConnectionInterrupted(ZeltEngineKit* engine) {}
  virtual void rtcEngineOnConnectionBanned(ZeltEngineKit* engine) {}
  virtual void didChangeConnectionState(ZeltEngineKit* engine, int state) {}
  virtual void onWarning(ZeltEngineKit* engine, int64_t warningCode, const std::string& msg) {}
  virtual void onError(ZeltEngineKit* engine, int64_t errorCode, const std::string& msg) {}
  virtual void rtcEngineOnMediaEngineLoadSuccess(ZeltEngineKit* engine) {}
  virtual void rtcEngineOnMediaEngineStartCallSuccess(ZeltEngineKit* engine) {}
  virtual void rtcEngineOnRequestToken(ZeltEngineKit* engine) {}
  virtual void rtcEngineOnTokenError(ZeltEngineKit* engine) {}
  virtual void rtcEngineOnPublishBlock(ZeltEngineKit* engine) {}
  virtual void forwardRetCode(ZeltEngineKit* engine, int retCode) {}

  // Publishers: the whole list as it is now (the local user's own streams
  // included), an array of {"userId", "streamInfos": [{"streamName",
  // "streamSrc", "mute"}]}; null when nobody publishes.
  virtual void onUpdateRemotePublishers(ZeltEngineKit* engine, const ns::Value& remotePublishers) {}
  // Together with uid, streamName is what startRemoteViewWithUId takes to open a receive stream
  // for this publication.
  virtual void onRemoteStreamPublishedWithUserId(ZeltEngineKit* engine, uint64_t uid, const std::string& streamName,
                                                 bool audioMute, const std::string& userData) {}
  // Once the stream is unpublished, startRemoteViewWithUId for the same uid and name answers null,
  // because no such stream is published any more.
  virtual void onRemoteStreamUnpublishedWithUserId(ZeltEngineKit* engine, uint64_t uid,
                                                   const std::string& streamName) {}
  virtual void onUserJoined(ZeltEngineKit* engine, uint64_t uid, int64_t elapsed) {}
  virtual void onUserOffline(ZeltEngineKit* engine, uint64_t uid, int reason) {}

  // Streams (ZeltStreamState).
  virtual void didChangeSendStreamState(ZeltEngineKit* engine, int state,
                                        const std::shared_ptr<ZeltSendStream>& stream) {}
  // Copying the shared pointer keeps the stream past the call; a leave ends receive streams, but
  // one still held this way outlives its room.
  virtual void didChangeRecvStreamState(ZeltEngineKit* engine, int state,
                                        const std::shared_ptr<ZeltRecvStream>& stream) {}
  virtual void audioMuteStateWithUserId(ZeltEngineKit* engine, uint64_t uid, const std::string& streamName,
                                        bool mute) {}
  // canvas comes as a raw pointer, so keeping it gives no hold on the object's lifetime.
  virtual void onFirstLocalVideoFrameOfSendStream(ZeltEngineKit* engine, const std::shared_ptr<ZeltSendStream>& stream,
                                                  ZeltVideoSinkProtocol* canvas, CGSize size, int64_t elapsed) {}
  virtual void onFirstRemoteVideoDecodedOfRecvStream(ZeltEngineKit* engine,
                                                     const std::shared_ptr<ZeltRecvStream>& stream,
                                                     ZeltVideoSinkProtocol* canvas, CGSize size, int64_t elapsed) {}
  virtual void onFirstRemoteVideoFrameOfRecvStream(ZeltEngineKit* engine,
                                                   const std::shared_ptr<ZeltRecvStream>& stream, CGSize size,
                                                   int64_t elapsed) {}
  // rotation is in degrees, one of 0, 90, 180 and 270, matching what the control's Picture says
  // the SDK hands to renderers.
  virtual void onVideoSizeChangedOfRecvStream(ZeltEngineKit* engine, const std::shared_ptr<ZeltRecvStream>& stream,
                                              ZeltVideoSinkProtocol* canvas, CGSize size, int rotation) {}
  virtual void rtcEngineOnCameraReady(ZeltEngineKit* engine) {}
  virtual void rtcEngineOnVideoStopped(ZeltEngineKit* engine) {}
  virtual void onCameraFocusAreaChanged(ZeltEngineKit* engine, double x, double y, double width, double height) {}

  // Audio.
  virtual void reportLocalAudioVolumeIndicationOfSpeakers(ZeltEngineKit* engine,
                                                          const std::vector<ZeltAudioVolumeInfo>& speakers,
                                                          int totalVolume) {}
  // Arrives every interval set by enableAudioVolumeIndicationWithInterval while in a room and
  // stops when that interval is 0; each entry's level runs from 0 to 255.
  virtual void reportRemoteAudioVolumeIndicationOfSpeakers(ZeltEngineKit* engine,
                                                           const std::vector<ZeltAudioVolumeInfo>& speakers,
                                                           int totalVolume) {}
  virtual void onAudioQualityWithUid(ZeltEngineKit* engine, uint64_t uid, int quality, int delay, int lost) {}
  virtual void onFirstLocalAudioFrame(ZeltEngineKit* engine, int64_t elapsed) {}
  virtual void onFirstRemoteAudioFrame(ZeltEngineKit* engine, uint64_t uid, int64_t elapsed) {}
  virtual void onActiveSpeaker(ZeltEngineKit* engine, uint64_t speakerUid) {}

  // Other users' media switches.
  virtual void onUserMuteAudio(ZeltEngineKit* engine, uint64_t uid, bool muted) {}
  virtual void onUserMuteVideo(ZeltEngineKit* engine, uint64_t uid, bool muted) {}
  virtual void onUserEnableVideo(ZeltEngineKit* engine, uint64_t uid, bool enabled) {}
  virtual void onUserEnableLocalVideo(ZeltEngineKit* engine, uint64_t uid, bool enabled) {}

  // Devices: a device's id, its kind (ZeltDeviceKind) and state.
  virtual void onAudioDeviceStateChanged(ZeltEngineKit* engine, const std::string& deviceId, int deviceType,
                                         int deviceState) {}
  virtual void onVideoDeviceStateChanged(ZeltEngineKit* engine, const std::string& deviceId, int deviceType,
                                         int deviceState) {}

  // Network quality and the network test.
  virtual void onNetworkQuality(ZeltEngineKit* engine, uint64_t uid, int txQuality, int rxQuality) {}
  virtual void onLastmileQuality(ZeltEngineKit* engine, int quality) {}
  // Arrives once for each server node the test measures, in the order reported; pass index to
  // updateNetworkNodeWithIndex to work through that node.
  virtual void didNetworkTestGetServerName(ZeltEngineKit* engine, const std::string& serverName, uint32_t index,
                                           float rtt, bool isCurrentWorkNode) {}
  virtual void didNetworkTestFailWithError(ZeltEngineKit* engine, int error) {}
  virtual void rtcEngineDidNetworkTestFinished(ZeltEngineKit* engine) {}

  // Statistics.
  virtual void onLocalVideoStats(ZeltEngineKit* engine, const ZeltLocalVideoStats& stats) {}
  virtual void onRemoteVideoStats(ZeltEngineKit* engine, const ZeltRemoteVideoStats& stats) {}
  // Stats arrive by const reference, so an override must copy whatever it keeps after returning.
  virtual void onRtcStats(ZeltEngineKit* engine, const ZeltStats& stats) {}

  // Data streams, recording, live publishing.
  virtual void receiveStreamMessageFromUid(ZeltEngineKit* engine, uint64_t uid, int streamId,
                                           const std::string& data) {}
  virtual void onStreamMessageError(ZeltEngineKit* engine, uint64_t uid, int streamId, int code, int missed,
                                    int cached) {}
  virtual void onRefreshRecordingServiceStatus(ZeltEngineKit* engine, int status) {}
  virtual void rtcEngineOnTranscodingUpdated(ZeltEngineKit* engine) {}
  virtual void onPublishingRequestAnswered(ZeltEngineKit* engine, uint64_t uid, int response, int error) {}
  virtual void onPublishingRequestReceived(ZeltEngineKit* engine, uint64_t uid) {}
  virtual void onUnpublishingRequestReceived(ZeltEngineKit* engine, uint64_t uid) {}
  virtual void onStreamInjectedStatus(ZeltEngineKit* engine, const std::string& url, uint64_t uid, int status) {}
};

#endif
