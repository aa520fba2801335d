#ifndef TESTS_SUPPORT_LEFT_BEHIND_H_
#define TESTS_SUPPORT_LEFT_BEHIND_H_

// What a page session leaves in the simulated engines, read back from the
// stand-ins, for the page-session fuzzer and the engine stress test. Each
// answer lists what is wrong, one line each, and is empty when nothing is.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace host {
class Host;
}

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
  // A new engine element: unmuted, the camera on, no view, no camera user.
  void Reset();
  // A message posted to the engine element (as JSON; not an object: no
  // command). Also notes what the devices allow now.
  void Command(const nlohmann::json& message);
  // A "preview" of this user the plug-in did not answer as done (the SDK
  // refused it): the element's camera view went with it.
  void PreviewFailed(uint32_t uid);
  // A video element of these attributes removed.
  void ViewRemoved(std::string_view uid_attribute, std::string_view mark_attribute);
  // After each step: whether capture was refused at some step since the
  // last word on that medium.
  void NoteDevices();

  bool mute() const { return mute_; }
  bool microphone_was_missing() const { return microphone_was_missing_; }
  // The last "msg_w2n_set_video_enable" for "Cam", or the camera mask of a
  // "changeRole" that made the user a broadcaster (masked: off); unknown
  // when the steps cannot tell whether such a role change happened.
  std::optional<bool> camera_on() const { return camera_on_; }
  bool camera_was_missing() const { return camera_was_missing_; }
  // Whether removing a video element of these attributes may take the
  // camera: the "Cam" view of a user a "preview" or "changeRole" named.
  bool MayBeTheCamerasView(std::string_view uid_attribute, std::string_view mark_attribute) const;
  // The (user, cut mark) pairs "previewRemote" named whose view no removal
  // has ended since.
  const std::set<std::pair<uint32_t, std::string>>& remote_views() const { return remote_views_; }

 private:
  enum class Known { kNo, kYes, kUnknown };
  enum class Role { kNone, kBroadcaster, kAudience, kUnknown };
  void ChangeRole(uint32_t uid, int32_t role, bool mask);

  bool mute_ = false;
  bool microphone_was_missing_ = false;
  std::optional<bool> camera_on_ = true;
  bool camera_was_missing_ = false;
  // As the Zelt adapter keeps it: the role, and by user whether the plug-in
  // holds the "Cam" view a role change needs.
  Role role_ = Role::kNone;
  std::map<uint32_t, Known> camera_views_;
  std::set<uint32_t> camera_users_;
  std::set<std::pair<uint32_t, std::string>> remote_views_;
};

// While an engine element lives, what its engine does against the page's
// words:
// - what it publishes follows the last mute: the Agora kit's local mute
//   while an adapter listens; the Zelt camera stream's audio while it is
//   published in the joined room (also muted when the microphone was
//   refused since that command);
// - Zelt: while the camera stream is published in the joined room, it
//   captures exactly while the last camera word has the camera on (a
//   stopped capture is the placeholder's push; the placeholder may also
//   stand in while the camera was refused since that word);
// - Zelt: every subscribed receive stream draws into a renderer and is one
//   the page still has a view for.
// - the camera draws into no renderer the plug-in has let go (one the
//   engine alone still holds, which no element can ever show).
std::vector<std::string> WordsNotFollowed(const PageWords& words);

// After a "previewRemote" the plug-in answered as done: the Zelt stream of
// that user and mark is subscribed, into a renderer.
std::vector<std::string> RemotePreviewNotSubscribed(uint32_t uid, const std::string& mark);

// After a "preview" the plug-in answered as done, on Zelt in the joined
// room: a guest's camera stream is not published, previews nothing and has
// no renderer (the audience role); anyone else's is published.
std::vector<std::string> PreviewRoleNotTaken(bool guest);

// Whether the Zelt camera stream is published in the joined room with its
// capture stopped, and how many frames were pushed to it meanwhile.
bool ZeltPushesThePlaceholder();
uint64_t ZeltPushedFrames();

// The local camera as the engines hold it now: whether the Agora kit
// previews, into which renderer, with video enabled; whether the Zelt
// camera stream previews, into which renderer. Renderers compare by which
// one they are (a renderer let go meanwhile never equals a later one). A
// step about another view ("previewRemote", removing an element that is not
// the camera's) leaves it as it was.
struct Camera {
  std::string description;
  std::weak_ptr<const void> agora_renderer;
  std::weak_ptr<const void> zelt_renderer;
  bool operator==(const Camera& other) const;
};
Camera LocalCamera();
// "BEFORE became AFTER", saying so when only the renderer changed.
std::string CameraChange(const Camera& before, const Camera& after);

// Whether capture of the microphone (the camera) is now refused
// (restricted or denied), as the plug-in judges a microphone missing.
bool MicrophoneMissing();
bool CameraMissing();

// How the plug-in reads a page message's key as an integer and an element
// attribute as a number, and cuts a mark.
int32_t PageInt(const nlohmann::json& message, const char* key);
std::string PageText(const nlohmann::json& message, const char* key);
uint32_t AttributeUid(std::string_view text);
std::string CutMark(std::string_view mark);

}  // namespace session_checks

#endif  // TESTS_SUPPORT_LEFT_BEHIND_H_
