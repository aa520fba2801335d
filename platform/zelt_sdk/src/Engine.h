#ifndef ZELT_SDK_ENGINE_H_
#define ZELT_SDK_ENGINE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CallbackQueue.h"
#include "PictureBuffer.h"
#include "StandIn/FrameThread.h"
#include "ZeltMac/ZeltDelegate.h"
#include "ZeltMac/ZeltEngineKit.h"
#include "zelt_control.h"

namespace zelt {

class RecvStream;
class SendStream;

// The simulated engine. Its room holds the other users' streams (steered
// through the control surface) and, once published and connected, this
// engine's own. Callbacks run on the callback queue's thread and frames on
// its frame thread; neither runs under the lock.
//
// Any thread. One process-wide lock (Mutex()) guards the state of the
// engine and of its streams; it is never held while a delegate or a
// renderer is called, and it is taken before the simulated machine's.
class Engine : public ZeltEngineKit, public std::enable_shared_from_this<Engine> {
 public:
  Engine(std::string appId, ZeltDelegate* delegate);
  ~Engine() override;

  static std::mutex& Mutex();

  void SetDelegate(ZeltDelegate* delegate);
  // Leaves the room, stops both threads (after what runs now) and forgets
  // the delegate and every renderer. Idempotent.
  void End();
  bool EndedLocked() const { return ended_; }

  // ZeltEngineKit
  void setLogFile(const std::string& path) override;
  void setEnableRtcStats(bool enable) override;
  int enableAudioVolumeIndicationWithInterval(int intervalMs, int smooth) override;
  void setInToServerTestMode(bool testMode) override;
  void setTransportType(int type) override;
  int joinRoomWithCertificate(const std::string& certificate, const std::string& roomId, const std::string& info,
                              uint32_t uid) override;
  void leaveRoom() override;
  std::shared_ptr<ZeltSendStream> addCameraStreamWithCapVideoProfile(int capVideoProfile, bool swapCapWidthAndHeight,
                                                                     int pushVideoProfile, bool swapPushWidthAndHeight,
                                                                     int audioProfile, int scenario) override;
  std::shared_ptr<ZeltSendStream> addDesktopStreamWithCaptureType(int captureType,
                                                                  const ZeltStreamConfig& streamConfig) override;
  void removeSendStream(const std::shared_ptr<ZeltSendStream>& stream) override;
  std::shared_ptr<ZeltRecvStream> startRemoteViewWithUId(uint64_t uid, const std::string& streamName,
                                                         std::shared_ptr<ZeltVideoSinkProtocol> videoRender) override;
  void stopRemoteViewWithRecvStream(const std::shared_ptr<ZeltRecvStream>& stream) override;
  void startNetworkTest() override;
  void stopNetworkTest() override;
  void updateNetworkNodeWithIndex(uint32_t index) override;

  // For the streams; each requires Mutex().
  int PublishLocked(const std::shared_ptr<SendStream>& stream, bool audioMute);
  void UnpublishLocked(SendStream& stream);
  void SendAudioMuteChangedLocked(const std::shared_ptr<SendStream>& stream);
  void PreviewChangedLocked(bool started);
  void SubscribeLocked(const std::shared_ptr<RecvStream>& stream);
  std::vector<std::shared_ptr<ZeltDeviceInfo>> DevicesLocked(int kind) const;
  std::shared_ptr<ZeltDeviceInfo> DefaultDeviceLocked(int kind) const;
  int SetDeviceLocked(int kind, const std::string& deviceId);
  int SetDeviceVolumeLocked(int kind, int volume);
  int DeviceVolumeLocked(int kind) const;

  // For the control surface.
  std::string RemoteJoin(uint32_t uid, const std::string& mark, const control::Picture& picture);
  std::string RemoteLeave(uint32_t uid, const std::optional<std::string>& mark);
  std::string RemoteMute(uint32_t uid, const std::string& mark, bool mute);
  std::string SetCamera(const control::Picture& picture);
  std::string RaiseFault(bool error, int64_t code);
  std::string LoseConnection(std::chrono::milliseconds report_after);
  std::string Rejoin(std::chrono::milliseconds report_after);
  std::string SetAudioLevel(uint32_t uid, uint32_t level);
  std::string SetNetworkNodes(std::vector<control::NetworkNode> nodes);
  void Flush();
  void FlushDue();
  control::EngineState State();
  std::shared_ptr<ZeltVideoSinkProtocol> CameraRenderer();

 private:
  // What a steering call answers once End() has run.
  static constexpr const char* kEndedError = "the Zelt engine has ended";

  struct RemoteStream {
    std::string name;
    std::string mark;
    bool mute = false;
    std::shared_ptr<PictureBuffer> picture;
    int32_t rotation = 0;
  };
  struct Publisher {
    uint64_t uid = 0;
    std::vector<RemoteStream> streams;
  };
  using Callback = std::function<void(ZeltDelegate&)>;

  // Whether the simulated camera can deliver: one is present and the user
  // has not refused access. Asked without Mutex().
  static bool CameraDelivers();

  // Runs the callback on the callback thread after the delay, with the
  // delegate of that moment.
  void Post(std::chrono::milliseconds delay, Callback callback, bool periodic = false);
  // Reports the room's publishers as they are when the report goes out,
  // then runs `then`; nothing while not connected to a room.
  void PostPublishersLocked(Callback then = nullptr, std::chrono::milliseconds delay = {});
  ns::Value PublishersLocked() const;
  bool InRoomLocked() const;
  RemoteStream* FindRemoteLocked(uint64_t uid, const std::string& streamName);
  Publisher* FindPublisherLocked(uint64_t uid);
  int64_t ElapsedLocked() const;

  void CompleteJoin(uint64_t generation);
  void CompleteSendConnect(std::weak_ptr<SendStream> stream, uint64_t generation);
  // The stream connects after the usual delay, plus `after`, if still
  // published in the same room then.
  void ScheduleConnectLocked(const std::shared_ptr<SendStream>& stream, std::chrono::milliseconds after);
  // Every stream published but not connected connects so.
  void ConnectPublishedLocked(std::chrono::milliseconds after);
  void CompleteSubscribe(std::weak_ptr<RecvStream> stream);
  void ScheduleVolumeTicksLocked();
  void VolumeTick(uint64_t generation);
  void StatsTick();
  void FrameTick();

  const std::string app_id_;
  // Every field below is guarded by Mutex().
  ZeltDelegate* delegate_;
  bool ended_ = false;
  std::string log_file_;
  bool rtc_stats_ = false;
  int volume_interval_ms_ = 0;
  int volume_smooth_ = 0;
  uint64_t volume_generation_ = 0;
  bool server_test_mode_ = false;
  int transport_type_ = 0;

  control::RoomState room_ = control::RoomState::kIdle;
  uint64_t room_generation_ = 0;  // a join or leave makes earlier room reports stale
  std::chrono::steady_clock::time_point join_started_;
  std::string certificate_;
  std::string room_id_;
  uint32_t uid_ = 0;
  std::vector<Publisher> remote_;  // the other users, in the order they came
  std::map<uint64_t, uint32_t> audio_levels_;

  std::vector<std::shared_ptr<SendStream>> send_streams_;
  std::vector<std::shared_ptr<RecvStream>> recv_streams_;
  // Ended by a leave; watched only to tell whether anyone still holds them.
  std::vector<std::weak_ptr<RecvStream>> recv_streams_ended_;
  uint64_t send_stream_serial_ = 0;
  std::shared_ptr<PictureBuffer> camera_picture_;
  int32_t camera_rotation_ = 0;
  std::map<int, std::string> devices_;
  std::map<int, int> volumes_;

  std::vector<control::NetworkNode> network_nodes_;
  std::optional<uint32_t> network_node_;
  std::vector<uint32_t> network_node_updates_;
  uint64_t network_generation_ = 0;
  bool network_test_running_ = false;
  int network_tests_started_ = 0;
  uint64_t packets_lost_ = 0;

  // Last: they stop before the state they use goes.
  CallbackQueue callbacks_;
  standin::FrameThread frames_;
};

}  // namespace zelt

#endif
