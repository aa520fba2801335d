#ifndef AGORA_CONTROL_H_
#define AGORA_CONTROL_H_

// Steering of the simulated Agora engine, for the page host and the tests:
// remote users and what they send, what the local camera delivers, reports
// on demand, failing calls, and a look at the engine's state. Any thread.
// Everything acts on the process's engine; functions that answer a text
// answer "" on success, else what was wrong (no engine yet, bad values).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AgoraRtcKit/AgoraObjects.h"
#include "AgoraRtcKit/AgoraTypes.h"
#include "AgoraRtcKit/AgoraVideoSinkProtocol.h"
#include "TestPicture/I420Picture.h"

namespace agora::control {

enum class Pattern { kQuadrants, kSolid };

// A picture some camera sends, as packed I420 frames.
struct Picture {
  // 0 x 0 for the local camera: the chosen video profile's size.
  int32_t width = 0;
  int32_t height = 0;
  Pattern pattern = Pattern::kQuadrants;
  picture::YuvColour colour = picture::kGreen;  // of a solid picture
  int64_t rotation = 0;                         // quarter turns clockwise, 0 to 3
  bool operator==(const Picture&) const;
};
inline constexpr int32_t kMaxPictureSide = 4096;
// What a remote user sends unless told otherwise.
inline constexpr int32_t kDefaultRemoteWidth = 320;
inline constexpr int32_t kDefaultRemoteHeight = 240;

// Whether the process has its engine, and whether a delegate listens.
bool EngineExists();
bool EngineInUse();
// The application id the engine was made with ("" before).
std::string AppId();
// Stops the engine (leaves, stops the preview, lets go of renderers) and
// forgets it: the next sharedEngineWithAppId makes a fresh one. Failing
// calls succeed again.
void Reset();

// The kit calls made on the engine, in order, one line each, e.g.
// "setVideoProfile(20, NO)". Renderers and blocks show as "renderer",
// "block" or "nil"; a token shows only as "token" or "nil".
std::vector<std::string> Calls();
void ClearCalls();

// The kit calls that can be made to fail: from now on the call changes
// nothing and answers `result`; 0 lets it succeed again. Holds for the
// process, so it may come before the engine is made.
enum class Call { kEnableVideo, kEnableAudioVolumeIndication, kJoinChannel, kStartPreview, kSetDevice };
void FailCall(Call call, int result);

// Remote users of the channel (uid 1 to 4294967295). While the local user
// is in the channel the delegate hears of each, and each sends its picture
// to the renderer set for it, on the engine's render thread.
std::string RemoteJoin(uint64_t uid, const Picture& picture);
std::string RemoteLeave(uint64_t uid);
// What the local camera delivers while previewing, on its capture thread.
std::string SetCamera(const Picture& picture);
// How loud a user speaks, 0 to 255, as the next volume reports give it;
// uid 0, or the local user's own while in the channel, is the local user.
std::string SetSpeakingVolume(uint64_t uid, int volume);

// Waits until every report the engine has made so far (volumes, channel
// statistics, network quality) is on the main queue, so that the main run
// loop's next pass delivers it: what comes after was made after this call.
void FlushReports();

// Delegate messages now (through the main queue), whatever the channel.
std::string ReportNetworkQuality(uint64_t uid, AgoraNetworkQuality txQuality, AgoraNetworkQuality rxQuality);
std::string ReportRtcStats(const AgoraChannelStats& stats);
std::string RaiseWarning(AgoraWarningCode code);
std::string RaiseError(AgoraErrorCode code);
enum class Connection { kInterrupted, kLost, kBanned };
std::string RaiseConnection(Connection connection);

// The engine now (all false, 0 and empty before there is one).
struct State {
  bool joined = false;
  std::string channel;
  uint64_t uid = 0;
  bool previewing = false;
  bool videoEnabled = false;
  bool audioEnabled = false;
  bool localAudioMuted = false;
  bool dualStream = false;
  std::string parameters;
  int64_t channelProfile = 0;
  int64_t clientRole = 0;
  int64_t videoProfile = 0;
  bool swapWidthAndHeight = false;
  int64_t volumeIndicationInterval = 0;
  std::vector<uint64_t> remoteUsers;
  // The users a remote renderer is set for, whether or not they are in the
  // channel.
  std::vector<uint64_t> renderedUsers;
};
State CurrentState();
// The renderers the engine holds now (null: none).
std::shared_ptr<AgoraVideoSinkProtocol> LocalRenderer();
std::shared_ptr<AgoraVideoSinkProtocol> RemoteRenderer(uint64_t uid);
// The device chosen with setDevice ("" none).
std::string SelectedDevice(AgoraMediaDeviceType type);

}  // namespace agora::control

#endif
