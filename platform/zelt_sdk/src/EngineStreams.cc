// The engine's streams: making and removing them, publishing, subscribing,
// and the frames of the video thread.

#include <algorithm>

#include "Engine.h"
#include "RecvStream.h"
#include "SdkLog.h"
#include "SendStream.h"
#include "ZeltMac/ZeltTypes.h"
#include "media_control.h"

namespace zelt {

namespace {

// Added to every connect delay, so a stream reported Connecting is reported Connected at least 30
// ms later: after + 30 ms for sends, 30 ms for subscriptions.
constexpr std::chrono::milliseconds kConnectDelay(30);

// One frame for one renderer. It is gathered under the engine mutex in FrameTick and handed over
// only after the mutex is released.
struct Delivery {
  std::shared_ptr<ZeltVideoSinkProtocol> renderer;
  std::shared_ptr<ZeltI420Buffer> picture;
  int32_t rotation;
  // Non-null only for the first frame a receive stream gets after SubscribeLocked; that frame also
  // triggers the first-decoded callback.
  std::shared_ptr<RecvStream> first_of;  // the first frame of this stream
};

}  // namespace

// True only if at least one camera is listed and video access is neither restricted nor denied, so
// authorized and not-yet-determined both count.
bool Engine::CameraDelivers() {
  if (media::control::Devices(media::control::DeviceKind::kCamera).empty()) return false;
  const av::AVAuthorizationStatus status = av::AVCaptureDevice::authorizationStatusForMediaType(av::AVMediaTypeVideo);
  return status != av::AVAuthorizationStatusRestricted && status != av::AVAuthorizationStatusDenied;
}

// ---------------------------------------------------------------------------
// Send streams

std::shared_ptr<ZeltSendStream> Engine::addCameraStreamWithCapVideoProfile(int capVideoProfile, bool,
                                                                           int pushVideoProfile, bool, int, int) {
  // The unnamed bool and int parameters are ignored; only the two profiles are stored. Once the
  // engine has ended, no stream is made.
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return nullptr;
  auto stream = std::make_shared<SendStream>(weak_from_this(), false, 0, ZeltStreamConfig());
  stream->state.captureProfile = capVideoProfile;
  stream->state.pushProfile = pushVideoProfile;
  // The serial is incremented first, so the first stream gets 1; PublishLocked uses it for the
  // default name, such as "stream1".
  stream->serial = ++send_stream_serial_;
  send_streams_.push_back(stream);
  return stream;
}

std::shared_ptr<ZeltSendStream> Engine::addDesktopStreamWithCaptureType(int captureType,
                                                                       const ZeltStreamConfig& streamConfig) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return nullptr;
  // Unlike the camera path, the capture type and config are passed on, and no profiles are set.
  auto stream = std::make_shared<SendStream>(weak_from_this(), true, captureType, streamConfig);
  stream->serial = ++send_stream_serial_;
  send_streams_.push_back(stream);
  return stream;
}

void Engine::removeSendStream(const std::shared_ptr<ZeltSendStream>& stream) {
  // Declared before the lock guard, so it is destroyed after the mutex is unlocked: any release of
  // the moved-out renderer happens outside the lock.
  std::shared_ptr<ZeltVideoSinkProtocol> renderer;
  std::lock_guard<std::mutex> lock(Mutex());
  // Matches by pointer identity; a stream not in the list, or one already removed, leaves
  // everything unchanged.
  auto found = std::find_if(send_streams_.begin(), send_streams_.end(),
                            [&](const std::shared_ptr<SendStream>& s) { return s == stream; });
  if (found == send_streams_.end()) return;
  // Unpublishing first means a stream the room still lists produces a publishers update before it
  // leaves the list.
  UnpublishLocked(**found);
  // The renderer is moved into the local so it is released after the lock; from now on FrameTick
  // no longer sees this stream.
  renderer = std::move((*found)->renderer);
  (*found)->state.hasRenderer = false;
  send_streams_.erase(found);
}

// The caller holds the mutex. Publishing is allowed only while joined or lost.
int Engine::PublishLocked(const std::shared_ptr<SendStream>& stream, bool audioMute) {
  if (room_ != control::RoomState::kJoined && room_ != control::RoomState::kLost) return kZeltErrorNotInRoom;
  // Publishing again does not reconnect; it only posts a mute change, and only if the mute value
  // differs.
  if (stream->state.published) {
    if (stream->state.audioMute != audioMute) {
      stream->state.audioMute = audioMute;
      SendAudioMuteChangedLocked(stream);
    }
    return kZeltOk;
  }
  stream->state.published = true;
  stream->state.audioMute = audioMute;
  // Stays false until CompleteSendConnect runs, and SendAudioMuteChangedLocked is silent until
  // then.
  stream->listed = false;
  stream->uid = uid_;
  // For example, uid 42 with no user data and serial 3 gives "42_stream3"; user data "cam" gives
  // "42_cam".
  const std::string mark = stream->state.userData.empty() ? "stream" + std::to_string(stream->serial)
                                                          : stream->state.userData;
  stream->state.streamName = std::to_string(uid_) + "_" + mark;
  // Connecting is posted now; Connected follows from CompleteSendConnect once the delay has
  // passed.
  Post(std::chrono::milliseconds(0),
       [this, stream](ZeltDelegate& d) { d.didChangeSendStreamState(this, kZeltStreamStateConnecting, stream); });
  ScheduleConnectLocked(stream, std::chrono::milliseconds(0));
  return kZeltOk;
}

void Engine::ScheduleConnectLocked(const std::shared_ptr<SendStream>& stream, std::chrono::milliseconds after) {
  // The captured generation lets CompleteSendConnect drop a connect that was scheduled before the
  // room generation changed.
  const uint64_t generation = room_generation_;
  // Holding only a weak pointer means a pending connect does not keep a removed stream alive.
  callbacks_.Post(after + kConnectDelay, [this, weak = std::weak_ptr<SendStream>(stream), generation] {
    CompleteSendConnect(weak, generation);
  });
}

// Schedules a connect for every published stream the room does not yet list, with a delay the
// caller chooses.
void Engine::ConnectPublishedLocked(std::chrono::milliseconds after) {
  for (const auto& stream : send_streams_) {
    if (stream->state.published && !stream->listed) ScheduleConnectLocked(stream, after);
  }
}

// The stream is connected before the room lists it: the state goes out
// first, then the list that holds it, then its audio state.
void Engine::CompleteSendConnect(std::weak_ptr<SendStream> weak, uint64_t generation) {
  std::shared_ptr<SendStream> stream = weak.lock();
  if (!stream) return;
  std::lock_guard<std::mutex> lock(Mutex());
  // If two connects are pending for one stream, from PublishLocked and ConnectPublishedLocked,
  // only the first sets listed; the later one returns here. An unpublish in between also cancels
  // it.
  if (generation != room_generation_ || !InRoomLocked() || !stream->state.published || stream->listed) return;
  stream->listed = true;
  // These values are copied under the lock so the posted callback never reads the stream's state
  // later.
  const uint64_t uid = stream->uid;
  const std::string name = stream->state.streamName;
  const bool mute = stream->state.audioMute;
  Post(std::chrono::milliseconds(0),
       [this, stream](ZeltDelegate& d) { d.didChangeSendStreamState(this, kZeltStreamStateConnected, stream); });
  PostPublishersLocked(
      [this, uid, name, mute](ZeltDelegate& d) { d.audioMuteStateWithUserId(this, uid, name, mute); });
}

// The caller holds the mutex. A publishers update goes out only if the room was listing the
// stream; one unpublished before its connect completed posts nothing.
void Engine::UnpublishLocked(SendStream& stream) {
  if (!stream.state.published) return;
  const bool was_listed = stream.listed;
  stream.state.published = false;
  stream.listed = false;
  if (was_listed) PostPublishersLocked();
}

// An unlisted stream's mute is not posted here; CompleteSendConnect sends its current value once
// the stream is listed.
void Engine::SendAudioMuteChangedLocked(const std::shared_ptr<SendStream>& stream) {
  if (!stream->listed) return;
  const uint64_t uid = stream->uid;
  const std::string name = stream->state.streamName;
  const bool mute = stream->state.audioMute;
  PostPublishersLocked([this, uid, name, mute](ZeltDelegate& d) { d.audioMuteStateWithUserId(this, uid, name, mute); });
}

// Posted with no delay: started reports camera ready, otherwise video stopped.
void Engine::PreviewChangedLocked(bool started) {
  Post(std::chrono::milliseconds(0), [this, started](ZeltDelegate& d) {
    if (started) {
      d.rtcEngineOnCameraReady(this);
    } else {
      d.rtcEngineOnVideoStopped(this);
    }
  });
}

// Returns an empty string on success, otherwise a message; zero or negative sizes are rejected
// before the buffer is built.
std::string Engine::SetCamera(const control::Picture& picture) {
  if (picture.width < 1 || picture.height < 1) return "the picture must be at least 1 x 1";
  std::shared_ptr<PictureBuffer> buffer = PictureBuffer::Make(picture);
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_) return kEndedError;
  // Frames already gathered in a tick keep the old picture through their own shared pointer.
  camera_picture_ = std::move(buffer);
  camera_rotation_ = picture.rotation;
  return std::string();
}

// ---------------------------------------------------------------------------
// Receive streams

std::shared_ptr<ZeltRecvStream> Engine::startRemoteViewWithUId(uint64_t uid, const std::string& streamName,
                                                               std::shared_ptr<ZeltVideoSinkProtocol> videoRender) {
  // Lost still counts as in the room. The result is null if the engine has ended, the room is idle
  // or joining, or the remote is unknown.
  std::lock_guard<std::mutex> lock(Mutex());
  if (ended_ || room_ == control::RoomState::kIdle || room_ == control::RoomState::kJoining) return nullptr;
  const RemoteStream* remote = FindRemoteLocked(uid, streamName);
  if (!remote) return nullptr;
  // The remote's mark is copied in at creation and is not refreshed later.
  auto stream = std::make_shared<RecvStream>(weak_from_this(), uid, streamName, remote->mark);
  stream->renderer = std::move(videoRender);
  recv_streams_.push_back(stream);
  return stream;
}

void Engine::stopRemoteViewWithRecvStream(const std::shared_ptr<ZeltRecvStream>& stream) {
  // As in removeSendStream, declared before the lock so the renderer is released after unlocking.
  std::shared_ptr<ZeltVideoSinkProtocol> renderer;
  std::lock_guard<std::mutex> lock(Mutex());
  auto found = std::find_if(recv_streams_.begin(), recv_streams_.end(),
                            [&](const std::shared_ptr<RecvStream>& s) { return s == stream; });
  if (found == recv_streams_.end()) return;
  (*found)->subscribed = false;
  // Clearing subscribed first means a pending CompleteSubscribe that can still lock the stream
  // posts nothing.
  renderer = std::move((*found)->renderer);
  recv_streams_.erase(found);
}

void Engine::SubscribeLocked(const std::shared_ptr<RecvStream>& stream) {
  // Subscribing twice does nothing.
  if (stream->subscribed) return;
  stream->subscribed = true;
  // The next delivered frame is reported as the first again, so each new subscription gets one
  // first-frame callback.
  stream->first_frame_reported = false;
  Post(std::chrono::milliseconds(0),
       [this, stream](ZeltDelegate& d) { d.didChangeRecvStreamState(this, kZeltStreamStateConnecting, stream); });
  // Only a weak pointer is held, so an unsubscribed and released stream is not kept alive by the
  // pending callback.
  callbacks_.Post(kConnectDelay, [this, weak = std::weak_ptr<RecvStream>(stream)] { CompleteSubscribe(weak); });
}

void Engine::CompleteSubscribe(std::weak_ptr<RecvStream> weak) {
  std::shared_ptr<RecvStream> stream = weak.lock();
  if (!stream) return;
  std::lock_guard<std::mutex> lock(Mutex());
  // Only the subscribed flag is checked here; unlike sends, there is no room generation.
  if (!stream->subscribed) return;
  Post(std::chrono::milliseconds(0),
       [this, stream](ZeltDelegate& d) { d.didChangeRecvStreamState(this, kZeltStreamStateConnected, stream); });
}

// ---------------------------------------------------------------------------
// Frames

void Engine::FrameTick() {
  // Queried before taking the mutex, so the device and authorization lookups never run while it is
  // held.
  const bool camera_delivers = CameraDelivers();
  std::vector<Delivery> deliveries;
  // Read once under the lock, so all first-frame callbacks in one tick carry the same elapsed
  // value.
  int64_t elapsed;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (ended_) return;
    elapsed = ElapsedLocked();
    for (const auto& stream : send_streams_) {
      control::SendStreamState& state = stream->state;
      // Desktop streams and streams not previewing are skipped entirely and add nothing to the
      // frame count.
      if (state.desktop || !state.previewing) continue;
      const bool camera_sends = state.capturing && camera_delivers;
      // The count rises only while joined, not while lost, even though the preview keeps showing.
      if (camera_sends && state.published && room_ == control::RoomState::kJoined) ++state.cameraFramesSent;
      if (!stream->renderer) continue;
      // The preview shows what is sent: the camera, or else what was pushed.
      if (camera_sends) {
        // While capturing with no working camera, neither this branch nor the pushed one runs, so
        // the preview gets no frame.
        deliveries.push_back({stream->renderer, camera_picture_, camera_rotation_, nullptr});
      } else if (!state.capturing && stream->pushed) {
        // Pushed frames always go out with rotation 0.
        deliveries.push_back({stream->renderer, stream->pushed, 0, nullptr});
      }
    }
    for (const auto& stream : recv_streams_) {
      // The room check is made for each stream, so leaving the room stops all remote frames
      // without unsubscribing.
      if (!stream->subscribed || !stream->renderer || !InRoomLocked()) continue;
      const RemoteStream* remote = FindRemoteLocked(stream->getUserId(), stream->getStreamName());
      if (!remote) continue;
      // The flag is set as the frame is gathered, so a later tick never reports it again, even if
      // the delivery below follows.
      const bool first = !stream->first_frame_reported;
      stream->first_frame_reported = true;
      deliveries.push_back({stream->renderer, remote->picture, remote->rotation, first ? stream : nullptr});
    }
  }
  // Renderers are called with the mutex released, and in the order the frames were gathered: send
  // streams first.
  for (const Delivery& delivery : deliveries) {
    delivery.renderer->renderI420RawData(delivery.picture, delivery.rotation);
    if (!delivery.first_of) continue;
    // Decoded and handed over: now the size is known.
    const CGSize size{static_cast<double>(delivery.picture->width()), static_cast<double>(delivery.picture->height())};
    Post(std::chrono::milliseconds(0),
         [this, stream = delivery.first_of, canvas = delivery.renderer, size, elapsed](ZeltDelegate& d) {
           d.onFirstRemoteVideoDecodedOfRecvStream(this, stream, canvas.get(), size, elapsed);
         });
  }
}

}  // namespace zelt
