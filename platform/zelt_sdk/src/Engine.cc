// The engine's set-up, settings, devices, end and read-back.

#include "Engine.h"

#include <algorithm>

#include "RecvStream.h"
#include "SdkLog.h"
#include "SendStream.h"
#include "ZeltMac/ZeltTypes.h"
#include "media_control.h"

namespace zelt {

namespace {

// The period passed to frames_ in the constructor, at which the frame thread calls FrameTick.
constexpr std::chrono::milliseconds kFramePeriod(66);  // 15 frames a second
// The starting volume of both the microphone and the speaker, inside 0..kZeltMaxDeviceVolume. The
// camera gets no entry, so DeviceVolumeLocked reads 0 for it.
constexpr int kDefaultDeviceVolume = 204;

// Any other number gives nullopt, which the device calls turn into an empty list, a null default
// or kZeltErrorInvalidArgument.
std::optional<media::control::DeviceKind> MachineKind(int kind) {
  switch (kind) {
    case kZeltDeviceCamera: return media::control::DeviceKind::kCamera;
    case kZeltDeviceMicrophone: return media::control::DeviceKind::kMicrophone;
    case kZeltDeviceSpeaker: return media::control::DeviceKind::kSpeaker;
    default: return std::nullopt;
  }
}

// Only these two kinds have an entry in volumes_ and accept a volume.
bool HasVolume(int kind) { return kind == kZeltDeviceMicrophone || kind == kZeltDeviceSpeaker; }

// Built once on first use. These are the nodes a network test reports until SetNetworkNodes
// replaces them.
const std::vector<control::NetworkNode>& DefaultNetworkNodes() {
  static const std::vector<control::NetworkNode> nodes = {
      {"zelt-bj-1", 0, 32.5f, true},
      {"zelt-sh-2", 1, 18.0f, false},
      {"zelt-gz-3", 2, 45.25f, false},
  };
  return nodes;
}

}  // namespace

std::mutex& Engine::Mutex() {
  static std::mutex* mutex = new std::mutex();  // lives as long as the process
  return *mutex;
}

// The load-success callback is queued first, then StatsTick starts its self-reposting cycle, then
// the frame thread starts. callbacks_ and frames_ are declared last, so their tasks only ever see
// fields that are already built.
Engine::Engine(std::string appId, ZeltDelegate* delegate)
    : app_id_(std::move(appId)),
      delegate_(delegate),
      camera_picture_(PictureBuffer::Make(control::Picture{})),
      volumes_{{kZeltDeviceMicrophone, kDefaultDeviceVolume}, {kZeltDeviceSpeaker, kDefaultDeviceVolume}},
      network_nodes_(DefaultNetworkNodes()),
      frames_(kFramePeriod, [this] { FrameTick(); }) {
  SdkLog::Shared().Write("engine created, app id %s", app_id_.c_str());
  // Posted at 0 ms, so it runs on the callback thread with whatever delegate is set then, and is
  // skipped if there is none.
  Post(std::chrono::milliseconds(0), [this](ZeltDelegate& d) { d.rtcEngineOnMediaEngineLoadSuccess(this); });
  StatsTick();
  frames_.SetRunning(true);
}

Engine::~Engine() { End(); }

void Engine::SetDelegate(ZeltDelegate* delegate) {
  std::lock_guard<std::mutex> lock(Mutex());
  delegate_ = delegate;
}

void Engine::End() {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (ended_) return;
    // ended_ is set and room_generation_ bumped under the lock, so a pending CompleteJoin or
    // publisher report finds itself stale and returns without reporting.
    ended_ = true;
    room_ = control::RoomState::kIdle;
    ++room_generation_;
  }
  // Queued callbacks are dropped. If End is called from a callback itself, the queue detaches its
  // thread instead of joining it.
  callbacks_.Stop();
  frames_.SetRunning(false);
  // Renderers are moved here and released when this vector goes at the end of End, after the lock
  // is released, so no renderer is destroyed under Mutex().
  std::vector<std::shared_ptr<ZeltVideoSinkProtocol>> renderers;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    delegate_ = nullptr;
    for (auto& stream : send_streams_) renderers.push_back(std::move(stream->renderer));
    for (auto& stream : recv_streams_) renderers.push_back(std::move(stream->renderer));
    send_streams_.clear();
    recv_streams_.clear();
  }
  SdkLog::Shared().Write("engine ended");
}

// The delegate is read under the lock when the task runs, not when it is posted. A SetDelegate in
// between changes who hears the callback, and after End the null delegate skips it. The callback
// itself runs outside the lock.
void Engine::Post(std::chrono::milliseconds delay, Callback callback, bool periodic) {
  callbacks_.Post(
      delay,
      [this, callback = std::move(callback)] {
        ZeltDelegate* delegate;
        {
          std::lock_guard<std::mutex> lock(Mutex());
          delegate = delegate_;
        }
        if (delegate) callback(*delegate);
      },
      periodic);
}

void Engine::Flush() { callbacks_.Flush(); }
void Engine::FlushDue() { callbacks_.FlushDue(); }

// ---------------------------------------------------------------------------
// Settings

void Engine::setLogFile(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    // After End the path is neither stored nor passed to the log.
    if (ended_) return;
    log_file_ = path;
  }
  SdkLog::Shared().SetFile(path);
  SdkLog::Shared().Write("log file set");
}

void Engine::setEnableRtcStats(bool enable) {
  std::lock_guard<std::mutex> lock(Mutex());
  rtc_stats_ = enable;
}

// An interval of 0 stops the reports: ScheduleVolumeTicksLocked bumps the generation, which ends
// the running chain, and schedules nothing new.
int Engine::enableAudioVolumeIndicationWithInterval(int intervalMs, int smooth) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kZeltErrorNotInitialized;
  if (intervalMs < 0 || smooth < 0) return kZeltErrorInvalidArgument;
  volume_interval_ms_ = intervalMs;
  volume_smooth_ = smooth;
  ScheduleVolumeTicksLocked();
  return kZeltOk;
}

void Engine::setInToServerTestMode(bool testMode) {
  std::lock_guard<std::mutex> lock(Mutex());
  server_test_mode_ = testMode;
}

void Engine::setTransportType(int type) {
  std::lock_guard<std::mutex> lock(Mutex());
  // Any other value is ignored, so transport_type_ stays 0 until a valid type is set.
  if (type == kZeltTransportUdp || type == kZeltTransportTcp) transport_type_ = type;
}

// ---------------------------------------------------------------------------
// Devices

std::vector<std::shared_ptr<ZeltDeviceInfo>> Engine::DevicesLocked(int kind) const {
  // Each call builds new ZeltDeviceInfo objects from the machine's list as it is at that moment.
  std::vector<std::shared_ptr<ZeltDeviceInfo>> devices;
  const std::optional<media::control::DeviceKind> machine_kind = MachineKind(kind);
  if (!machine_kind) return devices;
  for (const media::control::Device& device : media::control::Devices(*machine_kind)) {
    devices.push_back(std::make_shared<ZeltDeviceInfo>(device.id, device.name));
  }
  return devices;
}

std::shared_ptr<ZeltDeviceInfo> Engine::DefaultDeviceLocked(int kind) const {
  const std::vector<std::shared_ptr<ZeltDeviceInfo>> devices = DevicesLocked(kind);
  if (devices.empty()) return nullptr;
  // For the speaker, the machine's default output number is compared as decimal text; for example,
  // 73 matches the id "73". Other kinds, or no match, fall back to the first listed device.
  if (kind == kZeltDeviceSpeaker) {
    const std::string output = std::to_string(media::control::DefaultOutputDevice());
    for (const auto& device : devices) {
      if (device->deviceId() == output) return device;
    }
  }
  return devices.front();
}

int Engine::SetDeviceLocked(int kind, const std::string& deviceId) {
  if (!MachineKind(kind)) return kZeltErrorInvalidArgument;
  // Only an id the machine lists right now is accepted. A successful call overwrites the earlier
  // choice for that kind.
  for (const auto& device : DevicesLocked(kind)) {
    if (device->deviceId() == deviceId) {
      devices_[kind] = deviceId;
      return kZeltOk;
    }
  }
  return kZeltErrorNoDevice;
}

int Engine::SetDeviceVolumeLocked(int kind, int volume) {
  // Both ends are inclusive: 0 and 255 are accepted, while -1 and 256 are rejected.
  if (!HasVolume(kind) || volume < 0 || volume > kZeltMaxDeviceVolume) return kZeltErrorInvalidArgument;
  volumes_[kind] = volume;
  return kZeltOk;
}

int Engine::DeviceVolumeLocked(int kind) const {
  auto found = volumes_.find(kind);
  return found == volumes_.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------
// Read-back

control::EngineState Engine::State() {
  // Whoever else held an ended stream may let go meanwhile: it goes outside the lock.
  std::vector<std::shared_ptr<RecvStream>> held;
  std::lock_guard<std::mutex> lock(Mutex());
  control::EngineState state;
  state.running = !ended_;
  state.appId = app_id_;
  state.logFile = log_file_;
  state.rtcStats = rtc_stats_;
  state.volumeIntervalMs = volume_interval_ms_;
  state.volumeSmooth = volume_smooth_;
  state.serverTestMode = server_test_mode_;
  state.transportType = transport_type_;
  state.networkNode = network_node_;
  state.networkNodeUpdates = network_node_updates_;
  state.networkTestsStarted = network_tests_started_;
  state.networkTestRunning = network_test_running_;
  state.room = room_;
  state.certificate = certificate_;
  state.roomId = room_id_;
  state.uid = uid_;
  for (const auto& stream : send_streams_) state.sendStreams.push_back(stream->state);
  for (const auto& stream : recv_streams_) {
    state.recvStreams.push_back(
        {stream->getUserId(), stream->getStreamName(), stream->subscribed, stream->renderer != nullptr});
  }
  // Expired entries are skipped, so the state lists only ended streams that someone still holds.
  for (const auto& weak : recv_streams_ended_) {
    if (std::shared_ptr<RecvStream> stream = weak.lock()) {
      held.push_back(stream);
      state.endedRecvStreamsHeld.push_back(
          {stream->getUserId(), stream->getStreamName(), stream->subscribed, stream->renderer != nullptr});
    }
  }
  state.devices = devices_;
  state.volumes = volumes_;
  return state;
}

std::shared_ptr<ZeltVideoSinkProtocol> Engine::CameraRenderer() {
  std::lock_guard<std::mutex> lock(Mutex());
  // The first camera stream in adding order wins. The result is null when there is none or its
  // renderer was detached.
  for (const auto& stream : send_streams_) {
    if (!stream->state.desktop) return stream->renderer;
  }
  return nullptr;
}

}  // namespace zelt
