#ifndef ZELT_CONTROL_H_
#define ZELT_CONTROL_H_

// Steering of the simulated Zelt engine, for the page host and the tests:
// the room's other users and their streams, the local camera's picture,
// faults and the connection, and a read-back of what the engine was told.
// Any thread, but never from inside a delegate callback. Functions that
// answer a text answer an error text, or "" on success.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestPicture/I420Picture.h"
#include "ZeltMac/ZeltEngineKit.h"
#include "ZeltMac/ZeltStreamConfig.h"

namespace zelt::control {

// What a simulated camera or remote stream shows: the four quadrants of the
// test picture, or one solid colour; rotation in degrees (0, 90, 180, 270),
// as the SDK hands it to renderers.
enum class Pattern { kQuadrants, kSolid };
struct Picture {
  int32_t width = 640;
  int32_t height = 480;
  Pattern pattern = Pattern::kQuadrants;
  int32_t rotation = 0;
  picture::YuvColour colour = picture::kGreen;  // of a solid picture
};

bool EngineRunning();
// The running engine, or null.
std::shared_ptr<ZeltEngineKit> Engine();

// Another user publishes a stream under the mark ("Cam", "Rec", ...), named
// "<uid>_<mark>" in the room; publishing a mark again changes its picture.
std::string RemoteJoin(uint32_t uid, const std::string& mark, const Picture& picture);
// The user stops publishing that stream, or every stream (no mark).
std::string RemoteLeave(uint32_t uid, const std::optional<std::string>& mark);
// The user mutes or unmutes the audio of that stream.
std::string RemoteMute(uint32_t uid, const std::string& mark, bool mute);
// What the local camera shows from now on.
std::string SetCamera(const Picture& picture);
std::string RaiseWarning(int64_t code);
std::string RaiseError(int64_t code);
// The joined room's connection drops; the SDK then rejoins. Either
// happens at once; its report reaches the delegate `report_after` later on
// the clock, as one the SDK's thread has yet to deliver (after a leave,
// say). A stream published while the connection is lost connects after
// the rejoin.
std::string LoseConnection(std::chrono::milliseconds report_after = {});
std::string Rejoin(std::chrono::milliseconds report_after = {});
// The level (0..255) a user's microphone measures from the next volume
// report on; uid 0, or the joined user's own, is the local user.
std::string SetAudioLevel(uint32_t uid, uint32_t level);

// The server nodes a network test reports, in order.
struct NetworkNode {
  std::string server;
  uint32_t index = 0;
  float rtt = 0;
  bool current = false;
};
std::string SetNetworkNodes(std::vector<NetworkNode> nodes);

// The SDK calls that can be made to fail: from now on the call answers
// `result` and changes nothing; 0 lets it succeed again. A call that
// answers an object answers none instead. Holds for the process, so it
// may come before any engine exists.
enum class Call {
  kCreateEngine,  // the factory's sharedEngineWithAppId
  kJoinRoom,
  kStartPreview,  // the camera stream's
  kSetDevice,     // any device choice
};
void FailCall(Call call, int result);

// Waits until every callback queued so far, however delayed, has run
// (periodic reports aside).
void Flush();
// Waits only for the callbacks due by now on the clock (and those they
// queue for now): what has happened so far, not what is yet to come.
void FlushDue();

// Read-back.
enum class RoomState { kIdle, kJoining, kJoined, kLost };
struct SendStreamState {
  bool desktop = false;
  int captureType = 0;
  ZeltStreamConfig config;
  std::string userData;
  std::string streamName;
  int captureProfile = 0;
  int pushProfile = 0;
  int audioBitrate = 0;
  int videoBitrate = 0;
  bool hasRenderer = false;
  bool previewing = false;
  bool capturing = true;
  bool imagePreview = false;
  bool published = false;
  bool audioMute = false;
  uint64_t pushedFrames = 0;  // while capture was stopped
  // Every frame pushed, sent or dropped because the camera was captured.
  uint64_t pushesMade = 0;
  // Camera frames that left for the room: published, connected, previewing
  // and capturing, with a camera that delivers.
  uint64_t cameraFramesSent = 0;
  int64_t lastPushedTimeStampNs = 0;
  int64_t source = 0;
};
struct RecvStreamState {
  uint64_t uid = 0;
  std::string streamName;
  bool subscribed = false;
  bool hasRenderer = false;
};
struct EngineState {
  bool running = false;
  std::string appId;
  std::string logFile;
  bool rtcStats = false;
  int volumeIntervalMs = 0;
  int volumeSmooth = 0;
  bool serverTestMode = false;
  int transportType = 0;
  std::optional<uint32_t> networkNode;
  std::vector<uint32_t> networkNodeUpdates;  // every index chosen, in order
  int networkTestsStarted = 0;
  bool networkTestRunning = false;
  RoomState room = RoomState::kIdle;
  std::string certificate;  // of the last join
  std::string roomId;
  uint32_t uid = 0;
  std::vector<SendStreamState> sendStreams;  // in the order made
  std::vector<RecvStreamState> recvStreams;
  // Receive streams a leave ended that something outside the engine still
  // holds (the engine lets go of them with the room).
  std::vector<RecvStreamState> endedRecvStreamsHeld;
  std::map<int, std::string> devices;        // chosen device id by kind
  std::map<int, int> volumes;                // by kind
};
EngineState State();
// The renderer set on the first camera (not desktop) stream, or null: which
// one, where the state says only whether one is set.
std::shared_ptr<ZeltVideoSinkProtocol> CameraRenderer();

}  // namespace zelt::control

#endif
