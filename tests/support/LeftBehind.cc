#include "LeftBehind.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

#include "AVFoundation/AVCaptureDevice.h"
#include "GraphicsHost.h"
#include "Host.h"
#include "agora_control.h"
#include "dispatch_control.h"
#include "foundation_control.h"
#include "zelt_control.h"

namespace session_checks {

namespace {

// How the plug-in reads a page message's key as an integer or a text, an
// element attribute as a number, and cuts a mark.
int32_t PageInt(const nlohmann::json& message, const char* key);
std::string PageText(const nlohmann::json& message, const char* key);
uint32_t AttributeUid(std::string_view text);
std::string CutMark(std::string_view mark);

// Whether capture of the microphone is now refused (restricted or denied),
// as the plug-in judges a microphone missing; whether capture of the camera
// is allowed; whether a camera is available: there, and allowed.
bool MicrophoneMissing();
bool CameraAllowed();
bool CameraAvailable();

std::string Uids(const std::vector<uint64_t>& uids) {
  std::string text;
  for (uint64_t uid : uids) text += (text.empty() ? "" : ", ") + std::to_string(uid);
  return text;
}

const char* MuteWord(bool mute) { return mute ? "muted" : "unmuted"; }

void AgoraLeftBehind(std::vector<std::string>& wrong) {
  if (!agora::control::EngineExists()) return;
  const agora::control::State state = agora::control::CurrentState();
  if (agora::control::EngineInUse()) wrong.push_back("Agora: the kit still has a delegate");
  if (state.previewing) wrong.push_back("Agora: the camera preview still runs");
  if (agora::control::LocalRenderer()) wrong.push_back("Agora: a local renderer is still set");
  if (state.joined) wrong.push_back("Agora: still in channel \"" + state.channel + "\"");
  if (!state.renderedUsers.empty()) {
    wrong.push_back("Agora: remote renderers still set for users " + Uids(state.renderedUsers));
  }
  if (state.localAudioMuted) wrong.push_back("Agora: the local audio is still muted");
}

void ZeltLeftBehind(std::vector<std::string>& wrong) {
  if (!zelt::control::EngineRunning()) return;
  const zelt::control::EngineState state = zelt::control::State();
  std::string what = "Zelt: the engine still runs";
  if (state.room != zelt::control::RoomState::kIdle) what += ", in room \"" + state.roomId + "\"";
  for (const zelt::control::SendStreamState& stream : state.sendStreams) {
    if (stream.published) what += ", publishing " + stream.userData;
    if (stream.previewing) what += ", previewing " + stream.userData;
  }
  wrong.push_back(what);
}

void TimersLeftBehind(std::vector<std::string>& wrong) {
  if (const size_t timers = ns::control::LiveScheduledTimers()) {
    wrong.push_back(std::to_string(timers) + " run-loop timer(s) still fire");
  }
  if (const size_t sources = dispatch::control::LiveTimerSources()) {
    wrong.push_back(std::to_string(sources) + " dispatch timer source(s) still fire");
  }
}

void AgoraMute(bool mute, std::vector<std::string>& wrong) {
  if (!agora::control::EngineInUse()) return;
  const bool muted = agora::control::CurrentState().localAudioMuted;
  if (muted != mute) {
    wrong.push_back(std::string("Agora: the local audio is ") + MuteWord(muted) + ", the page's last word " +
                    MuteWord(mute));
  }
}

// The Zelt camera stream, or null.
const zelt::control::SendStreamState* CameraStream(const zelt::control::EngineState& state) {
  if (!state.running) return nullptr;
  const auto camera = std::find_if(state.sendStreams.begin(), state.sendStreams.end(),
                                   [](const zelt::control::SendStreamState& s) { return !s.desktop; });
  return camera != state.sendStreams.end() ? &*camera : nullptr;
}

// Joined, or with the connection lost (the SDK keeps what was published
// and sends it again at the rejoin).
bool InRoom(const zelt::control::EngineState& state) {
  return state.room == zelt::control::RoomState::kJoined || state.room == zelt::control::RoomState::kLost;
}

// The Zelt camera stream while published in the room; or null.
const zelt::control::SendStreamState* PublishedCamera(const zelt::control::EngineState& state) {
  const zelt::control::SendStreamState* camera = CameraStream(state);
  return camera && InRoom(state) && camera->published ? camera : nullptr;
}

void ZeltMute(const zelt::control::SendStreamState& camera, const PageWords& words, std::vector<std::string>& wrong) {
  if (camera.audioMute == words.mute() || (camera.audioMute && words.microphone_was_missing())) return;
  wrong.push_back(std::string("Zelt: the camera stream publishes its audio ") + MuteWord(camera.audioMute) +
                  ", the page's last word " + MuteWord(words.mute()));
}

void ZeltCameraRule(const zelt::control::SendStreamState& camera, std::optional<bool> word, bool available,
                    bool availability_changed, std::vector<std::string>& wrong) {
  if (!word) return;
  const char* availability = available ? "a camera is available" : "no camera is available";
  if (camera.capturing && !*word) {
    wrong.push_back("Zelt: the camera stream sends the camera, the page's last word has it off");
  } else if (!availability_changed && camera.capturing && !available) {
    wrong.push_back(std::string("Zelt: the camera stream sends the camera, ") + availability);
  } else if (!availability_changed && !camera.capturing && *word && available) {
    wrong.push_back(std::string("Zelt: the camera stream sends the placeholder, the page's last word has the camera "
                                "on and ") + availability);
  }
}

std::string StreamKey(uint64_t uid, const std::string& name) { return std::to_string(uid) + " " + name; }

// The mark of a stream the room names "<uid>_<mark>".
std::string MarkOfStreamName(uint64_t uid, const std::string& name) {
  const std::string prefix = std::to_string(uid) + "_";
  return name.rfind(prefix, 0) == 0 ? CutMark(std::string_view(name).substr(prefix.size())) : std::string();
}

void ZeltSubscriptions(const zelt::control::EngineState& state, const PageWords& words,
                       std::vector<std::string>& wrong) {
  for (const zelt::control::RecvStreamState& stream : state.endedRecvStreamsHeld) {
    wrong.push_back("Zelt: stream " + StreamKey(stream.uid, stream.streamName) +
                    " ended with the room at a leave, but the plug-in still holds it");
  }
  for (const zelt::control::RecvStreamState& stream : state.recvStreams) {
    if (!stream.subscribed) continue;
    if (!stream.hasRenderer) wrong.push_back("Zelt: stream " + StreamKey(stream.uid, stream.streamName) +
                                             " is subscribed without a renderer");
    const std::pair<uint32_t, std::string> view(static_cast<uint32_t>(stream.uid),
                                                MarkOfStreamName(stream.uid, stream.streamName));
    if (!words.remote_views().contains(view)) {
      wrong.push_back("Zelt: stream " + StreamKey(stream.uid, stream.streamName) +
                      " is subscribed, but the page has no view of it");
    }
  }
}

// A renderer read back from an engine that only the engine and this read
// hold: the plug-in let go of it.
bool OnlyTheEngineHolds(const std::shared_ptr<const void>& renderer) { return renderer && renderer.use_count() <= 2; }

void CameraRenderersLetGo(std::vector<std::string>& wrong) {
  if (agora::control::EngineInUse() && OnlyTheEngineHolds(agora::control::LocalRenderer())) {
    wrong.push_back("Agora: the camera draws into a renderer the plug-in has let go");
  }
  if (OnlyTheEngineHolds(zelt::control::CameraRenderer())) {
    wrong.push_back("Zelt: the camera stream draws into a renderer the plug-in has let go");
  }
}

bool PageFlag(const nlohmann::json& message, const char* key) {
  const auto found = message.find(key);
  return found != message.end() && found->is_boolean() && found->get<bool>();
}


constexpr int kBroadcaster = 1;
constexpr int kAudience = 2;
constexpr const char* kCameraMark = "Cam";

}  // namespace

std::vector<std::string> LeftBehind() {
  std::vector<std::string> wrong;
  AgoraLeftBehind(wrong);
  ZeltLeftBehind(wrong);
  TimersLeftBehind(wrong);
  return wrong;
}

std::vector<std::string> LeftBehindOnceSettled(host::Host& host, std::chrono::milliseconds limit) {
  std::vector<std::string> wrong;
  host.RunUntil(
      [&] {
        wrong = LeftBehind();
        return wrong.empty();
      },
      limit);
  return wrong;
}

void PageWords::Command(const nlohmann::json& message) {
  NoteDevices();
  if (!message.is_object()) return;
  const std::string command = PageText(message, "command");
  if (command == "muteLocalAudioStream") {
    mute_ = PageInt(message, "isMute") > 0;
    microphone_was_missing_ = MicrophoneMissing();
  } else if (command == "msg_w2n_set_video_enable") {
    if (PageText(message, "streamMark") != kCameraMark) return;
    SetCameraWord(PageFlag(message, "enable"));
  } else if (command == "preview") {
    const auto uid = static_cast<uint32_t>(PageInt(message, "uid"));
    if (uid == 0) return;
    camera_users_.insert(uid);
    camera_views_[uid] = Known::kYes;
    if ((PageInt(message, "isGuest") & 0xFF) != 0) {
      role_ = Role::kAudience;
      camera_view_user_.reset();
      camera_view_user_known_ = true;
    } else if (CameraAllowed() || !MicrophoneMissing()) {
      role_ = Role::kBroadcaster;
      // Until the SDK refuses the preview (PreviewFailed).
      camera_view_user_ = uid;
      camera_view_user_known_ = true;
    } else {
      camera_views_[uid] = Known::kNo;  // the failed preview destroys it
    }
  } else if (command == "changeRole") {
    const auto uid = static_cast<uint32_t>(PageInt(message, "uid"));
    if (uid == 0) return;
    camera_users_.insert(uid);
    ChangeRole(uid, PageInt(message, "roleType"), PageFlag(message, "enableCameraMask"),
               PageInt(message, "enableVideo") != 0);
  } else if (command == "previewRemote") {
    const auto uid = static_cast<uint32_t>(PageInt(message, "uid"));
    if (uid == 0) return;
    const std::string mark = CutMark(PageText(message, "streamMark"));
    remote_views_.emplace(uid, mark);
    // A view made for it may stay or go with the preview's outcome.
    if (mark == kCameraMark && camera_views_[uid] == Known::kNo) camera_views_[uid] = Known::kUnknown;
  }
}

void PageWords::ChangeRole(uint32_t uid, int32_t role, bool mask, bool starts_camera) {
  // Without a way to capture, or to the role it has, nothing changes.
  const bool may_capture = CameraAllowed() || !MicrophoneMissing();
  Known& view = camera_views_[uid];
  if (role == kBroadcaster) {
    view = Known::kYes;  // made when missing
    if (role_ == Role::kBroadcaster || !may_capture) return;
    const bool certain = role_ != Role::kUnknown;
    const std::optional<bool> word = !mask;
    SetCameraWord(!certain && camera_on_ != word ? std::nullopt : word);
    // The camera starts in this user's view, if the role changes.
    if (starts_camera) {
      const bool either_way = camera_view_user_known_ && camera_view_user_ == uid;
      camera_view_user_known_ = certain || either_way;
      camera_view_user_ = uid;
    }
    role_ = Role::kBroadcaster;
    return;
  }
  if (role != kAudience || view == Known::kNo || role_ == Role::kAudience || !may_capture) return;
  // The audience role stops the camera; whether it was taken, only a known
  // view tells.
  const bool none_either_way = camera_view_user_known_ && !camera_view_user_;
  camera_view_user_known_ = view == Known::kYes || none_either_way;
  camera_view_user_.reset();
  role_ = view == Known::kYes ? Role::kAudience : Role::kUnknown;
}

void PageWords::CameraViewEnds(uint32_t uid) {
  if (camera_view_user_known_ && camera_view_user_ == uid) camera_view_user_.reset();
}

void PageWords::PreviewFailed(uint32_t uid) {
  camera_views_[uid] = Known::kNo;
  CameraViewEnds(uid);
}

void PageWords::ViewRemoved(std::string_view uid_attribute, std::string_view mark_attribute) {
  const uint32_t uid = AttributeUid(uid_attribute);
  const std::string mark = CutMark(mark_attribute);
  remote_views_.erase({uid, mark});
  if (mark != kCameraMark) return;
  camera_views_[uid] = Known::kNo;
  CameraViewEnds(uid);
}

void PageWords::SetCameraWord(std::optional<bool> on) {
  camera_on_ = on;
  camera_word_came_ = true;
}

void PageWords::NoteDevices() { microphone_was_missing_ = microphone_was_missing_ || MicrophoneMissing(); }

bool PageWords::MayBeTheCamerasView(std::string_view uid_attribute, std::string_view mark_attribute) const {
  return CutMark(mark_attribute) == kCameraMark && camera_users_.contains(AttributeUid(uid_attribute));
}

namespace {

std::vector<std::string> RemotePreviewNotSubscribed(uint32_t uid, const std::string& mark) {
  const zelt::control::EngineState state = zelt::control::State();
  if (!state.running) return {};
  for (const zelt::control::RecvStreamState& stream : state.recvStreams) {
    if (stream.uid == uid && MarkOfStreamName(stream.uid, stream.streamName) == mark && stream.subscribed &&
        stream.hasRenderer) {
      return {};
    }
  }
  return {"Zelt: the preview of " + std::to_string(uid) + " \"" + mark +
          "\" was answered as done, but no such stream is subscribed into a renderer"};
}

std::vector<std::string> PreviewRoleNotTaken(bool guest) {
  const zelt::control::EngineState state = zelt::control::State();
  if (!InRoom(state)) return {};
  const zelt::control::SendStreamState* camera = CameraStream(state);
  const bool published = camera && camera->published;
  if (!guest) {
    if (published) return {};
    return {std::string("Zelt: a preview in the room") +
            (state.room == zelt::control::RoomState::kLost ? ", its connection lost," : "") +
            " was answered as done, but the camera stream is not published"};
  }
  if (!camera || (!camera->published && !camera->previewing && !camera->hasRenderer)) return {};
  return {std::string("Zelt: a guest's preview in the room was answered as done, but the camera stream is") +
          (camera->published ? " published" : "") + (camera->previewing ? " previewing" : "") +
          (camera->hasRenderer ? " drawing into a renderer" : "")};
}

}  // namespace

bool ZeltPushesThePlaceholder() {
  const zelt::control::EngineState state = zelt::control::State();
  const zelt::control::SendStreamState* camera = PublishedCamera(state);
  return camera && !camera->capturing;
}

uint64_t ZeltPushedFrames() {
  const zelt::control::EngineState state = zelt::control::State();
  const zelt::control::SendStreamState* camera = PublishedCamera(state);
  return camera ? camera->pushedFrames : 0;
}

namespace {

// A page message's key read as an integer: a double truncated toward zero
// into the signed 32 bits the plug-in reads (past them: the nearest end,
// or the bits of an unsigned 32-bit number); anything else 0.
int32_t PageInt(const nlohmann::json& message, const char* key) {
  const auto found = message.find(key);
  if (found == message.end() || !found->is_number()) return 0;
  if (found->is_number_integer()) {
    const int64_t n = found->is_number_unsigned() && found->get<uint64_t>() > uint64_t{INT64_MAX}
                          ? INT64_MAX
                          : found->get<int64_t>();
    if (n == static_cast<int32_t>(n)) return static_cast<int32_t>(n);
  }
  const double d = std::trunc(found->get<double>());
  if (std::isnan(d)) return 0;
  if (d < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (d > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d)));
}

std::string PageText(const nlohmann::json& message, const char* key) {
  const auto found = message.find(key);
  return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The local camera as the engines hold it now: whether the Agora kit
// previews, into which renderer, with video enabled; whether the Zelt
// camera stream previews, into which renderer. Renderers compare by which
// one they are (a renderer let go meanwhile never equals a later one).
struct Camera {
  std::string description;
  std::weak_ptr<const void> agora_renderer;
  std::weak_ptr<const void> zelt_renderer;
  bool operator==(const Camera& other) const;
};

bool Camera::operator==(const Camera& other) const {
  const auto same = [](const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
  };
  return description == other.description && same(agora_renderer, other.agora_renderer) &&
         same(zelt_renderer, other.zelt_renderer);
}

Camera LocalCamera() {
  Camera camera;
  if (agora::control::EngineInUse()) {
    const agora::control::State state = agora::control::CurrentState();
    const std::shared_ptr<AgoraVideoSinkProtocol> renderer = agora::control::LocalRenderer();
    camera.agora_renderer = renderer;
    camera.description += std::string("Agora: ") + (state.previewing ? "previewing" : "not previewing") +
                          (renderer ? " into a renderer" : " into none") +
                          (state.videoEnabled ? ", video enabled" : ", video disabled");
  }
  const zelt::control::EngineState state = zelt::control::State();
  for (const zelt::control::SendStreamState& stream : state.sendStreams) {
    if (stream.desktop) continue;
    const std::shared_ptr<ZeltVideoSinkProtocol> renderer = zelt::control::CameraRenderer();
    camera.zelt_renderer = renderer;
    camera.description += std::string("Zelt: ") + (stream.previewing ? "previewing" : "not previewing") +
                          (renderer ? " into a renderer" : " into none");
    break;
  }
  return camera;
}

// "BEFORE became AFTER", saying so when only the renderer changed.
std::string CameraChange(const Camera& before, const Camera& after) {
  std::string change = "\"" + before.description + "\" became \"" + after.description + "\"";
  if (before.description == after.description) change += ", into another renderer";
  return change;
}

bool MicrophoneMissing() {
  const av::AVAuthorizationStatus status = av::AVCaptureDevice::authorizationStatusForMediaType(av::AVMediaTypeAudio);
  return status == av::AVAuthorizationStatusRestricted || status == av::AVAuthorizationStatusDenied;
}

bool CameraAllowed() {
  const av::AVAuthorizationStatus status = av::AVCaptureDevice::authorizationStatusForMediaType(av::AVMediaTypeVideo);
  return status != av::AVAuthorizationStatusRestricted && status != av::AVAuthorizationStatusDenied;
}

bool CameraAvailable() { return CameraAllowed() && !av::AVCaptureDevice::devicesWithMediaType(av::AVMediaTypeVideo).empty(); }

uint32_t AttributeUid(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value > (std::numeric_limits<uint64_t>::max() - 9) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                    : value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  value = std::min(value, limit);
  return static_cast<uint32_t>(negative ? ~value + 1 : value);
}

std::string CutMark(std::string_view mark) {
  constexpr size_t kLongest = 31;
  if (mark.size() <= kLongest) return std::string(mark);
  size_t end = kLongest;
  // Never inside a UTF-8 sequence.
  while (end > 0 && (static_cast<unsigned char>(mark[end]) & 0xC0) == 0x80) --end;
  return std::string(mark.substr(0, end));
}

}  // namespace

// ---------------------------------------------------------------------------
// The page

namespace {

constexpr const char* kEngineMimeType = "application/x-rtc-engine";
constexpr const char* kVideoMimeType = "application/x-rtc-video";

// Attributes reach the plug-in as C texts: up to a first NUL.
std::string CText(const std::string& text) { return text.c_str(); }

// Whether the plug-in makes an engine element of these attributes: the
// last "type" naming one of its kinds decides.
bool NamesEngineElement(const host::Attributes& attributes) {
  bool engine = false;
  for (const auto& [name, value] : attributes) {
    if (CText(name) != "type") continue;
    if (CText(value) == kEngineMimeType) engine = true;
    if (CText(value) == kVideoMimeType) engine = false;
  }
  return engine;
}

// Whether the engine element answered since that a command of this name
// was done.
bool AnsweredDone(const host::Host& host, PP_Instance engine, size_t events_before, const std::string& command) {
  const std::vector<host::HostEvent> events = host.Events();
  return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(std::min(events_before, events.size())),
                     events.end(), [&](const host::HostEvent& event) {
                       if (event.kind != host::HostEvent::Kind::kPage || !event.is_text || event.instance != engine) {
                         return false;
                       }
                       const nlohmann::json answer = nlohmann::json::parse(event.text, nullptr, false);
                       return answer.is_object() && answer.value("command", nlohmann::json()) == command &&
                              answer.value("status", nlohmann::json()) == 0;
                     });
}

constexpr std::chrono::seconds kEndedStreamsSettle(2);
constexpr const char* kStartScreenShare = "StartScreenShare";

// Whether the Zelt engine runs and is in no room: neither joined nor with
// the connection lost, nor on its way into one that was left.
bool ZeltOutsideARoom() {
  const zelt::control::EngineState state = zelt::control::State();
  return state.running &&
         (state.room == zelt::control::RoomState::kIdle || state.room == zelt::control::RoomState::kJoining);
}

// Whether the host application has had that distributed notification since.
bool NotifiedSince(const host::Host& host, size_t events_before, const std::string& name) {
  const std::vector<host::HostEvent> events = host.Events();
  return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(std::min(events_before, events.size())),
                     events.end(), [&](const host::HostEvent& event) {
                       return event.kind == host::HostEvent::Kind::kNotification && event.text == name;
                     });
}

void Prefixed(const char* what, const std::vector<std::string>& lines, std::vector<std::string>& wrong) {
  for (const std::string& line : lines) wrong.push_back(std::string(what) + ": " + line);
}

}  // namespace

void PageModel::Embedded(std::optional<PP_Instance> element, const host::Attributes& attributes) {
  if (!element) return;
  if (!NamesEngineElement(attributes)) {
    // The last "uid" and "stream" attributes; without one, the camera's stream.
    View view{"", kCameraMark, engines_made_};
    for (const auto& [name, value] : attributes) {
      if (CText(name) == "uid") view.uid = CText(value);
      if (CText(name) == "stream") view.mark = CText(value);
    }
    views_[*element] = view;
    return;
  }
  ++engines_made_;
  engine_ = *element;
  words_ = PageWords();
  was_published_ = false;
  decided_available_ = CameraAvailable();
  availability_changed_ = false;
  pushes_made_ = 0;
  was_to_push_ = false;
  still_views_.clear();
}

std::vector<std::string> PageModel::Post(host::Host& host, PP_Instance element, const nlohmann::json& message,
                                         const std::function<void()>& post) {
  const bool to_engine = engine_ != 0 && element == engine_;
  const std::string command = message.is_object() ? PageText(message, "command") : std::string();
  if (to_engine) words_.Command(message);
  const bool preview = to_engine && (command == "previewRemote" || command == "preview");
  // A screen share asked while the Zelt engine is in no room.
  const bool share_outside = to_engine && command == "msg_w2n_set_video_enable" &&
                             PageText(message, "streamMark") == "Rec" && PageFlag(message, "enable") &&
                             ZeltOutsideARoom();
  const size_t events_before = preview || share_outside ? host.Events().size() : 0;
  // A remote preview is about another view, whichever element it went to.
  std::optional<Camera> before;
  if (command == "previewRemote") before = LocalCamera();
  post();
  std::vector<std::string> wrong;
  if (before) {
    zelt::control::FlushDue();
    const Camera after = LocalCamera();
    if (!(after == *before)) wrong.push_back("a remote preview changed the camera: " + CameraChange(*before, after));
  }
  if (share_outside && ZeltOutsideARoom() && NotifiedSince(host, events_before, kStartScreenShare)) {
    wrong.push_back("Zelt: \"Rec\" on in no room was answered with the host application's StartScreenShare, "
                    "not \"networkErrorOnRecStream\"");
  }
  if (!preview) return wrong;
  if (AnsweredDone(host, engine_, events_before, command)) {
    if (!room_moves_meanwhile_) CheckAnswered(message, wrong);
  } else if (command == "preview") {
    words_.PreviewFailed(static_cast<uint32_t>(PageInt(message, "uid")));
  }
  return wrong;
}

// A remote preview answered as done draws the stream it names; a local
// one takes the role it names.
void PageModel::CheckAnswered(const nlohmann::json& message, std::vector<std::string>& wrong) {
  // A join reported by now has reached the adapter.
  zelt::control::FlushDue();
  if (PageText(message, "command") == "preview") {
    Prefixed("a preview does not take its role", PreviewRoleNotTaken((PageInt(message, "isGuest") & 0xFF) != 0),
             wrong);
    return;
  }
  const nlohmann::json uid = message.value("uid", nlohmann::json());
  const nlohmann::json mark = message.value("streamMark", nlohmann::json());
  // Other readings of the user are the plug-in's own business.
  if (!uid.is_number_integer() || uid.get<int64_t>() <= 0 || uid.get<int64_t>() > INT32_MAX || !mark.is_string()) {
    return;
  }
  Prefixed("a remote preview draws nothing",
           RemotePreviewNotSubscribed(static_cast<uint32_t>(uid.get<int64_t>()), CutMark(mark.get<std::string>())),
           wrong);
}

std::vector<std::string> PageModel::Remove(host::Host& host, PP_Instance element) {
  std::vector<std::string> wrong;
  const auto view = views_.find(element);
  if (view == views_.end()) {
    host.Remove(element);
    if (element == 0 || element != engine_) return wrong;
    engine_ = 0;
    Prefixed("an engine element left behind", LeftBehindOnceSettled(host), wrong);
    return wrong;
  }
  const View removed = view->second;
  views_.erase(view);
  // An element made under an earlier engine element went with it.
  const bool of_this_engine = engine_ != 0 && removed.engine == engines_made_;
  std::optional<Camera> before;
  if (!words_.MayBeTheCamerasView(removed.uid, removed.mark)) before = LocalCamera();
  host.Remove(element);
  if (of_this_engine) words_.ViewRemoved(removed.uid, removed.mark);
  if (before) {
    zelt::control::FlushDue();
    const Camera after = LocalCamera();
    if (!(after == *before)) {
      wrong.push_back("removing a view that is not the camera's changed the camera: " + CameraChange(*before, after));
    }
  }
  return wrong;
}

std::vector<std::string> PageModel::Check(host::Host& host) {
  words_.NoteDevices();
  if (engine_ == 0) return {};
  zelt::control::FlushDue();
  std::vector<std::string> wrong;
  AgoraMute(words_.mute(), wrong);
  zelt::control::EngineState state = zelt::control::State();
  // A callback under way may hold an ended stream a moment longer; the
  // plug-in must not keep it.
  if (!state.endedRecvStreamsHeld.empty()) {
    host.RunUntil(
        [&] {
          zelt::control::FlushDue();
          state = zelt::control::State();
          return state.endedRecvStreamsHeld.empty();
        },
        kEndedStreamsSettle);
  }
  const zelt::control::SendStreamState* camera = PublishedCamera(state);
  // A camera word, or the stream published anew, decides with what is
  // available now; what changes later is taken up at the next decision.
  const bool available = CameraAvailable();
  if (words_.TakeCameraWord() || (camera && !was_published_)) {
    decided_available_ = available;
    availability_changed_ = false;
  } else if (available != decided_available_) {
    availability_changed_ = true;
  }
  was_published_ = camera != nullptr;
  if (camera) {
    ZeltMute(*camera, words_, wrong);
    ZeltCameraRule(*camera, words_.camera_on(), decided_available_, availability_changed_, wrong);
  }
  CheckPushes(state, wrong);
  if (state.running) {
    ZeltSubscriptions(state, words_, wrong);
    CheckMirror(host, state, wrong);
  }
  CameraRenderersLetGo(wrong);
  std::vector<std::string> prefixed;
  Prefixed("the engine does not follow the page", wrong, prefixed);
  return prefixed;
}

void PageModel::CheckPushes(const zelt::control::EngineState& state, std::vector<std::string>& wrong) {
  const zelt::control::SendStreamState* stream = CameraStream(state);
  const uint64_t made = stream ? stream->pushesMade : 0;
  const zelt::control::SendStreamState* published = PublishedCamera(state);
  const bool to_push = published && !published->capturing;
  // Fewer than before: another engine counts afresh.
  if (made > pushes_made_ && !was_to_push_ && !to_push) {
    wrong.push_back("Zelt: the placeholder was pushed " + std::to_string(made - pushes_made_) +
                    " time(s) since the last step, while the camera stream " +
                    (published ? "captures the camera" : "is not published"));
  }
  pushes_made_ = made;
  was_to_push_ = to_push;
}

namespace {

// Frames a view draws after a check begins before its mirroring counts:
// one may have been on its way as the mirroring changed.
constexpr uint64_t kMirrorFrames = 3;
constexpr std::chrono::seconds kMirrorSettle(2);

// Whether the camera's view must be drawn mirrored now: yes while the
// camera stream sends the camera into it, no while it sends the pushed
// placeholder; nullopt when it sends neither.
std::optional<bool> MirrorOfCameraView(const zelt::control::EngineState& state) {
  const zelt::control::SendStreamState* camera = CameraStream(state);
  if (!camera || !camera->previewing || !camera->hasRenderer) return std::nullopt;
  if (camera->capturing) return CameraAvailable() ? std::optional(true) : std::nullopt;
  return PublishedCamera(state) ? std::optional(false) : std::nullopt;
}

}  // namespace

void PageModel::CheckMirror(host::Host& host, const zelt::control::EngineState& state,
                            std::vector<std::string>& wrong) {
  const std::optional<uint32_t> user = words_.camera_view_user();
  const std::optional<bool> mirrored = MirrorOfCameraView(state);
  if (!user || !mirrored) return;
  host::GraphicsHost& graphics = *host.graphics();
  const auto off = [&](PP_Instance view) {
    const std::optional<bool> reflected = graphics.ShowsReflected(view);
    return reflected && *reflected != *mirrored;
  };
  // The user's "Cam" views that show otherwise, and what they had shown.
  std::map<PP_Instance, uint64_t> shown;
  for (const auto& [element, view] : views_) {
    if (view.engine != engines_made_ || CutMark(view.mark) != kCameraMark || AttributeUid(view.uid) != *user) {
      continue;
    }
    const uint64_t frames = graphics.FramesShown(element);
    const auto still = still_views_.find(element);
    if (still != still_views_.end() && still->second == frames) continue;
    if (off(element)) shown[element] = frames;
  }
  if (shown.empty()) return;
  // A change of mirroring handed to the main thread, or a frame drawn
  // before it, settles within a few frames.
  const auto settled = [&] {
    for (const auto& [element, frames] : shown) {
      if (off(element) && graphics.FramesShown(element) < frames + kMirrorFrames) return false;
    }
    return true;
  };
  host.RunUntil(settled, kMirrorSettle);
  zelt::control::FlushDue();
  // The stream sends otherwise now: the room moved meanwhile.
  if (MirrorOfCameraView(zelt::control::State()) != mirrored) return;
  for (const auto& [element, frames] : shown) {
    if (!off(element)) continue;
    if (graphics.FramesShown(element) < frames + kMirrorFrames) {
      still_views_[element] = graphics.FramesShown(element);
      continue;
    }
    wrong.push_back("Zelt: the camera's view of user " + std::to_string(*user) + " is drawn " +
                    (*mirrored ? "unmirrored while it shows the camera" : "mirrored while it shows the placeholder"));
  }
}

}  // namespace session_checks
