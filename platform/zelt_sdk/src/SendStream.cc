/*
 * Implements the send stream's calls as small steps run under the engine-wide lock by Locked.
 * Locked first pins the engine through its weak reference and answers kZeltErrorNotInitialized
 * when the engine is gone or has ended. Setters only write the state fields the engine reads,
 * while preview, publish, mute and device calls also call the engine's Locked methods. Some calls
 * first check the registry's fault table, so a fault set there makes them return that result. A
 * pushed frame is counted, copied to I420 outside the lock, then stored only while capture is off.
 */
#include "SendStream.h"

#include "Engine.h"
#include "EngineRegistry.h"
#include "SdkLog.h"
#include "ZeltMac/ZeltTypes.h"

namespace zelt {

namespace {

// The fault result the registry holds for call, or none; the callers below return a held result
// instead of going on.
std::optional<int> Failing(control::Call call) { return EngineRegistry::Shared().Faults().Result(call); }

}  // namespace

SendStream::SendStream(std::weak_ptr<Engine> engine, bool desktop, int captureType, const ZeltStreamConfig& config)
    : engine_(std::move(engine)) {
  state.desktop = desktop;
  state.captureType = captureType;
  state.config = config;
  state.audioBitrate = config.audioBitrate();
  state.videoBitrate = config.videoBitrate();
}

template <typename Step>
int SendStream::Locked(Step&& step) {
  // Taken before the lock, so that if this is the engine's last reference
  // it goes after the lock is released.
  std::shared_ptr<Engine> engine = engine_.lock();
  std::lock_guard<std::mutex> lock(Engine::Mutex());
  // An expired weak pointer and an ended engine both skip the step, so setters on a stream that
  // outlived its engine change nothing.
  if (!engine || engine->EndedLocked()) return kZeltErrorNotInitialized;
  return step(*engine);
}

// The getters take the lock directly rather than through Locked, so they still answer after the
// engine has ended.
uint64_t SendStream::getUserId() const {
  std::lock_guard<std::mutex> lock(Engine::Mutex());
  return uid;
}

std::string SendStream::getStreamName() const {
  std::lock_guard<std::mutex> lock(Engine::Mutex());
  return state.streamName;
}

std::string SendStream::getUserData() const {
  std::lock_guard<std::mutex> lock(Engine::Mutex());
  return state.userData;
}

void SendStream::setUserData(const std::string& userData) {
  Locked([&](Engine&) { state.userData = userData; return 0; });
}

void SendStream::setAudioBitrate(int bitrate) {
  Locked([&](Engine&) { state.audioBitrate = bitrate; return 0; });
}

void SendStream::setVideoBitrate(int bitrate) {
  Locked([&](Engine&) { state.videoBitrate = bitrate; return 0; });
}

// The swap flag is ignored; only the profile is stored.
void SendStream::setCaptureVideoProfile(int profile, bool) {
  Locked([&](Engine&) { state.captureProfile = profile; return 0; });
}

void SendStream::setPublishVideoProfile(int profile, bool) {
  Locked([&](Engine&) { state.pushProfile = profile; return 0; });
}

void SendStream::setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol> next) {
  std::shared_ptr<ZeltVideoSinkProtocol> previous;
  Locked([&](Engine&) {
    previous = std::move(renderer);
    renderer = std::move(next);
    // hasRenderer mirrors whether a renderer is set, so the state the engine reads shows it.
    state.hasRenderer = renderer != nullptr;
    return 0;
  });
  // `previous` goes here, outside the lock.
}

int SendStream::startPreview() {
  return Locked([&](Engine& engine) {
    const std::optional<int> fault = Failing(control::Call::kStartPreview);
    // A held fault fails only a camera stream; a desktop stream previews even then. Starting
    // preview also turns capturing on.
    if (fault && !state.desktop) return *fault;
    state.previewing = true;
    state.capturing = true;
    engine.PreviewChangedLocked(true);
    return 0;
  });
}

void SendStream::stopPreview() {
  Locked([&](Engine& engine) {
    // The engine hears of a preview stop only when one was running, so repeated stops report once.
    if (state.previewing) engine.PreviewChangedLocked(false);
    state.previewing = false;
    return 0;
  });
}

void SendStream::startCapture() {
  Locked([&](Engine&) {
    state.capturing = true;
    // Restarting capture drops the last pushed frame, so the preview stops showing it.
    pushed.reset();
    return 0;
  });
}

void SendStream::stopCapture() {
  Locked([&](Engine&) { state.capturing = false; return 0; });
}

void SendStream::setImagePreview(bool imagePreview) {
  Locked([&](Engine&) { state.imagePreview = imagePreview; return 0; });
}

int SendStream::publishStreamWithAudioMute(bool audioMute) {
  // shared_from_this needs this stream to be owned by a shared_ptr.
  return Locked([&](Engine& engine) { return engine.PublishLocked(shared_from_this(), audioMute); });
}

void SendStream::unpublishStream() {
  Locked([&](Engine& engine) { engine.UnpublishLocked(*this); return 0; });
}

void SendStream::setIsAudioMute(bool audioMute) {
  Locked([&](Engine& engine) {
    // An unchanged value neither writes the state nor notifies the engine.
    if (state.audioMute == audioMute) return 0;
    state.audioMute = audioMute;
    engine.SendAudioMuteChangedLocked(shared_from_this());
    return 0;
  });
}

void SendStream::pushVideoWithVideoFrame(const std::shared_ptr<ZeltVideoFrame>& frame) {
  if (!frame) return;
  // Counted as the call comes, before the copy, which takes a while.
  if (Locked([&](Engine&) { ++state.pushesMade; return 0; }) != 0) return;
  // Copied outside the lock: the caller's buffer is only lent for this call.
  std::shared_ptr<PushedFrameBuffer> picture = PushedFrameBuffer::FromPixelBuffer(frame->textureBuf());
  // While capture is on, a push still counts in pushesMade but not in pushedFrames; for example,
  // three pushes during capture leave pushesMade at 3 and pushedFrames unchanged.
  Locked([&](Engine&) {
    // Pushed frames are sent only while the camera's are not.
    if (state.capturing) return 0;
    ++state.pushedFrames;
    state.lastPushedTimeStampNs = frame->timeStampNs();
    // A null picture (no buffer or an empty one) still counts and moves the timestamp but keeps
    // the previous frame; swap leaves the replaced frame in picture.
    if (picture) pushed.swap(picture);
    return 0;
  });
  // A frame replaced here goes outside the lock.
}

void SendStream::selectSource(int64_t windowNumber) {
  Locked([&](Engine&) { state.source = windowNumber; return 0; });
}

std::vector<std::shared_ptr<ZeltDeviceInfo>> SendStream::enumerateDevices(int kind) {
  std::vector<std::shared_ptr<ZeltDeviceInfo>> devices;
  // Stays empty when the engine has ended, since Locked then skips the step.
  Locked([&](Engine& engine) { devices = engine.DevicesLocked(kind); return 0; });
  return devices;
}

std::shared_ptr<ZeltDeviceInfo> SendStream::getSystemDefaultDeviceInfo(int kind) {
  std::shared_ptr<ZeltDeviceInfo> device;
  Locked([&](Engine& engine) { device = engine.DefaultDeviceLocked(kind); return 0; });
  return device;
}

int SendStream::setDevice(int kind, const std::string& deviceId) {
  return Locked([&](Engine& engine) {
    // The fault check runs under the lock and before the engine sees the device change.
    if (std::optional<int> fault = Failing(control::Call::kSetDevice)) return *fault;
    return engine.SetDeviceLocked(kind, deviceId);
  });
}

int SendStream::setDeviceVolume(int kind, int volume) {
  return Locked([&](Engine& engine) { return engine.SetDeviceVolumeLocked(kind, volume); });
}

int SendStream::getDeviceVolume(int kind) {
  // Answers 0 when the engine has ended.
  int volume = 0;
  Locked([&](Engine& engine) { volume = engine.DeviceVolumeLocked(kind); return 0; });
  return volume;
}

}  // namespace zelt
