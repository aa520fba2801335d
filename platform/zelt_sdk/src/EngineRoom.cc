// The engine's room: joining and leaving, the other users, the publisher
// reports, the connection, faults, volume and statistics reports, and the
// network test.

#include <algorithm>
#include <cctype>

#include "Engine.h"
#include "EngineRegistry.h"
#include "RecvStream.h"
#include "RoomStream.h"
#include "SdkLog.h"
#include "SendStream.h"
#include "ZeltMac/ZeltTypes.h"

namespace zelt {

namespace {

// A join reports success on the callback thread after this delay.
constexpr std::chrono::milliseconds kJoinDelay(20);
// Node n of a test reports at (n+1) steps. With three nodes the reports come at 40, 80 and 120 ms,
// and the finish at 160 ms.
constexpr std::chrono::milliseconds kNetworkTestStep(40);
constexpr std::chrono::milliseconds kStatsPeriod(2000);
// IsCertificate needs exactly this many characters.
constexpr size_t kCertificateLength = 32;
// The level reported for a user who has no entry set through SetAudioLevel.
constexpr uint32_t kDefaultAudioLevel = 20;
constexpr uint32_t kMaxAudioLevel = 255;
// The local user's audio level is kept under this uid, whatever its own.
constexpr uint64_t kLocalUser = 0;
// Fixed figures every report carries. Received bitrate is in kbit/s and rates are in frames per
// second.
constexpr double kAppCpuUsage = 3.5;
constexpr double kTotalCpuUsage = 21.0;
constexpr uint64_t kSentFrameRate = 15;
constexpr uint64_t kReceivedFrameRate = 15;
constexpr uint64_t kReceivedBitrate = 480;

bool IsCertificate(const std::string& text) {
  // Each character must be a decimal digit or a lowercase a to f, so an uppercase letter fails.
  return text.size() == kCertificateLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

// For example, uid 7 with mark "Cam" gives "7_Cam". RemoteMute rebuilds the same name from the uid
// and mark.
std::string RemoteStreamName(uint64_t uid, const std::string& mark) { return std::to_string(uid) + "_" + mark; }

}  // namespace

// Joining and lost both count as out of the room.
bool Engine::InRoomLocked() const { return room_ == control::RoomState::kJoined; }

// Milliseconds since the latest join call, which the join, rejoin and user-joined callbacks
// report.
int64_t Engine::ElapsedLocked() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - join_started_)
      .count();
}

// The pointer points into remote_ and is invalid after any push_back or erase on it.
Engine::Publisher* Engine::FindPublisherLocked(uint64_t uid) {
  auto found = std::find_if(remote_.begin(), remote_.end(), [uid](const Publisher& p) { return p.uid == uid; });
  return found == remote_.end() ? nullptr : &*found;
}

Engine::RemoteStream* Engine::FindRemoteLocked(uint64_t uid, const std::string& streamName) {
  Publisher* publisher = FindPublisherLocked(uid);
  if (!publisher) return nullptr;
  for (RemoteStream& stream : publisher->streams) {
    if (stream.name == streamName) return &stream;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Joining and leaving

int Engine::joinRoomWithCertificate(const std::string& certificate, const std::string& roomId, const std::string&,
                                    uint32_t uid) {
  // A configured fault wins over every other check, even after End.
  if (std::optional<int> fault = EngineRegistry::Shared().Faults().Result(control::Call::kJoinRoom)) return *fault;
  std::lock_guard<std::mutex> lock(Mutex());
  // Checks run in this order, so a bad certificate while already in a room answers
  // kZeltErrorInvalidCertificate.
  if (ended_) return kZeltErrorNotInitialized;
  if (roomId.empty() || uid == 0) return kZeltErrorInvalidArgument;
  if (!IsCertificate(certificate)) return kZeltErrorInvalidCertificate;
  if (room_ != control::RoomState::kIdle) return kZeltErrorAlreadyInRoom;
  room_ = control::RoomState::kJoining;
  const uint64_t generation = ++room_generation_;
  join_started_ = std::chrono::steady_clock::now();
  certificate_ = certificate;
  room_id_ = roomId;
  uid_ = uid;
  // The room id and user id only: the certificate is the application's secret.
  SdkLog::Shared().Write("join room %s as %u", roomId.c_str(), uid);
  // Posted straight to the queue rather than through Post, so the join completes even when no
  // delegate is set.
  callbacks_.Post(kJoinDelay, [this, generation] { CompleteJoin(generation); });
  return kZeltOk;
}

void Engine::CompleteJoin(uint64_t generation) {
  std::string room_id;
  uint32_t uid;
  int64_t elapsed;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    // A leave, a new join or End since this task was posted bumps the generation, so this stale
    // completion does nothing.
    if (generation != room_generation_ || room_ != control::RoomState::kJoining) return;
    room_ = control::RoomState::kJoined;
    room_id = room_id_;
    uid = uid_;
    elapsed = ElapsedLocked();
  }
  // The success callback is queued before the publisher report at the same delay, so the delegate
  // hears the join first.
  Post(std::chrono::milliseconds(0),
       [this, room_id, uid, elapsed](ZeltDelegate& d) { d.onJoinRoomSuccessWithRoomId(this, room_id, uid, elapsed); });
  std::lock_guard<std::mutex> lock(Mutex());
  PostPublishersLocked();
}

void Engine::leaveRoom() {
  // Receive streams end with the room; their renderers go outside the lock.
  std::vector<std::shared_ptr<RecvStream>> ended;
  std::lock_guard<std::mutex> lock(Mutex());
  // Leaving while still joining cancels the pending CompleteJoin through the generation bump.
  if (ended_ || room_ == control::RoomState::kIdle) return;
  room_ = control::RoomState::kIdle;
  ++room_generation_;
  // Send streams stay added but stop being published and drop out of publisher reports.
  for (const auto& stream : send_streams_) {
    stream->state.published = false;
    stream->listed = false;
  }
  // Expired entries are pruned before new ones are added, so the list grows only by streams
  // someone still holds.
  std::erase_if(recv_streams_ended_, [](const std::weak_ptr<RecvStream>& stream) { return stream.expired(); });
  for (const auto& stream : recv_streams_) {
    stream->subscribed = false;
    recv_streams_ended_.push_back(stream);
  }
  // The streams now sit in `ended`, which was declared before the lock, so they are released after
  // it.
  ended.swap(recv_streams_);
  SdkLog::Shared().Write("leave room %s", room_id_.c_str());
  Post(std::chrono::milliseconds(0),
       [this](ZeltDelegate& d) { d.onLeaveRoom(this, ZeltStats(kAppCpuUsage, kTotalCpuUsage)); });
}

// ---------------------------------------------------------------------------
// Publisher reports

ns::Value Engine::PublishersLocked() const {
  ns::Value list = ns::Value::Array();
  auto entry = [](uint64_t uid) {
    ns::Value publisher = ns::Value::Dictionary();
    publisher.set("userId", ns::Value::Number(uid));
    publisher.set("streamInfos", ns::Value::Array());
    return publisher;
  };
  auto info = [](const std::string& name, const std::string& mark, bool mute) {
    ns::Value stream = ns::Value::Dictionary();
    stream.set("streamName", ns::Value::String(name));
    stream.set("streamSrc", ns::Value::String(mark));
    stream.set("mute", ns::Value::Bool(mute));
    return stream;
  };

  // The local user comes first, then the other users in the order they arrived.
  ns::Value local = entry(uid_);
  for (const auto& stream : send_streams_) {
    if (stream->listed) local.json()["streamInfos"].push_back(
        info(stream->state.streamName, stream->state.userData, stream->state.audioMute).json());
  }
  // The local entry appears only with a listed stream. A remote publisher always has a stream,
  // because RemoteLeave removes a publisher whose last stream goes.
  if (!local.json()["streamInfos"].empty()) list.append(local);
  for (const Publisher& publisher : remote_) {
    ns::Value remote = entry(publisher.uid);
    for (const RemoteStream& stream : publisher.streams) {
      remote.json()["streamInfos"].push_back(info(stream.name, stream.mark, stream.mute).json());
    }
    list.append(remote);
  }
  // Nobody publishing is reported as no list at all.
  return list.count() == 0 ? ns::Value() : list;
}

void Engine::PostPublishersLocked(Callback then, std::chrono::milliseconds delay) {
  // The generation is taken at posting time. A join or leave before the task runs drops both the
  // report and `then`, as does being out of the room or having no delegate.
  const uint64_t generation = room_generation_;
  callbacks_.Post(delay, [this, generation, then = std::move(then)] {
    ns::Value publishers;
    ZeltDelegate* delegate;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      if (generation != room_generation_ || !InRoomLocked() || !delegate_) return;
      // The list is built when the report goes out, so changes made after posting are included.
      publishers = PublishersLocked();
      delegate = delegate_;
    }
    delegate->onUpdateRemotePublishers(this, publishers);
    if (then) then(*delegate);
  });
}

// ---------------------------------------------------------------------------
// The other users

std::string Engine::RemoteJoin(uint32_t uid, const std::string& mark, const control::Picture& picture) {
  // Invalid input is rejected before any state is touched.
  if (uid == 0) return "the user id must not be 0";
  if (mark.empty()) return "the stream mark must not be empty";
  if (picture.width < 1 || picture.height < 1) return "the picture must be at least 1 x 1";
  std::shared_ptr<PictureBuffer> buffer = PictureBuffer::Make(picture);
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  Publisher* publisher = FindPublisherLocked(uid);
  const bool new_user = publisher == nullptr;
  if (new_user) {
    remote_.push_back(Publisher{uid, {}});
    publisher = &remote_.back();
  }
  const std::string name = RemoteStreamName(uid, mark);
  // The same mark again only replaces the picture and rotation. The mute state stays and no
  // callback follows.
  if (RemoteStream* existing = FindRemoteLocked(uid, name)) {
    existing->picture = std::move(buffer);
    existing->rotation = picture.rotation;
    return std::string();
  }
  publisher->streams.push_back(RemoteStream{name, mark, false, std::move(buffer), picture.rotation});
  // Outside the room the stream is stored silently. The publisher report that CompleteJoin posts
  // lists it later, with no onUserJoined.
  if (!InRoomLocked()) return std::string();
  if (new_user) {
    const int64_t elapsed = ElapsedLocked();
    // At 0 ms this goes ahead of the publisher report below, so the order is user joined,
    // publishers, stream published.
    Post(std::chrono::milliseconds(0), [this, uid, elapsed](ZeltDelegate& d) { d.onUserJoined(this, uid, elapsed); });
  }
  PostPublishersLocked([this, uid, name, mark](ZeltDelegate& d) {
    d.onRemoteStreamPublishedWithUserId(this, uid, name, false, mark);
  });
  return std::string();
}

std::string Engine::RemoteLeave(uint32_t uid, const std::optional<std::string>& mark) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  Publisher* publisher = FindPublisherLocked(uid);
  if (!publisher) return "user " + std::to_string(uid) + " publishes nothing";
  std::vector<std::string> gone;
  auto& streams = publisher->streams;
  for (auto it = streams.begin(); it != streams.end();) {
    // With no mark, every stream of the user goes.
    if (mark && it->mark != *mark) {
      ++it;
      continue;
    }
    gone.push_back(it->name);
    it = streams.erase(it);
  }
  if (gone.empty()) return "user " + std::to_string(uid) + " publishes no stream \"" + mark.value_or("") + "\"";
  const bool user_left = streams.empty();
  // `publisher` and `streams` are not used after this erase, which invalidates them.
  if (user_left) {
    remote_.erase(std::find_if(remote_.begin(), remote_.end(), [uid](const Publisher& p) { return p.uid == uid; }));
  }
  // A stream published again later counts as new to its receivers.
  for (const auto& stream : recv_streams_) {
    if (stream->getUserId() == uid &&
        std::find(gone.begin(), gone.end(), stream->getStreamName()) != gone.end()) {
      stream->first_frame_reported = false;
    }
  }
  // Outside the room the streams go without any callback.
  if (!InRoomLocked()) return std::string();
  PostPublishersLocked([this, uid, gone, user_left](ZeltDelegate& d) {
    for (const std::string& name : gone) d.onRemoteStreamUnpublishedWithUserId(this, uid, name);
    if (user_left) d.onUserOffline(this, uid, 0);
  });
  return std::string();
}

std::string Engine::RemoteMute(uint32_t uid, const std::string& mark, bool mute) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  const std::string name = RemoteStreamName(uid, mark);
  RemoteStream* stream = FindRemoteLocked(uid, name);
  if (!stream) return "user " + std::to_string(uid) + " publishes no stream \"" + mark + "\"";
  // Repeating the current mute state is accepted but sends no callback.
  if (stream->mute == mute) return std::string();
  stream->mute = mute;
  if (!InRoomLocked()) return std::string();
  PostPublishersLocked([this, uid, name, mute](ZeltDelegate& d) {
    d.audioMuteStateWithUserId(this, uid, name, mute);
    d.onUserMuteAudio(this, uid, mute);
  });
  return std::string();
}

std::string Engine::SetAudioLevel(uint32_t uid, uint32_t level) {
  if (level > kMaxAudioLevel) return "the level must be 0 to 255";
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  // The local user's own non-zero uid is stored under kLocalUser. For example, with uid_ 42,
  // SetAudioLevel(42, 90) sets key 0 to 90.
  audio_levels_[uid != 0 && uid == uid_ ? kLocalUser : uid] = level;
  return std::string();
}

// ---------------------------------------------------------------------------
// Connection and faults

std::string Engine::LoseConnection(std::chrono::milliseconds report_after) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  // Only a joined room can be lost. Joining or already lost is refused.
  if (room_ != control::RoomState::kJoined) return "the engine is not connected to a room";
  room_ = control::RoomState::kLost;
  SdkLog::Shared().Write("connection lost");
  // The state changes at once; only the report waits for report_after.
  Post(report_after, [this](ZeltDelegate& d) { d.rtcEngineOnConnectionLost(this); });
  return std::string();
}

std::string Engine::Rejoin(std::chrono::milliseconds report_after) {
  // Asked before the lock is taken.
  const bool camera_delivers = CameraDelivers();
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  if (room_ != control::RoomState::kLost) return "the engine has not lost its connection";
  room_ = control::RoomState::kJoined;
  // Whatever was published is sent again at once, before anyone hears of
  // the rejoin: a camera still captured sends a frame.
  for (const auto& stream : send_streams_) {
    const control::SendStreamState& state = stream->state;
    // Each published camera stream that is both previewing and capturing counts one frame,
    // provided the camera delivers.
    if (state.published && !state.desktop && state.previewing && state.capturing && camera_delivers) {
      ++stream->state.cameraFramesSent;
    }
  }
  const std::string room_id = room_id_;
  const uint32_t uid = uid_;
  const int64_t elapsed = ElapsedLocked();
  SdkLog::Shared().Write("rejoined room %s", room_id.c_str());
  // The rejoin report, the publisher report and the connections all share report_after and keep
  // this posting order.
  Post(report_after, [this, room_id, uid, elapsed](ZeltDelegate& d) {
    d.onRejoinRoomSuccessWithRoomId(this, room_id, uid, elapsed);
  });
  PostPublishersLocked(nullptr, report_after);
  // What the loss held up connects now, as a publish in the room does.
  ConnectPublishedLocked(report_after);
  return std::string();
}

std::string Engine::RaiseFault(bool error, int64_t code) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  const std::string message = std::string(error ? "simulated error " : "simulated warning ") + std::to_string(code);
  // The code and message are copied into the task, so the report goes out at 0 ms as they were
  // when raised.
  Post(std::chrono::milliseconds(0), [this, error, code, message](ZeltDelegate& d) {
    if (error) {
      d.onError(this, code, message);
    } else {
      d.onWarning(this, code, message);
    }
  });
  return std::string();
}

// ---------------------------------------------------------------------------
// Volume and statistics reports

void Engine::ScheduleVolumeTicksLocked() {
  // The generation is bumped even for interval 0, so any earlier chain stops at its next tick.
  const uint64_t generation = ++volume_generation_;
  if (volume_interval_ms_ == 0) return;
  callbacks_.Post(
      std::chrono::milliseconds(volume_interval_ms_), [this, generation] { VolumeTick(generation); }, true);
}

void Engine::VolumeTick(uint64_t generation) {
  std::vector<ZeltAudioVolumeInfo> local;
  std::vector<ZeltAudioVolumeInfo> remote;
  ZeltDelegate* delegate;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    // A chain whose generation is stale, or one running after End, ends here without reposting.
    if (ended_ || generation != volume_generation_) return;
    // The next tick is reposted before the room check, so reports resume after a rejoin without a
    // new call. Being periodic, Flush does not wait for it.
    callbacks_.Post(
        std::chrono::milliseconds(volume_interval_ms_), [this, generation] { VolumeTick(generation); }, true);
    if (!InRoomLocked() || !delegate_) return;
    delegate = delegate_;
    auto level = [this](uint64_t uid, bool mute) -> uint32_t {
      if (mute) return 0;
      auto found = audio_levels_.find(uid);
      return found == audio_levels_.end() ? kDefaultAudioLevel : found->second;
    };
    // A level set for kLocalUser takes precedence. Otherwise the entry under uid_ is used, or the
    // default.
    const uint64_t me = audio_levels_.count(kLocalUser) ? kLocalUser : uid_;
    for (const auto& stream : send_streams_) {
      // Only listed camera streams are included, and a muted one reports 0.
      if (stream->listed && !stream->state.desktop) local.emplace_back(stream, level(me, stream->state.audioMute));
    }
    for (const Publisher& publisher : remote_) {
      for (const RemoteStream& stream : publisher.streams) {
        remote.emplace_back(std::make_shared<RoomStream>(publisher.uid, stream.name, stream.mark),
                            level(publisher.uid, stream.mute));
      }
    }
  }
  // The total is the loudest speaker's level.
  auto loudest = [](const std::vector<ZeltAudioVolumeInfo>& entries) {
    uint32_t level = 0;
    for (const auto& entry : entries) level = std::max(level, entry.volume());
    return static_cast<int>(level);
  };
  delegate->reportLocalAudioVolumeIndicationOfSpeakers(this, local, loudest(local));
  delegate->reportRemoteAudioVolumeIndicationOfSpeakers(this, remote, loudest(remote));
}

void Engine::StatsTick() {
  // The report is reposted first, so the cycle continues while stats are off or out of the room.
  // The constructor's first call returns at the check, since rtc_stats_ starts false.
  callbacks_.Post(kStatsPeriod, [this] { StatsTick(); }, true);
  std::vector<ZeltLocalVideoStats> local;
  std::vector<ZeltRemoteVideoStats> remote;
  ZeltDelegate* delegate;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (ended_ || !rtc_stats_ || !InRoomLocked() || !delegate_) return;
    delegate = delegate_;
    for (const auto& stream : send_streams_) {
      if (!stream->listed || stream->state.desktop) continue;
      // One counter shared by all streams and never reset: two camera streams in one report give 2
      // and 4.
      packets_lost_ += 2;
      // Bits per second become kbit/s by integer division: 500000 gives 500 and 999 gives 0.
      local.emplace_back(static_cast<uint64_t>(stream->state.videoBitrate / 1000), kSentFrameRate, packets_lost_);
    }
    for (const auto& stream : recv_streams_) {
      // Only subscribed streams whose publisher still publishes that name are reported.
      if (stream->subscribed && FindRemoteLocked(stream->getUserId(), stream->getStreamName())) {
        remote.emplace_back(stream, kReceivedBitrate, kReceivedFrameRate);
      }
    }
  }
  delegate->onRtcStats(this, ZeltStats(kAppCpuUsage, kTotalCpuUsage));
  for (const auto& stats : local) delegate->onLocalVideoStats(this, stats);
  for (const auto& stats : remote) delegate->onRemoteVideoStats(this, stats);
}

// ---------------------------------------------------------------------------
// Network test

void Engine::startNetworkTest() {
  std::lock_guard<std::mutex> lock(Mutex());
  // A start while a test is running is ignored.
  if (ended_ || network_test_running_) return;
  network_test_running_ = true;
  ++network_tests_started_;
  const uint64_t generation = ++network_generation_;
  std::chrono::milliseconds delay(0);
  // Each node is copied into its task, so SetNetworkNodes during a test does not change that test.
  // With no nodes, the finish comes after one step.
  for (const control::NetworkNode& node : network_nodes_) {
    delay += kNetworkTestStep;
    callbacks_.Post(delay, [this, generation, node] {
      ZeltDelegate* delegate;
      {
        std::lock_guard<std::mutex> lock(Mutex());
        if (generation != network_generation_ || !delegate_) return;
        delegate = delegate_;
      }
      delegate->didNetworkTestGetServerName(this, node.server, node.index, node.rtt, node.current);
    });
  }
  callbacks_.Post(delay + kNetworkTestStep, [this, generation] {
    ZeltDelegate* delegate;
    {
      std::lock_guard<std::mutex> lock(Mutex());
      // A stop or a newer test drops this finish. Otherwise the running flag clears even when no
      // delegate hears it.
      if (generation != network_generation_) return;
      network_test_running_ = false;
      delegate = delegate_;
    }
    if (delegate) delegate->rtcEngineDidNetworkTestFinished(this);
  });
}

void Engine::stopNetworkTest() {
  std::lock_guard<std::mutex> lock(Mutex());
  // The generation bump drops every pending node report and the finish, so a stopped test never
  // reports finishing.
  ++network_generation_;
  network_test_running_ = false;
}

void Engine::updateNetworkNodeWithIndex(uint32_t index) {
  std::lock_guard<std::mutex> lock(Mutex());
  // The index is not checked against the node list. Every call is also recorded in order.
  network_node_ = index;
  network_node_updates_.push_back(index);
}

std::string Engine::SetNetworkNodes(std::vector<control::NetworkNode> nodes) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  // The new list applies from the next test onward.
  network_nodes_ = std::move(nodes);
  return std::string();
}

}  // namespace zelt
