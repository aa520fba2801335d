/*
 * Simulates the RTC engine for the whole process. A single process-wide kit reaches one engine,
 * which keeps its channel, preview, device and renderer state under mutex_. It answers API calls
 * by checking arguments, updating that state and returning 0 or a negated error code. After any
 * change that affects running work, UpdateActivity switches the camera and render frame threads
 * and the volume and channel report timers to match the state. Delegate callbacks are posted to
 * the main queue, most tagged with the session they belong to, and they are dropped on delivery if
 * a leave or Stop has ended that session since. The steering methods at the end add and remove
 * remote users, set pictures and volumes, raise events and read back state and the call journal.
 */
#include "SimulatedEngine.h"

#include <algorithm>
#include <future>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "AgoraRtcKit/AgoraRtcDefaultRenderer.h"
#include "media_control.h"

namespace agora_standin {

namespace {

using agora::control::Call;
using Clock = std::chrono::steady_clock;

// API errors come back as the negated error code: an invalid argument returns minus
// AgoraErrorCodeInvalidArgument's value.
constexpr int kInvalidArgument = -AgoraErrorCodeInvalidArgument;
constexpr int kJoinRejected = -AgoraErrorCodeJoinChannelRejected;
constexpr int kDefaultDeviceVolume = 100;
// setDeviceVolume accepts 0 through 255 inclusive; 256 or -1 is an invalid argument.
constexpr int kMaxDeviceVolume = 255;
constexpr int kMaxSpeakingVolume = 255;
// Smoothing outside 0 through 10 is rejected by enableAudioVolumeIndication.
constexpr int64_t kMaxSmooth = 10;
// A positive volume-indication interval below this is raised to it: 5 becomes 10, while 200 stays
// 200.
constexpr int64_t kMinVolumeIntervalMs = 10;
constexpr int64_t kChannelReportMs = 2000;
constexpr std::chrono::milliseconds kFramePeriod(66);  // 15 frames a second
// Uids must fit in 32 bits; 0 means "assign one" on join and "the local user" for speaking
// volumes.
constexpr uint64_t kMaxUid = std::numeric_limits<uint32_t>::max();
// Joins with uid 0 get 10001, then 10002, and so on; leaving does not reset the counter.
constexpr uint64_t kFirstAssignedUid = 10001;
constexpr size_t kMaxChannelIdBytes = 64;
// Together with ASCII letters and digits, these are the only characters a channel id may hold.
constexpr const char* kChannelIdPunctuation = " !#$%&()+-:;<=.>?@[]^_{}|~,";
// The journal keeps only the newest 4096 lines; the oldest is dropped first.
constexpr size_t kJournalLines = 4096;

// Nominal traffic of the simulated channel, for the statistics.
constexpr uint64_t kAudioKBitrate = 48;
constexpr uint64_t kVideoKBitrate = 500;
constexpr double kCpuAppUsage = 5.0;
constexpr double kCpuTotalUsage = 20.0;

// Holds the process's single kit: SharedKit creates it, and ForgetCurrent takes it away.
struct ProcessKit {
  std::mutex mutex;
  std::shared_ptr<AgoraRtcEngineKit> kit;  // guarded by mutex
};

ProcessKit& Process() {
  static ProcessKit* process = new ProcessKit();  // lives as long as the process
  return *process;
}

// One report queue for every engine of the process, never freed: a timer
// that fires on a queue may hold the last reference to it, and a queue must
// not be freed by one of its own blocks.
std::shared_ptr<dispatch::Queue> ReportQueue() {
  static std::shared_ptr<dispatch::Queue>* queue = new std::shared_ptr<dispatch::Queue>(
      dispatch::queue_create("agora.reports"));
  return *queue;
}

struct ProfileSize {
  int32_t width;
  int32_t height;
};

// Any profile not listed gives nullopt. setVideoProfile rejects such a profile, and
// CameraFrameLocked falls back to 640x360 for it.
std::optional<ProfileSize> SizeOfProfile(AgoraVideoProfile profile) {
  switch (profile) {
    case AgoraVideoProfileLandscape120P: return ProfileSize{160, 120};
    case AgoraVideoProfileLandscape180P: return ProfileSize{320, 180};
    case AgoraVideoProfileLandscape240P: return ProfileSize{320, 240};
    case AgoraVideoProfileLandscape360P: return ProfileSize{640, 360};
    case AgoraVideoProfileLandscape480P: return ProfileSize{640, 480};
    case AgoraVideoProfileLandscape720P: return ProfileSize{1280, 720};
  }
  return std::nullopt;
}

// Accepts 1 to 64 bytes, each of them an ASCII letter, an ASCII digit or one of the listed
// punctuation marks. "room-1" passes; "" fails, and so does any id with bytes outside ASCII, since
// those match no range and no punctuation.
bool ValidChannelId(const std::string& id) {
  if (id.empty() || id.size() > kMaxChannelIdBytes) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(kChannelIdPunctuation).find(c) != std::string_view::npos;
  });
}

// Only recording and playout devices have volumes; any other type gets an invalid-argument result.
bool IsAudioDevice(AgoraMediaDeviceType type) {
  return type == AgoraMediaDeviceTypeAudioRecording || type == AgoraMediaDeviceTypeAudioPlayout;
}

// Types with no media-control kind make enumerateDevices return an empty list and make setDevice
// fail.
std::optional<media::control::DeviceKind> KindOf(AgoraMediaDeviceType type) {
  switch (type) {
    case AgoraMediaDeviceTypeAudioRecording: return media::control::DeviceKind::kMicrophone;
    case AgoraMediaDeviceTypeAudioPlayout: return media::control::DeviceKind::kSpeaker;
    case AgoraMediaDeviceTypeVideoCapture: return media::control::DeviceKind::kCamera;
    default: return std::nullopt;
  }
}

int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// ---------------------------------------------------------------------------
// The process's engine

std::shared_ptr<AgoraRtcEngineKit> SimulatedEngine::SharedKit(const std::string& appId) {
  // Creation and lookup share one lock, so two first callers racing each other still get the same
  // kit.
  ProcessKit& process = Process();
  std::lock_guard<std::mutex> lock(process.mutex);
  if (!process.kit) {
    auto engine = std::make_shared<SimulatedEngine>(appId);
    process.kit = std::shared_ptr<AgoraRtcEngineKit>(new AgoraRtcEngineKit(engine));
    // Deliver and HasDelegate reach the kit through kit_ only as a weak reference, so the process
    // slot is what keeps the kit, and through it the engine, alive.
    engine->AttachKit(process.kit);
  }
  return process.kit;
}

std::shared_ptr<SimulatedEngine> SimulatedEngine::Current() {
  ProcessKit& process = Process();
  std::lock_guard<std::mutex> lock(process.mutex);
  // Null before the first SharedKit and after ForgetCurrent.
  return process.kit ? process.kit->engine_ : nullptr;
}

void SimulatedEngine::ForgetCurrent() {
  std::shared_ptr<AgoraRtcEngineKit> kit;
  {
    ProcessKit& process = Process();
    std::lock_guard<std::mutex> lock(process.mutex);
    // The kit is moved out under the process lock. It is stopped only after that lock is released,
    // because Stop takes the engine's own locks and calls into renderers.
    kit = std::move(process.kit);
  }
  // Ends any session and disposes every renderer, even if callers still hold the kit; the next
  // SharedKit builds a fresh engine.
  if (kit) kit->engine_->Stop();
}

// Each tick of the capture thread and the render thread calls back into this engine. Recording and
// playout volumes start at 100.
SimulatedEngine::SimulatedEngine(std::string appId)
    : app_id_(std::move(appId)),
      capture_thread_(kFramePeriod, [this] { DeliverCameraFrame(); }),
      render_thread_(kFramePeriod, [this] { DeliverRemoteFrames(); }),
      report_queue_(ReportQueue()),
      device_volumes_{{AgoraMediaDeviceTypeAudioRecording, kDefaultDeviceVolume},
                      {AgoraMediaDeviceTypeAudioPlayout, kDefaultDeviceVolume}},
      next_assigned_uid_(kFirstAssignedUid) {}

// The threads reach the fields, so they stop before the fields go.
SimulatedEngine::~SimulatedEngine() { Stop(); }

// Ends the session but keeps the settings. joined_ is cleared, session_ advances so messages
// posted for the old session are dropped, preview stops, and every renderer is taken out to be
// stopped and disposed outside the lock.
void SimulatedEngine::Stop() {
  Released released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    joined_ = false;
    // Advanced even when not joined, so anything posted under the previous number fails
    // SessionRunning.
    ++session_;
    previewing_ = false;
    if (local_renderer_) released.push_back(std::exchange(local_renderer_, nullptr));
    for (auto& [uid, renderer] : remote_renderers_) released.push_back(renderer);
    remote_renderers_.clear();
  }
  Stopped(released);
  // With nothing joined, previewing or rendering, this switches both threads and both timers off.
  UpdateActivity();
}

// ---------------------------------------------------------------------------
// Settings

void SimulatedEngine::Record(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(line));
  // At most kJournalLines are kept, so a long run loses its earliest calls.
  if (calls_.size() > kJournalLines) calls_.pop_front();
}

standin::FaultTable<Call>& SimulatedEngine::Faults() {
  static standin::FaultTable<Call>* faults = new standin::FaultTable<Call>();  // lives as long as the process
  return *faults;
}

int SimulatedEngine::setChannelProfile(AgoraChannelProfile profile) {
  // Only profiles from communication through game are accepted; this range check relies on the
  // enum's numeric order.
  if (profile < AgoraChannelProfileCommunication || profile > AgoraChannelProfileGame) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  channel_profile_ = profile;
  return 0;
}

int SimulatedEngine::enableDualStreamMode(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  dual_stream_ = enabled;
  return 0;
}

int SimulatedEngine::setParameters(const std::string& options) {
  // Parsing with exceptions off marks bad input as discarded, so "{" is rejected, and "[1]" is
  // rejected as not an object. Only JSON objects are stored, kept as the caller's original text.
  const nlohmann::json parsed = nlohmann::json::parse(options, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  parameters_ = options;
  return 0;
}

int SimulatedEngine::getDeviceVolume(AgoraMediaDeviceType type) {
  if (!IsAudioDevice(type)) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  return device_volumes_[type];
}

int SimulatedEngine::setDeviceVolume(AgoraMediaDeviceType type, int volume) {
  if (!IsAudioDevice(type) || volume < 0 || volume > kMaxDeviceVolume) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  device_volumes_[type] = volume;
  return 0;
}

int SimulatedEngine::enableAudioVolumeIndication(int64_t interval, int64_t smooth) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A preset fault result is returned before any check and leaves the interval unchanged.
    if (std::optional<int> fault = Faults().Result(Call::kEnableAudioVolumeIndication)) return *fault;
    if (smooth < 0 || smooth > kMaxSmooth) return kInvalidArgument;
    // An interval of 0 or below turns indication off; 50 is kept and 3 becomes 10. The timer
    // itself runs only while joined.
    volume_interval_ = interval > 0 ? std::max(interval, kMinVolumeIntervalMs) : 0;
  }
  // Called after the lock is released, since UpdateActivity takes mutex_ itself.
  UpdateActivity();
  return 0;
}

int SimulatedEngine::enableVideo() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A preset fault result leaves video in its previous state.
    if (std::optional<int> fault = Faults().Result(Call::kEnableVideo)) return *fault;
    video_enabled_ = true;
  }
  UpdateActivity();
  return 0;
}

int SimulatedEngine::disableVideo() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    video_enabled_ = false;
  }
  UpdateActivity();
  return 0;
}

int SimulatedEngine::enableAudio() {
  std::lock_guard<std::mutex> lock(mutex_);
  audio_enabled_ = true;
  return 0;
}

int SimulatedEngine::setClientRole(AgoraClientRole role) {
  // Any role other than broadcaster or audience is an invalid argument.
  if (role != AgoraClientRoleBroadcaster && role != AgoraClientRoleAudience) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  role_ = role;
  return 0;
}

int SimulatedEngine::setVideoProfile(AgoraVideoProfile profile, bool swapWidthAndHeight) {
  // A profile is accepted only if it has a known size, so the camera fallback size always
  // resolves.
  if (!SizeOfProfile(profile)) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  video_profile_ = profile;
  swap_width_and_height_ = swapWidthAndHeight;
  return 0;
}

int SimulatedEngine::muteLocalAudioStream(bool mute) {
  std::lock_guard<std::mutex> lock(mutex_);
  local_muted_ = mute;
  return 0;
}

// ---------------------------------------------------------------------------
// Renderers and the preview

bool SimulatedEngine::Accepts(const Renderer& renderer) {
  // A renderer is taken only if it wants raw I420 data and agrees to initialize. shouldInitialize
  // is therefore called during this check, before the renderer is installed.
  return renderer->bufferType() == AgoraVideoBufferType::kRawData &&
         renderer->pixelFormat() == AgoraVideoPixelFormat::kI420 && renderer->shouldInitialize();
}

void SimulatedEngine::Started(const Renderer& renderer) { renderer->shouldStart(); }

// Each released renderer is stopped, then disposed, in that order; callers run this without
// mutex_.
void SimulatedEngine::Stopped(const Released& renderers) {
  for (const Renderer& renderer : renderers) {
    renderer->shouldStop();
    renderer->shouldDispose();
  }
}

int SimulatedEngine::setLocalVideoRenderer(Renderer renderer) {
  // Null skips the check and clears the local renderer.
  if (renderer && !Accepts(renderer)) return kInvalidArgument;
  return SwapLocalRenderer(std::move(renderer));
}

int SimulatedEngine::setupLocalVideo(const AgoraRtcVideoCanvas* local) {
  // A canvas is wrapped in a default renderer without going through Accepts; a null canvas clears
  // the local renderer.
  return SwapLocalRenderer(local ? std::make_shared<AgoraRtcDefaultRenderer>(local->view, local->renderMode) : nullptr);
}

int SimulatedEngine::SwapLocalRenderer(Renderer renderer) {
  Renderer old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Installing the same renderer again does nothing, so it is not stopped and restarted.
    if (local_renderer_ == renderer) return 0;
    old = std::exchange(local_renderer_, renderer);
  }
  // The old renderer is stopped and disposed before the new one starts, both outside mutex_.
  if (old) Stopped({old});
  if (renderer) Started(renderer);
  UpdateActivity();
  return 0;
}

int SimulatedEngine::setRemoteVideoRenderer(Renderer renderer, uint64_t uid) {
  // A renderer may be set for a uid no remote user has yet; it gets frames only once a user with
  // that uid exists.
  if (uid == 0 || uid > kMaxUid) return kInvalidArgument;
  if (renderer && !Accepts(renderer)) return kInvalidArgument;
  Renderer old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = remote_renderers_.find(uid);
    if (found != remote_renderers_.end()) {
      if (found->second == renderer) return 0;
      old = std::move(found->second);
      remote_renderers_.erase(found);
    }
    // A null renderer only removes the uid's entry.
    if (renderer) remote_renderers_.emplace(uid, renderer);
  }
  if (old) Stopped({old});
  if (renderer) Started(renderer);
  UpdateActivity();
  return 0;
}

int SimulatedEngine::startPreview() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A preset fault result leaves preview off if it was off.
    if (std::optional<int> fault = Faults().Result(Call::kStartPreview)) return *fault;
    previewing_ = true;
  }
  UpdateActivity();
  return 0;
}

int SimulatedEngine::stopPreview() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previewing_ = false;
  }
  UpdateActivity();
  return 0;
}

// ---------------------------------------------------------------------------
// The channel

int SimulatedEngine::joinChannel(const std::string& channelId, uint64_t uid,
                                 AgoraRtcEngineKit::JoinSuccessBlock block) {
  // The fault check comes before the argument checks, so a preset result is returned even for an
  // invalid channel id.
  if (std::optional<int> fault = Faults().Result(Call::kJoinChannel)) return *fault;
  if (!ValidChannelId(channelId) || uid > kMaxUid) return kInvalidArgument;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second join while joined is rejected and changes nothing.
    if (joined_) return kJoinRejected;
    joined_ = true;
    channel_ = channelId;
    // uid 0 asks for an assigned uid: 10001 for the first such join, then 10002, and so on.
    local_uid_ = uid != 0 ? uid : next_assigned_uid_++;
    joined_at_ = Clock::now();
    // Every message of this join carries this number, so a leave or Stop before delivery drops
    // them.
    const uint64_t session = ++session_;
    // When a block is given, it is run instead of the delegate's didJoinChannel.
    if (block) {
      PostBlockLocked([block, channel = channel_, me = local_uid_] { block(channel, me, 0); }, session);
    } else {
      PostLocked([channel = channel_, me = local_uid_](AgoraRtcEngineDelegate& delegate,
                                                       AgoraRtcEngineKit* kit) {
        delegate.didJoinChannel(kit, channel, me, 0);
      }, session);
    }
    // Those already there are heard of as the local user arrives.
    for (const auto& [remote, user] : remote_users_) {
      // Users who were already present are reported with elapsed 0.
      PostLocked([remote = remote](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) {
        delegate.didJoinedOfUid(kit, remote, 0);
      }, session);
    }
  }
  UpdateActivity();
  return 0;
}

int SimulatedEngine::leaveChannel(AgoraRtcEngineKit::LeaveChannelBlock block) {
  Released released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The statistics of the session that ends.
    if (block) PostBlockLocked([block, stats = StatsLocked()] { block(stats); });
    if (joined_) {
      joined_ = false;
      ++session_;
      // Remote renderers are dropped at leave; the local renderer and the preview stay.
      for (auto& [uid, renderer] : remote_renderers_) released.push_back(renderer);
      remote_renderers_.clear();
    }
  }
  Stopped(released);
  UpdateActivity();
  return 0;
}

// ---------------------------------------------------------------------------
// Devices

std::vector<AgoraRtcDeviceInfo> SimulatedEngine::enumerateDevices(AgoraMediaDeviceType type) {
  std::vector<AgoraRtcDeviceInfo> infos;
  const std::optional<media::control::DeviceKind> kind = KindOf(type);
  if (!kind) return infos;
  for (const media::control::Device& device : media::control::Devices(*kind)) {
    infos.push_back(AgoraRtcDeviceInfo{type, device.id, device.name});
  }
  return infos;
}

int SimulatedEngine::setDevice(AgoraMediaDeviceType type, const std::string& deviceId) {
  // The id must be in the media control's current list for that kind, so the id of a removed
  // camera is rejected.
  if (std::optional<int> fault = Faults().Result(Call::kSetDevice)) return *fault;
  const std::optional<media::control::DeviceKind> kind = KindOf(type);
  if (!kind) return kInvalidArgument;
  const std::vector<media::control::Device> present = media::control::Devices(*kind);
  const bool known = std::any_of(present.begin(), present.end(),
                                 [&](const media::control::Device& device) { return device.id == deviceId; });
  if (!known) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mutex_);
  // Remembered per type and read back by SelectedDevice.
  selected_devices_[type] = deviceId;
  return 0;
}

// ---------------------------------------------------------------------------
// Delegate messages

void SimulatedEngine::PostLocked(Message message, std::optional<uint64_t> session) {
  // Called with mutex_ held, so the session number agrees with the state captured in the message.
  // Only a weak reference is kept, so a message posted just before the engine goes is dropped.
  dispatch::get_main_queue()->async([weak = weak_from_this(), message = std::move(message), session] {
    if (std::shared_ptr<SimulatedEngine> self = weak.lock()) self->Deliver(message, session);
  });
}

void SimulatedEngine::PostBlockLocked(std::function<void()> block, std::optional<uint64_t> session) {
  dispatch::get_main_queue()->async([weak = weak_from_this(), block = std::move(block), session] {
    std::shared_ptr<SimulatedEngine> self = weak.lock();
    // A block posted with no session runs whenever the engine still exists.
    if (self && self->SessionRunning(session)) block();
  });
}

void SimulatedEngine::Deliver(const Message& message, std::optional<uint64_t> session) {
  // A message with no session is delivered whether or not the engine is joined.
  if (!SessionRunning(session)) return;
  std::shared_ptr<AgoraRtcEngineKit> kit = kit_.lock();
  if (!kit) return;
  // Looked up now: the delegate may have changed or gone since posting.
  std::shared_ptr<AgoraRtcEngineDelegate> delegate = kit->delegate().lock();
  if (delegate) message(*delegate, kit.get());
}

// Posted as session 3, a message is dropped once a leave raises session_ to 4, or whenever joined_
// is false.
bool SimulatedEngine::SessionRunning(std::optional<uint64_t> session) {
  if (!session) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return joined_ && session_ == *session;
}

bool SimulatedEngine::HasDelegate() const {
  std::shared_ptr<AgoraRtcEngineKit> kit = kit_.lock();
  // True only while the kit exists and its delegate has not expired.
  return kit && !kit->delegate().expired();
}

// ---------------------------------------------------------------------------
// Threads, timers and what they do

void SimulatedEngine::UpdateActivity() {
  // activity_mutex_ lets only one caller at a time reach SetRunning and the timer fields. mutex_
  // is held only to read state, not while threads stop, because a tick takes mutex_ and SetRunning
  // waits for the tick in progress.
  std::lock_guard<std::mutex> activity(activity_mutex_);
  bool capture = false;
  bool render = false;
  int64_t volume_interval = 0;
  int64_t channel_interval = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Capture needs preview, video and a local renderer; rendering needs a join, video and at
    // least one remote renderer.
    capture = previewing_ && video_enabled_ && local_renderer_;
    render = joined_ && video_enabled_ && !remote_renderers_.empty();
    volume_interval = joined_ ? volume_interval_ : 0;
    // Channel reports run every 2000 ms while joined; volume reports run only if an interval was
    // set.
    channel_interval = joined_ ? kChannelReportMs : 0;
  }
  capture_thread_.SetRunning(capture);
  render_thread_.SetRunning(render);
  SetReportTimer(volume_timer_, volume_timer_interval_, volume_interval, &SimulatedEngine::ReportVolumes);
  SetReportTimer(channel_timer_, channel_timer_interval_, channel_interval, &SimulatedEngine::ReportChannel);
}

void SimulatedEngine::SetReportTimer(std::shared_ptr<dispatch::TimerSource>& timer, int64_t& running_interval,
                                     int64_t interval, void (SimulatedEngine::*report)()) {
  // An interval equal to the running one leaves the timer untouched, so repeated UpdateActivity
  // calls don't restart its period.
  if (interval == running_interval) return;
  if (timer) timer->cancel();
  timer.reset();
  running_interval = interval;
  if (interval <= 0) return;
  const std::chrono::milliseconds period(interval);
  // All timers fire on the shared serial report queue; the handler holds only a weak reference, so
  // a firing after the engine is gone does nothing.
  timer = dispatch::TimerSource::create(report_queue_, true);
  timer->setTimer(period, period, std::chrono::nanoseconds(0));
  timer->setEventHandler([weak = weak_from_this(), report] {
    if (std::shared_ptr<SimulatedEngine> self = weak.lock()) ((*self).*report)();
  });
  timer->resume();
}

// The size comes from the camera picture, or from the video profile if the picture has none,
// swapped when requested: 360P with swap gives 360x640. The packed frame is rebuilt only when the
// resulting picture differs from the cached one.
std::shared_ptr<const PackedFrame> SimulatedEngine::CameraFrameLocked() {
  agora::control::Picture picture = camera_;
  if (picture.width <= 0 || picture.height <= 0) {
    const ProfileSize size = SizeOfProfile(video_profile_).value_or(ProfileSize{640, 360});
    picture.width = swap_width_and_height_ ? size.height : size.width;
    picture.height = swap_width_and_height_ ? size.width : size.height;
  }
  if (!camera_frame_ || !(camera_frame_->picture() == picture)) camera_frame_ = PackedFrame::Make(picture);
  return camera_frame_;
}

void SimulatedEngine::DeliverCameraFrame() {
  Renderer renderer;
  std::shared_ptr<const PackedFrame> frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!previewing_ || !video_enabled_ || !local_renderer_) return;
    renderer = local_renderer_;
    frame = CameraFrameLocked();
  }
  // Rendering happens outside mutex_; the frame is immutable and shared with later ticks.
  frame->RenderInto(*renderer);
}

void SimulatedEngine::DeliverRemoteFrames() {
  std::vector<std::pair<Renderer, std::shared_ptr<const PackedFrame>>> frames;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!joined_ || !video_enabled_) return;
    for (const auto& [uid, renderer] : remote_renderers_) {
      auto user = remote_users_.find(uid);
      // Renderers whose uid has no remote user get no frame this tick.
      if (user != remote_users_.end()) frames.emplace_back(renderer, user->second.frame);
    }
  }
  // Renderers run outside the lock: they may take their own locks.
  for (const auto& [renderer, frame] : frames) frame->RenderInto(*renderer);
}

// The local volume is listed under uid 0, and only while audio is being sent; users at volume 0
// are left out. The total is the sum capped at 255, so 200 and 100 give 255.
void SimulatedEngine::ReportVolumes() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!joined_) return;
  std::vector<AgoraRtcAudioVolumeInfo> speakers;
  if (SendingAudioLocked() && local_volume_ > 0) speakers.push_back({0, uint64_t(local_volume_)});
  for (const auto& [uid, user] : remote_users_) {
    if (user.volume > 0) speakers.push_back({uid, uint64_t(user.volume)});
  }
  int64_t total = 0;
  for (const AgoraRtcAudioVolumeInfo& speaker : speakers) total += int64_t(speaker.volume);
  total = std::min<int64_t>(total, kMaxSpeakingVolume);
  PostLocked([speakers, total](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) {
    delegate.reportAudioVolumeIndicationOfSpeakers(kit, speakers, total);
  }, session_);
}

void SimulatedEngine::ReportChannel() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!joined_) return;
  // uid 0 stands for the local user, who is always listed.
  std::vector<uint64_t> users = {0};
  for (const auto& [uid, user] : remote_users_) users.push_back(uid);
  for (uint64_t uid : users) {
    PostLocked([uid](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) {
      delegate.networkQuality(kit, uid, AgoraNetworkQualityExcellent, AgoraNetworkQualityExcellent);
    }, session_);
  }
  // Stats are taken now, under the lock, so they match the state at this tick.
  PostLocked([stats = StatsLocked()](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) {
    delegate.reportRtcStats(kit, stats);
  }, session_);
}

// An audience member sends no audio, whatever the microphone says.
bool SimulatedEngine::SendingAudioLocked() const {
  return audio_enabled_ && !local_muted_ && role_ == AgoraClientRoleBroadcaster;
}

AgoraChannelStats SimulatedEngine::StatsLocked() const {
  AgoraChannelStats stats;
  // Not joined gives default-constructed stats.
  if (!joined_) return stats;
  const uint64_t remotes = remote_users_.size();
  uint64_t watched = 0;
  // count is 0 or 1, so this counts the remote renderers whose user is present.
  for (const auto& [uid, renderer] : remote_renderers_) watched += remote_users_.count(uid);
  // Whole seconds since joining: 2500 ms gives 2.
  stats.duration = uint64_t(MillisecondsSince(joined_at_) / 1000);
  stats.txAudioKBitrate = SendingAudioLocked() ? kAudioKBitrate : 0;
  // 48 kbit/s per remote user while audio is enabled: three remotes give 144.
  stats.rxAudioKBitrate = audio_enabled_ ? kAudioKBitrate * remotes : 0;
  // Video is sent only by a broadcaster who is previewing with video enabled.
  const bool sending_video = previewing_ && video_enabled_ && role_ == AgoraClientRoleBroadcaster;
  stats.txVideoKBitrate = sending_video ? kVideoKBitrate : 0;
  stats.rxVideoKBitrate = video_enabled_ ? kVideoKBitrate * watched : 0;
  // One for the local user, plus each remote user.
  stats.userCount = 1 + remotes;
  stats.cpuAppUsage = kCpuAppUsage;
  stats.cpuTotalUsage = kCpuTotalUsage;
  return stats;
}

// ---------------------------------------------------------------------------
// Steering

std::vector<std::string> SimulatedEngine::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<std::string>(calls_.begin(), calls_.end());
}

void SimulatedEngine::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

std::string SimulatedEngine::RemoteJoin(uint64_t uid, const agora::control::Picture& picture) {
  if (uid == 0 || uid > kMaxUid) return "a remote user's uid runs from 1 to 4294967295";
  // The frame is packed before mutex_ is taken, so the engine lock is not held while the picture
  // is built.
  std::shared_ptr<const PackedFrame> frame = PackedFrame::Make(picture);
  std::lock_guard<std::mutex> lock(mutex_);
  if (remote_users_.count(uid)) return "remote user " + std::to_string(uid) + " is already in the channel";
  // The user is recorded even when the local user is not joined; a later join reports it with
  // elapsed 0.
  remote_users_[uid] = RemoteUser{std::move(frame), 0};
  if (joined_) {
    // Elapsed is the time in milliseconds since the local join.
    PostLocked([uid, elapsed = MillisecondsSince(joined_at_)](AgoraRtcEngineDelegate& delegate,
                                                               AgoraRtcEngineKit* kit) {
      delegate.didJoinedOfUid(kit, uid, elapsed);
    }, session_);
  }
  return std::string();
}

std::string SimulatedEngine::RemoteLeave(uint64_t uid) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any renderer set for this uid stays installed, but gets no frames.
  if (!remote_users_.erase(uid)) return "remote user " + std::to_string(uid) + " is not in the channel";
  if (joined_) {
    PostLocked([uid](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) {
      delegate.didOfflineOfUid(kit, uid, AgoraUserOfflineReasonQuit);
    }, session_);
  }
  return std::string();
}

void SimulatedEngine::SetCamera(const agora::control::Picture& picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A picture without a size falls back to the video profile, and the cached frame is rebuilt on
  // the next capture tick.
  camera_ = picture;
}

std::string SimulatedEngine::SetSpeakingVolume(uint64_t uid, int volume) {
  if (volume < 0 || volume > kMaxSpeakingVolume) return "a speaking volume runs from 0 to 255";
  std::lock_guard<std::mutex> lock(mutex_);
  // uid 0, or the local uid while joined, sets the local user's volume.
  if (uid == 0 || (joined_ && uid == local_uid_)) {
    local_volume_ = volume;
    return std::string();
  }
  auto user = remote_users_.find(uid);
  if (user == remote_users_.end()) return "remote user " + std::to_string(uid) + " is not in the channel";
  user->second.volume = volume;
  return std::string();
}

void SimulatedEngine::ReportNetworkQuality(uint64_t uid, AgoraNetworkQuality txQuality,
                                           AgoraNetworkQuality rxQuality) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Posted with no session, so it is delivered whether or not the engine is joined; the same holds
  // for the stats, warning, error and connection messages below.
  PostLocked([=](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) {
    delegate.networkQuality(kit, uid, txQuality, rxQuality);
  });
}

void SimulatedEngine::FlushReports() {
  // The queue is serial: this block runs after every report begun before.
  std::promise<void> done;
  // Blocks until the serial report queue reaches this point, so it must not be called from a block
  // on that queue, which would wait for itself.
  ReportQueue()->async([&done] { done.set_value(); });
  done.get_future().wait();
}

void SimulatedEngine::ReportRtcStats(const AgoraChannelStats& stats) {
  std::lock_guard<std::mutex> lock(mutex_);
  PostLocked([stats](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) { delegate.reportRtcStats(kit, stats); });
}

void SimulatedEngine::RaiseWarning(AgoraWarningCode code) {
  std::lock_guard<std::mutex> lock(mutex_);
  PostLocked([code](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) { delegate.didOccurWarning(kit, code); });
}

void SimulatedEngine::RaiseError(AgoraErrorCode code) {
  std::lock_guard<std::mutex> lock(mutex_);
  PostLocked([code](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) { delegate.didOccurError(kit, code); });
}

void SimulatedEngine::RaiseConnection(agora::control::Connection connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  PostLocked([connection](AgoraRtcEngineDelegate& delegate, AgoraRtcEngineKit* kit) {
    // Each connection kind maps to one delegate method.
    switch (connection) {
      case agora::control::Connection::kInterrupted: delegate.rtcEngineConnectionDidInterrupted(kit); break;
      case agora::control::Connection::kLost: delegate.rtcEngineConnectionDidLost(kit); break;
      case agora::control::Connection::kBanned: delegate.rtcEngineConnectionDidBanned(kit); break;
    }
  });
}

agora::control::State SimulatedEngine::CurrentState() {
  std::lock_guard<std::mutex> lock(mutex_);
  agora::control::State state;
  state.joined = joined_;
  // The channel and uid read as empty and 0 when not joined, though the fields keep their last
  // values.
  state.channel = joined_ ? channel_ : std::string();
  state.uid = joined_ ? local_uid_ : 0;
  state.previewing = previewing_;
  state.videoEnabled = video_enabled_;
  state.audioEnabled = audio_enabled_;
  state.localAudioMuted = local_muted_;
  state.dualStream = dual_stream_;
  state.parameters = parameters_;
  state.channelProfile = channel_profile_;
  state.clientRole = role_;
  state.videoProfile = video_profile_;
  state.swapWidthAndHeight = swap_width_and_height_;
  state.volumeIndicationInterval = volume_interval_;
  for (const auto& [uid, user] : remote_users_) state.remoteUsers.push_back(uid);
  // Lists uids that have a renderer, whether or not a remote user with that uid is present.
  for (const auto& [uid, renderer] : remote_renderers_) state.renderedUsers.push_back(uid);
  return state;
}

SimulatedEngine::Renderer SimulatedEngine::LocalRenderer() {
  std::lock_guard<std::mutex> lock(mutex_);
  return local_renderer_;
}

SimulatedEngine::Renderer SimulatedEngine::RemoteRenderer(uint64_t uid) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = remote_renderers_.find(uid);
  return found == remote_renderers_.end() ? nullptr : found->second;
}

std::string SimulatedEngine::SelectedDevice(AgoraMediaDeviceType type) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = selected_devices_.find(type);
  // Empty when no device was ever set for the type.
  return found == selected_devices_.end() ? std::string() : found->second;
}

}  // namespace agora_standin
