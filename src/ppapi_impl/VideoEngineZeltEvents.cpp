// The Zelt adapter's answers to the SDK's callbacks: the connection, the
// publisher list and its diff into page events, stream states, audio mute
// states, volumes, warnings and errors, and remote screen sizes.

#include <cinttypes>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "PPApiRTCDeviceManager.h"
#include "PPApiRTCInstanceInterface.h"
#include "VideoEngineZelt.h"
#include "ZeltMac/ZeltTypes.h"
#include "ZeltVideoSinker.h"

namespace {

constexpr const char* kFaultDescription = "please look up the agora's document.";

// The page event of a stream state; nullptr for states it has none for.
const char* StreamStateNotify(int state) {
  switch (state) {
    case kZeltStreamStateConnecting:
    case kZeltStreamStateReconnecting:
      return "streamStateConnecting";
    case kZeltStreamStateConnected:
      return "streamStateConnected";
    case kZeltStreamStateFailed:
    case kZeltStreamStateStopped:
      return "streamStateError";
    default:
      return nullptr;
  }
}

int64_t UserIdOf(const ns::Value& publisher) { return publisher.get("userId").value_or(ns::Value()).integerValue(); }

std::string TextOf(const ns::Value& entry, const char* key) { return entry.stringForKey(key).value_or(""); }

struct StreamOf {
  int64_t userId;
  std::string name;  // the entry's "streamName"
  ns::Value entry;
};

// Every stream entry of the list with its publisher's id, in order.
// Entries of the wrong kind hold no streams.
std::vector<StreamOf> StreamsOf(const ns::Value& publishers) {
  std::vector<StreamOf> all;
  if (!publishers.isArray()) return all;
  for (size_t p = 0; p < publishers.count(); ++p) {
    const ns::Value publisher = publishers.at(p);
    if (!publisher.isDictionary()) continue;
    const ns::Value streams = publisher.get("streamInfos").value_or(ns::Value());
    if (!streams.isArray()) continue;
    for (size_t s = 0; s < streams.count(); ++s) {
      ns::Value stream = streams.at(s);
      if (!stream.isDictionary()) continue;
      std::string name = TextOf(stream, "streamName");
      all.push_back({UserIdOf(publisher), std::move(name), std::move(stream)});
    }
  }
  return all;
}

// The first stream of that user and name, or nullptr.
const StreamOf* FindStream(const std::vector<StreamOf>& streams, int64_t uid, const std::string& streamName) {
  for (const StreamOf& stream : streams) {
    if (stream.userId == uid && stream.name == streamName) return &stream;
  }
  return nullptr;
}

// Whether the list, walked once by the caller, holds that stream.
bool findPublishStreamWithArray(const std::vector<StreamOf>& publishers, int64_t uid, const std::string& streamName) {
  return FindStream(publishers, uid, streamName) != nullptr;
}

// Truncated toward zero; sizes beyond an int32_t (or none) saturate.
int32_t TruncatedSize(double size) {
  if (std::isnan(size)) return 0;
  if (size >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (size <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(size);
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

ns::Value VideoEngineZelt::NotifyEvent(const char* notify) {
  ns::Value event = ns::Value::Dictionary();
  event.set("notify", ns::Value::String(notify));
  return event;
}

ns::Value VideoEngineZelt::StreamEvent(const char* notify, uint64_t uid, const std::string& mark) {
  ns::Value event = NotifyEvent(notify);
  event.set("uId", ns::Value::Number(uid));
  // The page knows a stream by its cut mark only.
  if (!mark.empty()) event.set("streamMark", ns::Value::String(std::string(QxCutStreamMark(mark))));
  return event;
}

bool VideoEngineZelt::IsLocalUserLocked(int64_t uid) const {
  // The SDK's ids are unsigned; the page's 32 bits are what identify.
  return static_cast<uint32_t>(uid) == static_cast<uint32_t>(_localUserId);
}

std::string VideoEngineZelt::findStreamNameWithUid(uint32_t uid, const std::string& streamMark) {
  // The page was told the cut mark of a longer one: both name the stream.
  const std::string_view mark = QxCutStreamMark(streamMark);
  pp::AutoLock lock(_lock);
  for (const StreamOf& stream : StreamsOf(_currentRemotePublishers)) {
    // The page's 32-bit id against the SDK's: ids of 2^31 and above too.
    if (static_cast<uint32_t>(stream.userId) == uid && QxCutStreamMark(TextOf(stream.entry, "streamSrc")) == mark) {
      return stream.name;
    }
  }
  return std::string();
}

std::optional<ns::Value> VideoEngineZelt::findStreamSrcWithUid(int64_t uid, const std::string& streamName) const {
  const std::vector<StreamOf> streams = StreamsOf(_currentRemotePublishers);
  const StreamOf* found = FindStream(streams, uid, streamName);
  if (!found) return std::nullopt;
  return found->entry;
}

void VideoEngineZelt::PostMessageLocked(const std::string& text) {
  if (_pRTCInstance) _pRTCInstance->NotifyMesaage(text);
}

void VideoEngineZelt::NotifyVolumesChangedLocked(const std::string& text) {
  if (_pRTCInstance) _pRTCInstance->NotifyVolumesChanged(text);
}

void VideoEngineZelt::PostEvent(const ns::Value& event) {
  const std::string text = event.JSONString();
  pp::AutoLock lock(_lock);
  PostMessageLocked(text);
}

void VideoEngineZelt::AddMute(ns::Value& event, bool mute) {
  event.set("mute", ns::Value::Bool(mute));
  if (mute && !PPApiRTCDeviceManager::isAudioAvailable()) {
    event.set("muteType", ns::Value::Number(PPApiRTCDeviceManager::isAudioDenied() ? 1 : 2));
  }
}

// ---------------------------------------------------------------------------
// Connection

bool VideoEngineZelt::IsJoinedLocked() const {
  return _connectionStatus == kStatusJoined || _connectionStatus == kStatusRejoined;
}

bool VideoEngineZelt::IsInRoomLocked() const { return _connectionStatus != kStatusNotJoined; }

uint8_t VideoEngineZelt::isNetworkAvailable() {
  pp::AutoLock lock(_lock);
  return IsJoinedLocked() ? 1 : 0;
}

void VideoEngineZelt::onJoinRoomSuccessWithRoomId(ZeltEngineKit* engine, const std::string& roomId, uint64_t uid,
                                                  int64_t elapsed) {
  ns::Log("rtcEngine onJoinRoomSuccessWithRoomId, uid: %" PRIu64 ", elapsed: %" PRId64, uid, elapsed);
  // Asked, and the event written, before _lock: main-thread commands wait
  // for it.
  const CaptureDevices devices = AskCaptureDevices();
  {
    // The page's words are read under the lock they are written under: a
    // command given meanwhile is either seen here or acts on the room.
    pp::AutoLock lock(_lock);
    // Reported after a leave, the join is of the room left.
    if (!_isJoinAsked) return;
    _connectionStatus = kStatusJoined;
    const bool broadcasting = _clientRole == kRoleBroadcaster;
    // Decided before the stream goes out, so it never sends what the rule
    // holds back.
    ShowCameraStreamLocked(devices, broadcasting ? Announce::kMissingCamera : Announce::kIfNewlyMissing);
    if (broadcasting) _publisher->publishStreamWithAudioMute(PublishMutedLocked(devices.audioAvailable));
    if (_networkServers.empty() && engine) {
      engine->stopNetworkTest();
      engine->startNetworkTest();
    }
    // In the same hold as the status, so a leave is never followed by the
    // news of the room it left.
    if (_pRTCInstance) _pRTCInstance->NotifyDidJoinChannel(roomId, static_cast<uint32_t>(uid));
  }
  ns::Log("Info: (Local) user %" PRIu64 " joined channel %s", uid, roomId.c_str());
}

void VideoEngineZelt::onRejoinRoomSuccessWithRoomId(ZeltEngineKit*, const std::string&, uint64_t uid,
                                                    int64_t elapsed) {
  ns::Log("rtcEngine onRejoinRoomSuccessWithRoomId, uid: %" PRIu64 ", elapsed: %" PRId64, uid, elapsed);
  const CaptureDevices devices = AskCaptureDevices();
  pp::AutoLock lock(_lock);
  // Whenever it came, a report that finds the room left changes nothing:
  // the leave decided under this lock, before or after it.
  if (!IsInRoomLocked()) return;
  _connectionStatus = kStatusRejoined;
  ShowCameraStreamLocked(devices, Announce::kIfNewlyMissing);
}

void VideoEngineZelt::rtcEngineOnConnectionLost(ZeltEngineKit*) {
  ns::Log("rtcEngineOnConnectionLost");
  const CaptureDevices devices = AskCaptureDevices();
  pp::AutoLock lock(_lock);
  // As a rejoin: after a leave it changes nothing.
  if (!IsInRoomLocked()) return;
  // The SDK keeps the stream published through the loss.
  _connectionStatus = kStatusLost;
  StopScreenStreamLocked();
  ShowCameraStreamLocked(devices, Announce::kIfNewlyMissing);
}

void VideoEngineZelt::onLeaveRoom(ZeltEngineKit*, const ZeltStats&) { ns::Log("rtcEngine onLeaveRoom"); }
void VideoEngineZelt::rtcEngineOnCameraReady(ZeltEngineKit*) { ns::Log("rtcEngineOnCameraReady"); }
void VideoEngineZelt::rtcEngineOnVideoStopped(ZeltEngineKit*) { ns::Log("rtcEngineOnVideoStopped"); }
void VideoEngineZelt::rtcEngineOnMediaEngineLoadSuccess(ZeltEngineKit*) {
  ns::Log("rtcEngineOnMediaEngineLoadSuccess");
}

// ---------------------------------------------------------------------------
// Warnings and errors

void VideoEngineZelt::PostFault(int64_t code, const char* condition) {
  pp::AutoLock lock(_lock);
  if (_pRTCInstance) _pRTCInstance->PostErrorMessage(static_cast<int32_t>(code), condition, kFaultDescription);
}

void VideoEngineZelt::onWarning(ZeltEngineKit*, int64_t warningCode, const std::string& msg) {
  PostFault(warningCode, "agoraOccurWarning");
  ns::Log("rtcEngine onWarning, warn: %" PRId64 ", msg: %s", warningCode, msg.c_str());
}

void VideoEngineZelt::onError(ZeltEngineKit*, int64_t errorCode, const std::string& msg) {
  PostFault(errorCode, "agoraOccurError");
  ns::Log("rtcEngine onError, err: %" PRId64 ", msg: %s", errorCode, msg.c_str());
}

// ---------------------------------------------------------------------------
// Volumes

ns::Value VideoEngineZelt::VolumesEvent(const std::vector<ZeltAudioVolumeInfo>& speakers) {
  ns::Value event = NotifyEvent("volumesChanged");
  ns::Value volumes = ns::Value::Array();
  for (const ZeltAudioVolumeInfo& speaker : speakers) {
    ns::Value entry = ns::Value::Dictionary();
    entry.set("uid", ns::Value::Number(speaker.stream() ? speaker.stream()->getUserId() : uint64_t{0}));
    entry.set("volume", ns::Value::Number(speaker.volume()));
    volumes.append(std::move(entry));
  }
  event.set("volumes", std::move(volumes));
  return event;
}

void VideoEngineZelt::reportLocalAudioVolumeIndicationOfSpeakers(ZeltEngineKit*,
                                                                 const std::vector<ZeltAudioVolumeInfo>& speakers,
                                                                 int) {
  const std::string text = VolumesEvent(speakers).JSONString();
  pp::AutoLock lock(_lock);
  if (_isMuteLocalAudioStream) return;
  NotifyVolumesChangedLocked(text);
}

void VideoEngineZelt::reportRemoteAudioVolumeIndicationOfSpeakers(ZeltEngineKit*,
                                                                  const std::vector<ZeltAudioVolumeInfo>& speakers,
                                                                  int) {
  const std::string text = VolumesEvent(speakers).JSONString();
  pp::AutoLock lock(_lock);
  NotifyVolumesChangedLocked(text);
}

// ---------------------------------------------------------------------------
// Publishers

void VideoEngineZelt::onRemoteStreamPublished(int64_t uid, const std::string& streamSrc, bool mute) {
  if (IsLocalUserLocked(uid)) return;
  ns::Log("Info: (Remote) user %" PRIu64 " joined channel, streamSrc:%s", static_cast<uint64_t>(uid),
          streamSrc.c_str());
  if (_pRTCInstance) {
    _pRTCInstance->NotifyRemoteUserJoined(static_cast<uint32_t>(uid), QxCutStreamMark(streamSrc), mute);
  }
}

void VideoEngineZelt::onRemoteStreamUnpublished(int64_t uid, const std::string& streamSrc) {
  if (IsLocalUserLocked(uid)) return;
  ns::Log("Info: (Remote) user %" PRIu64 " leaved channel, streamSrc:%s", static_cast<uint64_t>(uid),
          streamSrc.c_str());
  if (_pRTCInstance) _pRTCInstance->NotifyRemoteUserLeaved(static_cast<uint32_t>(uid), QxCutStreamMark(streamSrc));
}

void VideoEngineZelt::onUpdateRemotePublishers(ZeltEngineKit*, const ns::Value& remotePublishers) {
  pp::AutoLock lock(_lock);
  const ns::Value old = _currentRemotePublishers;
  if (!remotePublishers.isArray()) {
    // No list: everyone listed before has gone.
    _currentRemotePublishers = ns::Value();
    ns::Log("remotePublishers is null");
    for (const StreamOf& stream : StreamsOf(old)) {
      onRemoteStreamUnpublished(stream.userId, TextOf(stream.entry, "streamSrc"));
    }
    return;
  }
  // The new list first, so that whatever the events lead to finds it.
  _currentRemotePublishers = remotePublishers;
  // Each list walked once, not once per stream of the other.
  const std::vector<StreamOf> oldStreams = StreamsOf(old);
  const std::vector<StreamOf> newStreams = StreamsOf(remotePublishers);
  for (const StreamOf& stream : oldStreams) {
    if (!findPublishStreamWithArray(newStreams, stream.userId, stream.name)) {
      onRemoteStreamUnpublished(stream.userId, TextOf(stream.entry, "streamSrc"));
    }
  }
  for (const StreamOf& stream : newStreams) {
    if (!findPublishStreamWithArray(oldStreams, stream.userId, stream.name)) {
      onRemoteStreamPublished(stream.userId, TextOf(stream.entry, "streamSrc"),
                              stream.entry.get("mute").value_or(ns::Value()).boolValue());
    }
  }
}

// ---------------------------------------------------------------------------
// Stream states and audio mute states

void VideoEngineZelt::didChangeSendStreamState(ZeltEngineKit*, int state,
                                               const std::shared_ptr<ZeltSendStream>& stream) {
  const char* notify = StreamStateNotify(state);
  if (!notify || !stream) return;
  ns::Value event = StreamEvent(notify, stream->getUserId(), stream->getUserData());
  if (state == kZeltStreamStateConnected) {
    std::optional<ns::Value> entry;
    {
      pp::AutoLock lock(_lock);
      entry = findStreamSrcWithUid(stream->getUserId(), stream->getStreamName());
      // Its mute state is not known yet: the event waits for the local
      // camera stream's next mute report.
      if (!entry) _isStreamConnected = true;
    }
    if (!entry) return;
    AddMute(event, entry->get("mute").value_or(ns::Value()).boolValue());
  }
  PostEvent(event);
}

void VideoEngineZelt::didChangeRecvStreamState(ZeltEngineKit*, int state,
                                               const std::shared_ptr<ZeltRecvStream>& stream) {
  const char* notify = StreamStateNotify(state);
  if (!notify || !stream) return;
  PostEvent(StreamEvent(notify, stream->getUserId(), stream->getUserData()));
}

void VideoEngineZelt::audioMuteStateWithUserId(ZeltEngineKit*, uint64_t uid, const std::string& streamName,
                                               bool mute) {
  ns::Value changed = NotifyEvent("onAudioMuteStateChanged");
  changed.set("uId", ns::Value::Number(uid));
  changed.set("mute", ns::Value::Bool(mute));
  ns::Value connected = StreamEvent("streamStateConnected", uid, kQxCameraStreamMark);
  AddMute(connected, mute);
  const std::string changedText = changed.JSONString();
  const std::string connectedText = connected.JSONString();

  pp::AutoLock lock(_lock);
  const std::optional<ns::Value> entry = findStreamSrcWithUid(static_cast<int64_t>(uid), streamName);
  if (!entry || TextOf(*entry, "streamSrc") != kQxCameraStreamMark) return;
  if (IsLocalUserLocked(static_cast<int64_t>(uid))) {
    _isMuteLocalAudioStream = mute;
    if (_isStreamConnected) {
      PostMessageLocked(connectedText);
      _isStreamConnected = false;
    }
  }
  PostMessageLocked(changedText);
}

// ---------------------------------------------------------------------------
// Remote screen size

void VideoEngineZelt::onFirstRemoteVideoDecodedOfRecvStream(ZeltEngineKit*,
                                                            const std::shared_ptr<ZeltRecvStream>& stream,
                                                            ZeltVideoSinkProtocol*, CGSize size, int64_t) {
  if (!stream || stream->getUserData() != kQxScreenStreamMark) return;
  ns::Value event = StreamEvent("remoteStreamSize", stream->getUserId(), kQxScreenStreamMark);
  event.set("streamWidth", ns::Value::Number(TruncatedSize(size.width)));
  event.set("streamHeight", ns::Value::Number(TruncatedSize(size.height)));
  PostEvent(event);
}
