#ifndef TESTS_SUPPORT_LEFT_BEHIND_H_
#define TESTS_SUPPORT_LEFT_BEHIND_H_

// What a page session leaves in the simulated engines, read back from the
// stand-ins, for the page-session fuzzer and the engine stress test. Each
// answer lists what is wrong, one line each, and is empty when nothing is.

#include <chrono>
#include <string>
#include <vector>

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

// While an engine element lives: what its engine publishes follows the
// page's last successful mute command (`mute`). The Agora kit's local mute
// while an adapter listens; the Zelt camera stream's audio while it is
// published in the joined room, which may also be muted when the page had
// no microphone since that command (`microphone_was_missing`).
std::vector<std::string> MuteNotFollowed(bool mute, bool microphone_was_missing);

// The local camera as the engines hold it now, in one line: whether the
// Agora kit previews, into which renderer, with video enabled; whether the
// Zelt camera stream previews into a renderer. A step about another view
// ("previewRemote", removing an element that is not the camera's) leaves
// it as it was.
std::string LocalCamera();

// Whether capture of the microphone is now refused (restricted or denied),
// as the plug-in judges a microphone missing.
bool MicrophoneMissing();

}  // namespace session_checks

#endif  // TESTS_SUPPORT_LEFT_BEHIND_H_
