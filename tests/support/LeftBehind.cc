#include "LeftBehind.h"

#include <algorithm>
#include <sstream>

#include "AVFoundation/AVCaptureDevice.h"
#include "Host.h"
#include "agora_control.h"
#include "dispatch_control.h"
#include "foundation_control.h"
#include "zelt_control.h"

namespace session_checks {

namespace {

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

void ZeltMute(bool mute, bool microphone_was_missing, std::vector<std::string>& wrong) {
  const zelt::control::EngineState state = zelt::control::State();
  if (!state.running || state.room != zelt::control::RoomState::kJoined) return;
  const auto camera = std::find_if(state.sendStreams.begin(), state.sendStreams.end(),
                                   [](const zelt::control::SendStreamState& s) { return !s.desktop; });
  if (camera == state.sendStreams.end() || !camera->published || camera->audioMute == mute) return;
  if (camera->audioMute && microphone_was_missing) return;
  wrong.push_back(std::string("Zelt: the camera stream publishes its audio ") + MuteWord(camera->audioMute) +
                  ", the page's last word " + MuteWord(mute));
}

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

std::vector<std::string> MuteNotFollowed(bool mute, bool microphone_was_missing) {
  std::vector<std::string> wrong;
  AgoraMute(mute, wrong);
  ZeltMute(mute, microphone_was_missing, wrong);
  return wrong;
}

std::string LocalCamera() {
  std::string camera;
  if (agora::control::EngineInUse()) {
    const agora::control::State state = agora::control::CurrentState();
    std::ostringstream renderer;
    renderer << agora::control::LocalRenderer().get();
    camera += std::string("Agora: ") + (state.previewing ? "previewing" : "not previewing") + " into renderer " +
              renderer.str() + (state.videoEnabled ? ", video enabled" : ", video disabled");
  }
  const zelt::control::EngineState state = zelt::control::State();
  for (const zelt::control::SendStreamState& stream : state.sendStreams) {
    if (stream.desktop) continue;
    camera += std::string("Zelt: ") + (stream.previewing ? "previewing" : "not previewing") +
              (stream.hasRenderer ? " into a renderer" : " into none");
    break;
  }
  return camera;
}

bool MicrophoneMissing() {
  const av::AVAuthorizationStatus status = av::AVCaptureDevice::authorizationStatusForMediaType(av::AVMediaTypeAudio);
  return status == av::AVAuthorizationStatusRestricted || status == av::AVAuthorizationStatusDenied;
}

}  // namespace session_checks
