// The simulated Zelt SDK on its own: one engine at a time, a room whose
// reports come later on the SDK's thread, streams, frames, devices and its
// log.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ZeltMac/ZeltMac.h"
#include "media_control.h"
#include "simulated_clock.h"
#include "zelt_control.h"

namespace {

using namespace std::chrono_literals;

// The certificate that joins accept. The join test shows that an uppercase form and a shorter form
// of it are refused, and the log test checks it never appears in the log.
constexpr const char* kCertificate = "0123456789abcdef0123456789abcdef";

// Records every callback as one line, and the threads they came on.
class RecordingDelegate : public ZeltDelegate {
 public:
  // Each callback becomes one line whose words the tests compare exactly, such as "join room-1
  // 1001".
  void onJoinRoomSuccessWithRoomId(ZeltEngineKit*, const std::string& roomId, uint64_t uid, int64_t) override {
    Record("join " + roomId + " " + std::to_string(uid));
  }
  void onRejoinRoomSuccessWithRoomId(ZeltEngineKit*, const std::string& roomId, uint64_t uid, int64_t) override {
    Record("rejoin " + roomId + " " + std::to_string(uid));
  }
  void onLeaveRoom(ZeltEngineKit*, const ZeltStats&) override { Record("leave"); }
  void rtcEngineOnConnectionLost(ZeltEngineKit*) override { Record("lost"); }
  void onWarning(ZeltEngineKit*, int64_t code, const std::string&) override {
    Record("warning " + std::to_string(code));
  }
  void onError(ZeltEngineKit*, int64_t code, const std::string&) override { Record("error " + std::to_string(code)); }
  void onUpdateRemotePublishers(ZeltEngineKit*, const ns::Value& publishers) override {
    Record("publishers " + publishers.JSONString());
  }
  // Line form "send <state> <streamName> <userData>"; a publish is expected to show state 1 and
  // then state 3.
  void didChangeSendStreamState(ZeltEngineKit*, int state, const std::shared_ptr<ZeltSendStream>& stream) override {
    Record("send " + std::to_string(state) + " " + stream->getStreamName() + " " + stream->getUserData());
  }
  void didChangeRecvStreamState(ZeltEngineKit*, int state, const std::shared_ptr<ZeltRecvStream>& stream) override {
    Record("recv " + std::to_string(state) + " " + stream->getStreamName() + " " + stream->getUserData());
  }
  void audioMuteStateWithUserId(ZeltEngineKit*, uint64_t uid, const std::string& name, bool mute) override {
    Record("mute " + std::to_string(uid) + " " + name + " " + (mute ? "1" : "0"));
  }
  // The decoded size is truncated to ints, so 1280 x 720 reads as "1280x720".
  void onFirstRemoteVideoDecodedOfRecvStream(ZeltEngineKit*, const std::shared_ptr<ZeltRecvStream>& stream,
                                             ZeltVideoSinkProtocol*, CGSize size, int64_t) override {
    Record("decoded " + stream->getStreamName() + " " + std::to_string(int(size.width)) + "x" +
           std::to_string(int(size.height)));
  }
  // One line per report, with userId:volume pairs in the order the speakers came.
  void reportRemoteAudioVolumeIndicationOfSpeakers(ZeltEngineKit*, const std::vector<ZeltAudioVolumeInfo>& speakers,
                                                   int) override {
    std::string line = "remote volumes";
    for (const auto& speaker : speakers)
      line += " " + std::to_string(speaker.stream()->getUserId()) + ":" + std::to_string(speaker.volume());
    Record(line);
  }
  void didNetworkTestGetServerName(ZeltEngineKit*, const std::string& server, uint32_t index, float, bool) override {
    Record("node " + server + " " + std::to_string(index));
  }
  void rtcEngineDidNetworkTestFinished(ZeltEngineKit*) override { Record("test finished"); }

  // Lines recorded so far that begin with the prefix ("" for all).
  std::vector<std::string> Lines(const std::string& prefix = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (const std::string& line : lines_) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  // Waits until the exact line appears anywhere among those recorded, and returns false after the
  // timeout. Call Clear first when an earlier identical line must not count.
  bool WaitFor(const std::string& line, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }
  // True when any callback ran on the given thread; this is used to show that reports never arrive
  // on the test's thread.
  bool CalledOn(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_.count(thread) > 0;
  }

 private:
  // Records the line and its thread under the lock, then wakes every waiter so WaitFor rechecks
  // its condition.
  void Record(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
    threads_.insert(std::this_thread::get_id());
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;     // guarded by mutex_
  std::set<std::thread::id> threads_;  // guarded by mutex_
};

// Counts frames and remembers the last one.
class CountingRenderer : public ZeltVideoSinkProtocol {
 public:
  // Counts frames, keeps the last frame's width, rotation and first Y byte, and notes whether any
  // frame ran on the thread that built the renderer.
  void renderI420RawData(std::shared_ptr<ZeltI420Buffer> buffer, int64_t rotation) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    width_ = buffer->width();
    rotation_ = rotation;
    y_ = buffer->dataY()[0];
    // OR keeps the flag set once a single frame has arrived on that thread.
    main_thread_ |= std::this_thread::get_id() == main_;
    changed_.notify_all();
  }
  // The count is a running total, so callers pass frames() plus the number of new frames they
  // want.
  bool WaitForFrames(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return frames_ >= count; });
  }
  int frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  int width() {
    std::lock_guard<std::mutex> lock(mutex_);
    return width_;
  }
  int64_t rotation() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rotation_;
  }
  int y() {
    std::lock_guard<std::mutex> lock(mutex_);
    return y_;
  }
  bool main_thread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return main_thread_;
  }

 private:
  // The thread that constructs the renderer, which in these tests is the test's own thread.
  const std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  int frames_ = 0;            // guarded by mutex_
  int width_ = 0;             // guarded by mutex_
  int64_t rotation_ = 0;      // guarded by mutex_
  int y_ = 0;                 // guarded by mutex_
  bool main_thread_ = false;  // guarded by mutex_
};

class ZeltStandInTest : public ::testing::Test {
 protected:
  // Resets the simulated machine before the engine is created. The volume indication interval
  // starts at 0 in every test; one test later raises it to 200.
  void SetUp() override {
    media::control::Reset();
    engine_ = ZeltEngineKitFactory::sharedEngineWithAppId("1", &delegate_);
    engine_->enableAudioVolumeIndicationWithInterval(0, 0);
  }
  // destory ends the shared engine, so the next SetUp gets a new one.
  void TearDown() override {
    ZeltEngineKitFactory::destory();
    media::control::Reset();
  }

  // Asserts that the join is accepted and reported. It then flushes, so reports queued behind the
  // join, such as the publisher list, arrive before the test goes on.
  void Join(uint32_t uid = 1001) {
    ASSERT_EQ(engine_->joinRoomWithCertificate(kCertificate, "room-1", "", uid), 0);
    ASSERT_TRUE(delegate_.WaitFor("join room-1 " + std::to_string(uid)));
    zelt::control::Flush();
  }

  RecordingDelegate delegate_;
  std::shared_ptr<ZeltEngineKit> engine_;
};

TEST_F(ZeltStandInTest, OneEngineUntilItEnds) {
  RecordingDelegate other;
  // While an engine runs, the factory hands back that same engine, whichever delegate is passed.
  EXPECT_EQ(ZeltEngineKitFactory::sharedEngineWithAppId("1", &other), engine_);
  EXPECT_TRUE(zelt::control::EngineRunning());
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  ZeltEngineKitFactory::destory();
  EXPECT_FALSE(zelt::control::EngineRunning());
  // After destory, the old engine handle and its streams refuse calls with
  // kZeltErrorNotInitialized.
  EXPECT_EQ(engine_->joinRoomWithCertificate(kCertificate, "room-1", "", 1), kZeltErrorNotInitialized);
  EXPECT_EQ(camera->startPreview(), kZeltErrorNotInitialized);
  EXPECT_EQ(zelt::control::RemoteJoin(7, "Cam", {}), "no Zelt engine is running");
  EXPECT_NE(ZeltEngineKitFactory::sharedEngineWithAppId("1", &delegate_), engine_) << "a new engine";
}

TEST_F(ZeltStandInTest, JoinsAreCheckedThenReportedLaterOnTheSdksThread) {
  struct Case {
    std::string certificate;
    std::string room;
    uint32_t uid;
    int status;
  };
  const std::vector<Case> refused = {
      {"0123456789ABCDEF0123456789ABCDEF", "room-1", 1, kZeltErrorInvalidCertificate},
      {"0123456789abcdef", "room-1", 1, kZeltErrorInvalidCertificate},
      {kCertificate, "", 1, kZeltErrorInvalidArgument},
      {kCertificate, "room-1", 0, kZeltErrorInvalidArgument},
  };
  // These joins are refused synchronously, with no report.
  for (const Case& c : refused) EXPECT_EQ(engine_->joinRoomWithCertificate(c.certificate, c.room, "", c.uid), c.status);
  // 3000000000 is above the int32 range but is a valid uint32 uid.
  EXPECT_EQ(engine_->joinRoomWithCertificate(kCertificate, "room-1", "", 3000000000u), 0);
  // A second join is refused even before the first join has been reported.
  EXPECT_EQ(engine_->joinRoomWithCertificate(kCertificate, "room-1", "", 5), kZeltErrorAlreadyInRoom);
  ASSERT_TRUE(delegate_.WaitFor("join room-1 3000000000"));
  // The join was reported on another thread, never on the test's own thread.
  EXPECT_FALSE(delegate_.CalledOn(std::this_thread::get_id()));
  zelt::control::Flush();
  // With nobody publishing, the publisher list reads as null.
  EXPECT_EQ(delegate_.Lines("publishers"), std::vector<std::string>{"publishers null"}) << "nobody publishes";
}

// FlushDue runs only the reports whose time has come on the simulated clock, and advancing one
// second is enough for the join's report.
TEST_F(ZeltStandInTest, FlushDueRunsWhatIsDueByTheClock) {
  ASSERT_EQ(engine_->joinRoomWithCertificate(kCertificate, "room-1", "", 1001), 0);
  // Well past the join's report, as a fuzzer moves time.
  ns::control::AdvanceClock(std::chrono::seconds(1));
  zelt::control::FlushDue();
  EXPECT_EQ(delegate_.Lines("join"), std::vector<std::string>{"join room-1 1001"});
}

TEST_F(ZeltStandInTest, PublisherListsAreSnapshotsWithTheLocalStreams) {
  // User 7 is already in the room and publishing before the local join.
  ASSERT_EQ(zelt::control::RemoteJoin(7, "Cam", {}), "");
  Join();
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  camera->setUserData("Cam");
  // Clears the join's lines so that only what the publish raises is compared.
  delegate_.Clear();
  ASSERT_EQ(camera->publishStreamWithAudioMute(true), 0);
  ASSERT_TRUE(delegate_.WaitFor("mute 1001 1001_Cam 1"));
  const std::string remote = R"({"userId":7,"streamInfos":[{"streamName":"7_Cam","streamSrc":"Cam","mute":false}]})";
  const std::string local =
      R"({"userId":1001,"streamInfos":[{"streamName":"1001_Cam","streamSrc":"Cam","mute":true}]})";
  // A publish reports the send states 1 and then 3, then a publisher list with the local user
  // before the remote one, then the local mute state. Stream names are "<uid>_<userData>".
  EXPECT_EQ(delegate_.Lines(), (std::vector<std::string>{
                                   "send 1 1001_Cam Cam",
                                   "send 3 1001_Cam Cam",
                                   "publishers [" + local + "," + remote + "]",
                                   "mute 1001 1001_Cam 1",
                               }));
  delegate_.Clear();
  // A remote mute and then a leave each send a list. Only the second list, sent after the leave,
  // drops user 7; the earlier line keeps its own snapshot.
  ASSERT_EQ(zelt::control::RemoteMute(7, "Cam", true), "");
  ASSERT_EQ(zelt::control::RemoteLeave(7, std::nullopt), "");
  zelt::control::Flush();
  const std::vector<std::string> lists = delegate_.Lines("publishers");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1], "publishers [" + local + "]");
  EXPECT_EQ(delegate_.Lines("mute"), std::vector<std::string>{"mute 7 7_Cam 1"});
  // A second leave by the same user is refused with a message.
  EXPECT_EQ(zelt::control::RemoteLeave(7, std::nullopt), "user 7 publishes nothing");
}

TEST_F(ZeltStandInTest, FramesReachRenderersInDegreesOnTheSdksThreads) {
  // The camera's rotation reaches the renderer unchanged (90), together with the width, 320.
  ASSERT_EQ(zelt::control::SetCamera({320, 240, zelt::control::Pattern::kQuadrants, 90}), "");
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  auto local = std::make_shared<CountingRenderer>();
  camera->setVideoRenderer(local);
  EXPECT_EQ(camera->startPreview(), 0);
  ASSERT_TRUE(local->WaitForFrames(2));
  EXPECT_EQ(local->width(), 320);
  EXPECT_EQ(local->rotation(), 90);
  EXPECT_FALSE(local->main_thread());

  // A remote screen stream: its frames once subscribed, then its size.
  ASSERT_EQ(zelt::control::RemoteJoin(7, "Rec", {1280, 720, zelt::control::Pattern::kSolid, 0}), "");
  // A remote view is refused before the join and for a stream name nobody publishes.
  EXPECT_EQ(engine_->startRemoteViewWithUId(7, "7_Rec", nullptr), nullptr) << "not in a room yet";
  Join();
  EXPECT_EQ(engine_->startRemoteViewWithUId(7, "7_Cam", nullptr), nullptr) << "no such stream";
  auto remote = std::make_shared<CountingRenderer>();
  std::shared_ptr<ZeltRecvStream> screen = engine_->startRemoteViewWithUId(7, "7_Rec", remote);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->getUserData(), "Rec");
  // No frames are delivered until the stream is subscribed.
  EXPECT_EQ(remote->frames(), 0) << "not subscribed";
  screen->subscribeStream();
  ASSERT_TRUE(delegate_.WaitFor("decoded 7_Rec 1280x720"));
  ASSERT_TRUE(delegate_.WaitFor("recv 3 7_Rec Rec"));
  EXPECT_EQ(remote->width(), 1280);
  EXPECT_EQ(remote->y(), 145) << "solid green";

  // Leaving the room ends the receive stream; the camera goes on.
  engine_->leaveRoom();
  // One whole frame period after leaving, then three more.
  ASSERT_TRUE(local->WaitForFrames(local->frames() + 2));
  const int frames = remote->frames();
  ASSERT_TRUE(local->WaitForFrames(local->frames() + 3));
  // Three more camera frames without any remote frame show that the receive stream stopped.
  EXPECT_EQ(remote->frames(), frames);
  EXPECT_TRUE(zelt::control::State().recvStreams.empty());
  // Ended, but held here: the read-back says so until it is let go.
  const std::vector<zelt::control::RecvStreamState> held = zelt::control::State().endedRecvStreamsHeld;
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].uid, 7u);
  EXPECT_EQ(held[0].streamName, "7_Rec");
  screen.reset();
  EXPECT_TRUE(zelt::control::State().endedRecvStreamsHeld.empty());
}

// Camera frames count as sent only while they leave for the room:
// published, connected and captured.
TEST_F(ZeltStandInTest, CameraFramesCountAsSentOnlyWhileTheyLeaveForTheRoom) {
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  camera->setUserData("Cam");
  auto local = std::make_shared<CountingRenderer>();
  camera->setVideoRenderer(local);
  ASSERT_EQ(camera->startPreview(), 0);
  // Reads the first send stream's counter; at() throws if there is no stream.
  const auto sent = [] { return zelt::control::State().sendStreams.at(0).cameraFramesSent; };
  ASSERT_TRUE(local->WaitForFrames(2));
  // Preview alone renders frames but does not count them as sent.
  EXPECT_EQ(sent(), 0u) << "not published";

  Join();
  ASSERT_EQ(camera->publishStreamWithAudioMute(false), 0);
  ASSERT_TRUE(local->WaitForFrames(local->frames() + 2));
  EXPECT_GT(sent(), 0u);

  // Counted under the engine's lock: nothing counts once the loss returns.
  ASSERT_EQ(zelt::control::LoseConnection(), "");
  const uint64_t lost = sent();
  ASSERT_TRUE(local->WaitForFrames(local->frames() + 3));
  EXPECT_EQ(sent(), lost) << "the connection is lost";

  ASSERT_EQ(zelt::control::Rejoin(), "");
  ASSERT_TRUE(local->WaitForFrames(local->frames() + 2));
  // Counting resumes after the rejoin without the stream being published again.
  EXPECT_GT(sent(), lost) << "sent again at the rejoin";
}

// Pushes count as made whatever becomes of them, and as sent only while
// the camera is not captured.
TEST_F(ZeltStandInTest, PushesCountAsMadeAndAsSentApart) {
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  const auto pushed = [] {
    const zelt::control::SendStreamState state = zelt::control::State().sendStreams.at(0);
    return std::pair(state.pushesMade, state.pushedFrames);
  };
  // Three pushes: one while capturing, one with a frame after capture stops, and one null.
  // pushesMade ends at 2 because the null push is not counted, and pushedFrames ends at 1 because
  // only the push made while not capturing is counted.
  auto frame = std::make_shared<ZeltVideoFrame>();
  camera->pushVideoWithVideoFrame(frame);
  EXPECT_EQ(pushed(), std::pair(uint64_t{1}, uint64_t{0})) << "dropped: the camera is captured";
  camera->stopCapture();
  camera->pushVideoWithVideoFrame(frame);
  camera->pushVideoWithVideoFrame(nullptr);
  EXPECT_EQ(pushed(), std::pair(uint64_t{2}, uint64_t{1})) << "no frame, no push";
}

// A connection report may reach the delegate later than the change it
// reports; a stream published while the connection is lost connects after
// the rejoin, as one published in the room does.
TEST_F(ZeltStandInTest, ConnectionReportsMayComeLateAndTheRejoinConnectsWhatWaited) {
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  camera->setUserData("Cam");
  Join();
  delegate_.Clear();
  // LoseConnection(1h) changes the room state at once, but the report to the delegate is due an
  // hour later on the simulated clock.
  ASSERT_EQ(zelt::control::LoseConnection(1h), "");
  zelt::control::FlushDue();
  EXPECT_EQ(zelt::control::State().room, zelt::control::RoomState::kLost) << "at once";
  EXPECT_TRUE(delegate_.Lines().empty()) << "not reported yet";
  ns::control::AdvanceClock(1h);
  zelt::control::FlushDue();
  EXPECT_EQ(delegate_.Lines(), std::vector<std::string>{"lost"});

  delegate_.Clear();
  // A stream published while the connection is lost reports only state 1, and its connection gives
  // up.
  ASSERT_EQ(camera->publishStreamWithAudioMute(false), 0);
  zelt::control::Flush();  // its connection gives up while lost
  // The rejoin's report is also delayed an hour. After it arrives, the waiting stream connects
  // (state 3), is listed, and reports its mute state, in that order.
  ASSERT_EQ(zelt::control::Rejoin(1h), "");
  zelt::control::FlushDue();
  EXPECT_EQ(delegate_.Lines(), std::vector<std::string>{"send 1 1001_Cam Cam"}) << "the rejoin not reported yet";
  ns::control::AdvanceClock(1h);
  ASSERT_TRUE(delegate_.WaitFor("mute 1001 1001_Cam 0"));
  const std::string listed = R"({"userId":1001,"streamInfos":[{"streamName":"1001_Cam","streamSrc":"Cam","mute":false}]})";
  EXPECT_EQ(delegate_.Lines(), (std::vector<std::string>{"send 1 1001_Cam Cam", "rejoin room-1 1001", "publishers null",
                                                         "send 3 1001_Cam Cam", "publishers [" + listed + "]",
                                                         "mute 1001 1001_Cam 0"}));

  // A report still on its way after a leave arrives all the same.
  delegate_.Clear();
  // A leave made while a lost report is still pending is reported first, and the pending lost
  // report still arrives after it.
  ASSERT_EQ(zelt::control::LoseConnection(1h), "");
  engine_->leaveRoom();
  ns::control::AdvanceClock(1h);
  zelt::control::Flush();
  EXPECT_EQ(delegate_.Lines(), (std::vector<std::string>{"leave", "lost"}));
}

TEST_F(ZeltStandInTest, TheCameraRendererReadsBackAsTheOneSet) {
  // Only a camera stream's renderer is read back; a renderer set on a desktop stream does not
  // count.
  EXPECT_EQ(zelt::control::CameraRenderer(), nullptr) << "no camera stream";
  std::shared_ptr<ZeltSendStream> screen = engine_->addDesktopStreamWithCaptureType(0, ZeltStreamConfig());
  screen->setVideoRenderer(std::make_shared<CountingRenderer>());
  EXPECT_EQ(zelt::control::CameraRenderer(), nullptr) << "a desktop stream is not the camera";
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  auto first = std::make_shared<CountingRenderer>();
  auto second = std::make_shared<CountingRenderer>();
  camera->setVideoRenderer(first);
  EXPECT_EQ(zelt::control::CameraRenderer(), first);
  camera->setVideoRenderer(second);
  EXPECT_EQ(zelt::control::CameraRenderer(), second);
  // Setting nullptr clears the camera renderer that is read back.
  camera->setVideoRenderer(nullptr);
  EXPECT_EQ(zelt::control::CameraRenderer(), nullptr);
}

TEST_F(ZeltStandInTest, DevicesAndVolumesAreTheSimulatedMachines) {
  std::shared_ptr<ZeltSendStream> camera = engine_->addCameraStreamWithCapVideoProfile(0, false, 0, false, 0, 0);
  // Plugs in a second camera, so enumerating cameras lists two, with the new one last.
  ASSERT_EQ(media::control::PlugDevice(media::control::DeviceKind::kCamera, {"camera-2", "USB Camera"}), "");
  const auto cameras = camera->enumerateDevices(kZeltDeviceCamera);
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[1]->deviceName(), "USB Camera");
  // Device kind 0 lists nothing.
  EXPECT_TRUE(camera->enumerateDevices(0).empty());
  EXPECT_EQ(camera->getSystemDefaultDeviceInfo(kZeltDeviceSpeaker)->deviceId(), "41");
  // The new default output device's number is read back as the speaker's string id, "57".
  ASSERT_TRUE(media::control::SetDefaultOutputDevice(57));
  EXPECT_EQ(camera->getSystemDefaultDeviceInfo(kZeltDeviceSpeaker)->deviceId(), "57");
  EXPECT_EQ(camera->setDevice(kZeltDeviceCamera, "camera-2"), 0);
  // An unknown device id and an unknown kind are refused with different errors.
  EXPECT_EQ(camera->setDevice(kZeltDeviceCamera, "camera-9"), kZeltErrorNoDevice);
  EXPECT_EQ(camera->setDevice(4, "camera-2"), kZeltErrorInvalidArgument);
  struct Case {
    int kind;
    int volume;
    int status;
  };
  // Kinds 2 and 3 accept volumes from 0 to 255 inclusive, and kind 1 is refused. A refused set
  // leaves the earlier value in place, so 255 and 128 are read back.
  for (const Case& c : std::vector<Case>{{2, 0, 0},
                                         {2, 255, 0},
                                         {3, 128, 0},
                                         {2, 256, kZeltErrorInvalidArgument},
                                         {3, -1, kZeltErrorInvalidArgument},
                                         {1, 10, kZeltErrorInvalidArgument}}) {
    EXPECT_EQ(camera->setDeviceVolume(c.kind, c.volume), c.status) << c.kind << " " << c.volume;
  }
  EXPECT_EQ(camera->getDeviceVolume(2), 255);
  EXPECT_EQ(camera->getDeviceVolume(3), 128);
}

TEST_F(ZeltStandInTest, ConnectionFaultsVolumesAndTheNetworkTestAreReported) {
  ASSERT_EQ(zelt::control::RemoteJoin(7, "Cam", {}), "");
  // A remote user's audio level can be set before the local join.
  ASSERT_EQ(zelt::control::SetAudioLevel(7, 99), "");
  // Losing the connection needs a joined room.
  EXPECT_EQ(zelt::control::LoseConnection(), "the engine is not connected to a room");
  Join();
  delegate_.Clear();
  ASSERT_EQ(zelt::control::RaiseWarning(1234), "");
  ASSERT_EQ(zelt::control::RaiseError(-5), "");
  ASSERT_EQ(zelt::control::LoseConnection(), "");
  ASSERT_EQ(zelt::control::Rejoin(), "");
  zelt::control::Flush();
  const std::string remote = R"({"userId":7,"streamInfos":[{"streamName":"7_Cam","streamSrc":"Cam","mute":false}]})";
  // Faults are reported in the order they were raised. The rejoin brings a fresh publisher list
  // that includes user 7.
  EXPECT_EQ(delegate_.Lines(), (std::vector<std::string>{"warning 1234", "error -5", "lost", "rejoin room-1 1001",
                                                         "publishers [" + remote + "]"}));

  // With the interval raised to 200, reports come on their own, and the test waits until one
  // carries user 7's level of 99.
  engine_->enableAudioVolumeIndicationWithInterval(200, 3);
  ASSERT_TRUE(delegate_.WaitFor("remote volumes 7:99"));

  ASSERT_EQ(zelt::control::SetNetworkNodes({{"a", 4, 10, false}, {"b", 5, 20, true}}), "");
  engine_->startNetworkTest();
  // A start made while a test is already running is ignored, so networkTestsStarted counts 1.
  engine_->startNetworkTest();  // one test at a time
  ASSERT_TRUE(delegate_.WaitFor("test finished"));
  // Each node is reported with its name and index, in the order the nodes were set.
  EXPECT_EQ(delegate_.Lines("node"), (std::vector<std::string>{"node a 4", "node b 5"}));
  EXPECT_EQ(zelt::control::State().networkTestsStarted, 1);
  engine_->startNetworkTest();
  // Stopping right after a start suppresses every report from that test.
  engine_->stopNetworkTest();
  zelt::control::Flush();
  EXPECT_EQ(delegate_.Lines("node").size(), 2u) << "a stopped test reports nothing";
  engine_->updateNetworkNodeWithIndex(5);
  EXPECT_EQ(zelt::control::State().networkNode, 5u);
}

TEST_F(ZeltStandInTest, TheLogGoesToItsFileAsWritten) {
  // Removes the whole directory first, so the log file and its Logs directory are created by
  // setLogFile itself.
  const std::string path = std::string(std::getenv("HOME")) + "/stand-in/Logs/ZeltLog";
  std::filesystem::remove_all(std::string(std::getenv("HOME")) + "/stand-in");
  // Logged before any file is set, so this line must not appear in the file.
  ZeltLog("before the file: %d", 1);
  engine_->setLogFile(path);
  // "%s%n" is passed as an argument and must be written out literally, not read as a format.
  ZeltLog("line %d of %s", 2, "%s%n");
  ASSERT_EQ(engine_->joinRoomWithCertificate(kCertificate, "room-1", "", 1001), 0);
  // The log is pointed away from the file before the file is read.
  engine_->setLogFile("");
  std::ifstream file(path);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log.find("before the file"), std::string::npos);
  EXPECT_NE(log.find("line 2 of %s%n\n"), std::string::npos);
  // Joining writes a line with the room and the uid, but not the certificate.
  EXPECT_NE(log.find("join room room-1 as 1001"), std::string::npos);
  EXPECT_EQ(log.find(kCertificate), std::string::npos) << "the certificate is a secret";
}

}  // namespace
