#ifndef TESTS_SUPPORT_LEFT_BEHIND_H_
#define TESTS_SUPPORT_LEFT_BEHIND_H_

// What a page session leaves in the simulated engines, read back from the
// stand-ins, for the page-session fuzzer and the engine stress test. Each
// answer lists what is wrong, one line each, and is empty when nothing is.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "zelt_control.h"

namespace session_checks {

// Once no engine element lives: the Agora kit (which outlives its
// adapters) previews nothing, is in no channel, holds no renderer, local
// or remote, has no listener and its local audio is not muted; the Zelt
// engine no longer runs; no run-loop timer or timer source still fires.
std::vector<std::string> LeftBehind();

// The same, after giving what is still winding down (a callback that holds
// the adapter a moment longer) up to the limit, the host's loop running.
std::vector<std::string> LeftBehindOnceSettled(host::Host& host,
                                               std::chrono::milliseconds limit = std::chrono::seconds(5));

// What the page has told its live engine element, taken from the messages
// it sent, read as the plug-in reads a page message's keys (an integer
// truncated from a double, anything of another kind 0, false or ""), never
// from the plug-in's answers.
class PageWords {
 public:
  // A message posted to the engine element (as JSON; not an object: no
  // command). Also notes what the devices allow now.
  void Command(const nlohmann::json& message);
  // A "preview" of this user the plug-in did not answer as done (the SDK
  // refused it): the element's camera view went with it.
  void PreviewFailed(uint32_t uid);
  // A video element of these attributes removed.
  void ViewRemoved(std::string_view uid_attribute, std::string_view mark_attribute);
  // After each step: whether the microphone was refused at some step since
  // the last mute.
  void NoteDevices();

  bool mute() const { return mute_; }
  bool microphone_was_missing() const { return microphone_was_missing_; }
  // The last "msg_w2n_set_video_enable" for "Cam", or the camera mask of a
  // "changeRole" that made the user a broadcaster (masked: off); unknown
  // when the steps cannot tell whether such a role change happened.
  std::optional<bool> camera_on() const { return camera_on_; }
  // Whether a camera word came since the last call.
  bool TakeCameraWord() { return std::exchange(camera_word_came_, false); }
  // Whether removing a video element of these attributes may take the
  // camera: the "Cam" view of a user a "preview" or "changeRole" named.
  bool MayBeTheCamerasView(std::string_view uid_attribute, std::string_view mark_attribute) const;
  // The (user, cut mark) pairs "previewRemote" named whose view no removal
  // has ended since.
  const std::set<std::pair<uint32_t, std::string>>& remote_views() const { return remote_views_; }
  // The user whose "Cam" view the camera draws into: named by the last
  // preview or role change that started the camera, until a guest's
  // preview, the audience role, a failed preview or the removal of that
  // user's view ends it. None when nothing draws, or the steps cannot tell.
  std::optional<uint32_t> camera_view_user() const {
    return camera_view_user_known_ ? camera_view_user_ : std::nullopt;
  }

 private:
  enum class Known { kNo, kYes, kUnknown };
  enum class Role { kNone, kBroadcaster, kAudience, kUnknown };
  void ChangeRole(uint32_t uid, int32_t role, bool mask, bool starts_camera);
  void SetCameraWord(std::optional<bool> on);
  // The camera's view ends with this user's.
  void CameraViewEnds(uint32_t uid);

  bool mute_ = false;
  bool microphone_was_missing_ = false;
  std::optional<bool> camera_on_ = true;
  bool camera_word_came_ = false;
  // As the Zelt adapter keeps it: the role, and by user whether the plug-in
  // holds the "Cam" view a role change needs.
  Role role_ = Role::kNone;
  std::map<uint32_t, Known> camera_views_;
  std::set<uint32_t> camera_users_;
  std::set<std::pair<uint32_t, std::string>> remote_views_;
  std::optional<uint32_t> camera_view_user_;
  bool camera_view_user_known_ = true;
};

// The page as the fuzzer and the engine stress test drive it: its
// elements, which one is the live engine element, the video elements with
// the attributes they were made with, and the page's words to the live
// engine element (a new one starts unmuted, with the camera on). Each step
// goes through it, and each answer lists what is wrong, one line each.
//
// After every step (Check), while an engine element lives:
// - what it publishes follows the last mute: the Agora kit's local mute
//   while an adapter listens; the Zelt camera stream's audio while it is
//   published (joined, or joined with the connection lost: the SDK keeps
//   it), also muted when the microphone was refused since that command;
// - Zelt, one camera rule: while the camera stream is published it captures
//   exactly when the last camera word has the camera on and a camera is
//   available (one is there, and capture is allowed), and the placeholder is
//   pushed otherwise (a stopped capture). Availability is taken as it was at
//   the last decision the page or the room made (the camera word, the
//   stream published anew by a join or a preview); while it has changed
//   since, either is right as long as the word is on;
// - Zelt: the placeholder is pushed only while the camera stream is
//   published and its capture stopped: no push is made between two steps
//   after both of which it was not to be (counted as made, since the
//   engine drops a push while the camera is captured);
// - Zelt: the camera's own view, while the camera stream sends frames into
//   it (the camera, or the placeholder while pushed), is drawn mirrored
//   exactly while it shows the camera: judged by the drawing itself
//   (host::GraphicsHost::ShowsReflected), once the view has drawn a few
//   frames more;
// - Zelt: every subscribed receive stream draws into a renderer and is one
//   the page still has a view for, and no receive stream a leave ended is
//   still held;
// - the camera draws into no renderer the plug-in has let go (one the
//   engine alone still holds, which no element can ever show).
// Around a step about another view ("previewRemote", removing a video
// element that cannot be the camera's), the local camera stays as it was;
// after a "previewRemote" or "preview" the plug-in answered as done, it was
// done (a broadcaster's preview publishes while joined, the connection lost
// or not), unless the room moves on another thread meanwhile; "Rec" on while
// the Zelt engine is in no room is not answered as a share; once an engine
// element is removed, nothing of it goes on (LeftBehindOnceSettled).
class PageModel {
 public:
  // With `room_moves_meanwhile`, another thread steers the room while steps
  // run, so what one answered command did may be undone before it is read.
  explicit PageModel(bool room_moves_meanwhile = false) : room_moves_meanwhile_(room_moves_meanwhile) {}

  // An element the page embedded (none: the plug-in refused it).
  void Embedded(std::optional<PP_Instance> element, const host::Attributes& attributes);
  // A message to an element, sent by `post`.
  std::vector<std::string> Post(host::Host& host, PP_Instance element, const nlohmann::json& message,
                                const std::function<void()>& post);
  // Removes an element through the host.
  std::vector<std::string> Remove(host::Host& host, PP_Instance element);
  // After every step, once the Zelt engine has run what is due (and, for a
  // receive stream a leave ended, once the host's loop has run a moment).
  std::vector<std::string> Check(host::Host& host);

  PP_Instance engine() const { return engine_; }

 private:
  struct View {
    std::string uid;   // attribute, as given
    std::string mark;  // attribute, as given
    int engine = 0;    // the engine element it was made under, which takes it along
  };
  void CheckAnswered(const nlohmann::json& message, std::vector<std::string>& wrong);
  void CheckPushes(const zelt::control::EngineState& state, std::vector<std::string>& wrong);
  void CheckMirror(host::Host& host, const zelt::control::EngineState& state, std::vector<std::string>& wrong);

  const bool room_moves_meanwhile_;
  std::map<PP_Instance, View> views_;
  PP_Instance engine_ = 0;  // the live engine element, if any
  int engines_made_ = 0;
  PageWords words_;  // told the live engine element
  // The camera rule's last decision.
  bool was_published_ = false;
  bool decided_available_ = true;
  bool availability_changed_ = false;
  // The Zelt camera stream's pushes made, and whether it was to push, at
  // the last check.
  uint64_t pushes_made_ = 0;
  bool was_to_push_ = false;
  // Camera views found not drawing during a mirror check, with the frames
  // they had shown then: not waited for again until they show another.
  std::map<PP_Instance, uint64_t> still_views_;
};

// Whether the Zelt camera stream is published with its capture stopped,
// and how many frames were pushed to it meanwhile.
bool ZeltPushesThePlaceholder();
uint64_t ZeltPushedFrames();

}  // namespace session_checks

#endif  // TESTS_SUPPORT_LEFT_BEHIND_H_
