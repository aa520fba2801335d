/*
 * Implements the public engine kit as a thin front over one simulated engine. Each forwarding
 * method first writes a single journal line naming the call and its arguments, then calls the
 * engine method with the same purpose and returns its result unchanged. The kit itself keeps only
 * the delegate, behind its own mutex, so the engine can look it up when it delivers a message.
 * sharedEngineWithAppId goes through SimulatedEngine::SharedKit, so repeated calls return the same
 * kit and only replace its delegate.
 */
#include "AgoraRtcKit/AgoraRtcEngineKit.h"

#include <initializer_list>

#include "SimulatedEngine.h"

namespace {

// One journal line: "name(a, b)".
std::string Line(const char* name, std::initializer_list<std::string> arguments) {
  // Builds the line "setDeviceVolume(1, 80)" from name "setDeviceVolume" and arguments {"1",
  // "80"}. The separator is empty before the first argument, so an empty list gives
  // "enableVideo()".
  std::string line = std::string(name) + "(";
  const char* separator = "";
  for (const std::string& argument : arguments) {
    line += separator + argument;
    separator = ", ";
  }
  return line + ")";
}

std::string Flag(bool value) { return value ? "YES" : "NO"; }

template <typename Number>
std::string Decimal(Number value) {
  // Enums and ints are widened through int64_t, so every enum is journaled as its number rather
  // than a name.
  return std::to_string(static_cast<int64_t>(value));
}

std::string Unsigned(uint64_t value) { return std::to_string(value); }

// Objects are journaled only as present (the given word) or "nil", so no pointer or content
// reaches the journal.
std::string Object(bool present, const char* what) { return present ? what : "nil"; }

}  // namespace

AgoraRtcEngineKit::AgoraRtcEngineKit(std::shared_ptr<agora_standin::SimulatedEngine> engine)
    : engine_(std::move(engine)) {}

AgoraRtcEngineKit::~AgoraRtcEngineKit() = default;

std::shared_ptr<AgoraRtcEngineKit> AgoraRtcEngineKit::sharedEngineWithAppId(
    const std::string& appId, const std::shared_ptr<AgoraRtcEngineDelegate>& delegate) {
  // SharedKit builds the kit only on the first call; later calls get that same kit and their appId
  // is not used for it.
  std::shared_ptr<AgoraRtcEngineKit> kit = agora_standin::SimulatedEngine::SharedKit(appId);
  // Each call replaces the delegate, even with null.
  kit->setDelegate(delegate);
  // The appId is journaled as the literal word "appId", not its value.
  kit->engine_->Record(Line("sharedEngineWithAppId", {"appId", Object(delegate != nullptr, "delegate")}));
  return kit;
}

// Returns a weak reference copied under the lock; callers must lock it, and the delegate may
// already be gone.
std::weak_ptr<AgoraRtcEngineDelegate> AgoraRtcEngineKit::delegate() const {
  std::lock_guard<std::mutex> lock(delegate_mutex_);
  return delegate_;
}

// Held weakly, so the kit never keeps its delegate alive.
void AgoraRtcEngineKit::setDelegate(const std::weak_ptr<AgoraRtcEngineDelegate>& delegate) {
  std::lock_guard<std::mutex> lock(delegate_mutex_);
  delegate_ = delegate;
}

int AgoraRtcEngineKit::setChannelProfile(AgoraChannelProfile profile) {
  engine_->Record(Line("setChannelProfile", {Decimal(profile)}));
  return engine_->setChannelProfile(profile);
}

int AgoraRtcEngineKit::enableDualStreamMode(bool enabled) {
  engine_->Record(Line("enableDualStreamMode", {Flag(enabled)}));
  return engine_->enableDualStreamMode(enabled);
}

int AgoraRtcEngineKit::setParameters(const std::string& options) {
  engine_->Record(Line("setParameters", {options}));
  return engine_->setParameters(options);
}

int AgoraRtcEngineKit::getDeviceVolume(AgoraMediaDeviceType type) {
  engine_->Record(Line("getDeviceVolume", {Decimal(type)}));
  return engine_->getDeviceVolume(type);
}

int AgoraRtcEngineKit::setDeviceVolume(AgoraMediaDeviceType type, int volume) {
  engine_->Record(Line("setDeviceVolume", {Decimal(type), Decimal(volume)}));
  return engine_->setDeviceVolume(type, volume);
}

int AgoraRtcEngineKit::enableAudioVolumeIndication(int64_t interval, int64_t smooth) {
  engine_->Record(Line("enableAudioVolumeIndication", {Decimal(interval), Decimal(smooth)}));
  return engine_->enableAudioVolumeIndication(interval, smooth);
}

int AgoraRtcEngineKit::enableVideo() {
  engine_->Record(Line("enableVideo", {}));
  return engine_->enableVideo();
}

int AgoraRtcEngineKit::disableVideo() {
  engine_->Record(Line("disableVideo", {}));
  return engine_->disableVideo();
}

int AgoraRtcEngineKit::enableAudio() {
  engine_->Record(Line("enableAudio", {}));
  return engine_->enableAudio();
}

int AgoraRtcEngineKit::setClientRole(AgoraClientRole role) {
  engine_->Record(Line("setClientRole", {Decimal(role)}));
  return engine_->setClientRole(role);
}

int AgoraRtcEngineKit::setVideoProfile(AgoraVideoProfile profile, bool swapWidthAndHeight) {
  engine_->Record(Line("setVideoProfile", {Decimal(profile), Flag(swapWidthAndHeight)}));
  return engine_->setVideoProfile(profile, swapWidthAndHeight);
}

int AgoraRtcEngineKit::setLocalVideoRenderer(std::shared_ptr<AgoraVideoSinkProtocol> videoRenderer) {
  engine_->Record(Line("setLocalVideoRenderer", {Object(videoRenderer != nullptr, "renderer")}));
  // A null renderer passes through and clears the local renderer.
  return engine_->setLocalVideoRenderer(std::move(videoRenderer));
}

int AgoraRtcEngineKit::setRemoteVideoRenderer(std::shared_ptr<AgoraVideoSinkProtocol> videoRenderer, uint64_t uid) {
  // The uid is checked by the engine: 0 or a value above 32 bits is an invalid argument.
  engine_->Record(Line("setRemoteVideoRenderer", {Object(videoRenderer != nullptr, "renderer"), Unsigned(uid)}));
  return engine_->setRemoteVideoRenderer(std::move(videoRenderer), uid);
}

int AgoraRtcEngineKit::setupLocalVideo(const AgoraRtcVideoCanvas* local) {
  engine_->Record(Line("setupLocalVideo", {Object(local != nullptr, "canvas")}));
  return engine_->setupLocalVideo(local);
}

int AgoraRtcEngineKit::startPreview() {
  engine_->Record(Line("startPreview", {}));
  return engine_->startPreview();
}

int AgoraRtcEngineKit::stopPreview() {
  engine_->Record(Line("stopPreview", {}));
  return engine_->stopPreview();
}

int AgoraRtcEngineKit::joinChannelByToken(const std::optional<std::string>& token, const std::string& channelId,
                                          const std::optional<std::string>& info, uint64_t uid,
                                          JoinSuccessBlock joinSuccessBlock) {
  // The token is a credential: the journal shows only whether there was one.
  engine_->Record(Line("joinChannelByToken", {Object(token.has_value(), "token"), channelId,
                                              info ? *info : std::string("nil"), Unsigned(uid),
                                              Object(joinSuccessBlock != nullptr, "block")}));
  // The info string is only journaled; the engine's join takes just the channel, uid and block.
  return engine_->joinChannel(channelId, uid, std::move(joinSuccessBlock));
}

int AgoraRtcEngineKit::leaveChannel(LeaveChannelBlock leaveChannelBlock) {
  engine_->Record(Line("leaveChannel", {Object(leaveChannelBlock != nullptr, "block")}));
  // Leaving while not joined still returns 0, and the block still runs.
  return engine_->leaveChannel(std::move(leaveChannelBlock));
}

int AgoraRtcEngineKit::muteLocalAudioStream(bool mute) {
  engine_->Record(Line("muteLocalAudioStream", {Flag(mute)}));
  return engine_->muteLocalAudioStream(mute);
}

std::vector<AgoraRtcDeviceInfo> AgoraRtcEngineKit::enumerateDevices(AgoraMediaDeviceType type) {
  engine_->Record(Line("enumerateDevices", {Decimal(type)}));
  return engine_->enumerateDevices(type);
}

int AgoraRtcEngineKit::setDevice(AgoraMediaDeviceType type, const std::string& deviceId) {
  engine_->Record(Line("setDevice", {Decimal(type), deviceId}));
  return engine_->setDevice(type, deviceId);
}
