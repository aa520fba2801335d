#ifndef AGORA_STANDIN_SIMULATED_ENGINE_H_
#define AGORA_STANDIN_SIMULATED_ENGINE_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AgoraRtcKit/AgoraRtcEngineKit.h"
#include "PackedFrame.h"
#include "StandIn/FaultTable.h"
#include "StandIn/FrameThread.h"
#include "agora_control.h"
#include "dispatch/dispatch.h"

namespace agora_standin {

// What AgoraRtcEngineKit does: one simulated channel with remote users,
// the local camera, reports, devices. Calls come from any thread. Frames go
// out on a capture thread and a render thread of the engine's own, reports
// are made on its report queue, and delegate messages run on the main
// dispatch queue. Every field below the threads is guarded by mutex_; the
// threads and timers are switched only under activity_mutex_, which is
// taken before mutex_ and never by the threads' own work.
class SimulatedEngine : public std::enable_shared_from_this<SimulatedEngine> {
 public:
  using Renderer = std::shared_ptr<AgoraVideoSinkProtocol>;

  // The process's engine object, made at the first call.
  static std::shared_ptr<AgoraRtcEngineKit> SharedKit(const std::string& appId);
  // The engine of the process's kit; null before the first kit.
  static std::shared_ptr<SimulatedEngine> Current();
  // Stops the current engine and forgets its kit.
  static void ForgetCurrent();
  // Waits until the reports made so far are on the main queue.
  static void FlushReports();
  // The calls made to fail, for every engine of the process.
  static standin::FaultTable<agora::control::Call>& Faults();

  explicit SimulatedEngine(std::string appId);
  ~SimulatedEngine();
  // The kit this engine works for; set once, before the kit is shared.
  void AttachKit(std::weak_ptr<AgoraRtcEngineKit> kit) { kit_ = std::move(kit); }

  // The kit's calls; each is recorded as a line of the journal by the kit.
  void Record(std::string line);
  int setChannelProfile(AgoraChannelProfile profile);
  int enableDualStreamMode(bool enabled);
  int setParameters(const std::string& options);
  int getDeviceVolume(AgoraMediaDeviceType type);
  int setDeviceVolume(AgoraMediaDeviceType type, int volume);
  int enableAudioVolumeIndication(int64_t interval, int64_t smooth);
  int enableVideo();
  int disableVideo();
  int enableAudio();
  int setClientRole(AgoraClientRole role);
  int setVideoProfile(AgoraVideoProfile profile, bool swapWidthAndHeight);
  int setLocalVideoRenderer(Renderer renderer);
  int setRemoteVideoRenderer(Renderer renderer, uint64_t uid);
  int setupLocalVideo(const AgoraRtcVideoCanvas* local);
  int startPreview();
  int stopPreview();
  int joinChannel(const std::string& channelId, uint64_t uid, AgoraRtcEngineKit::JoinSuccessBlock block);
  int leaveChannel(AgoraRtcEngineKit::LeaveChannelBlock block);
  int muteLocalAudioStream(bool mute);
  std::vector<AgoraRtcDeviceInfo> enumerateDevices(AgoraMediaDeviceType type);
  int setDevice(AgoraMediaDeviceType type, const std::string& deviceId);

  // Steering (agora::control).
  const std::string& appId() const { return app_id_; }
  bool HasDelegate() const;
  std::vector<std::string> Calls();
  void ClearCalls();
  std::string RemoteJoin(uint64_t uid, const agora::control::Picture& picture);
  std::string RemoteLeave(uint64_t uid);
  void SetCamera(const agora::control::Picture& picture);
  std::string SetSpeakingVolume(uint64_t uid, int volume);
  void ReportNetworkQuality(uint64_t uid, AgoraNetworkQuality txQuality, AgoraNetworkQuality rxQuality);
  void ReportRtcStats(const AgoraChannelStats& stats);
  void RaiseWarning(AgoraWarningCode code);
  void RaiseError(AgoraErrorCode code);
  void RaiseConnection(agora::control::Connection connection);
  agora::control::State CurrentState();
  Renderer LocalRenderer();
  Renderer RemoteRenderer(uint64_t uid);
  std::string SelectedDevice(AgoraMediaDeviceType type);
  // Leaves, stops the preview, lets go of every renderer, stops threads.
  void Stop();

 private:
  using Message = std::function<void(AgoraRtcEngineDelegate&, AgoraRtcEngineKit*)>;
  struct RemoteUser {
    std::shared_ptr<const PackedFrame> frame;
    int volume = 0;
  };
  // Renderers let go of by a call, told they are done outside the lock.
  using Released = std::vector<Renderer>;

  // Queues a delegate message on the main queue; with a session it is
  // dropped unless that channel session still runs when it is delivered.
  void PostLocked(Message message, std::optional<uint64_t> session = std::nullopt);
  void PostBlockLocked(std::function<void()> block, std::optional<uint64_t> session = std::nullopt);
  void Deliver(const Message& message, std::optional<uint64_t> session);
  bool SessionRunning(std::optional<uint64_t> session);

  // Whether the renderer takes raw I420 frames and agrees to start.
  static bool Accepts(const Renderer& renderer);
  static void Started(const Renderer& renderer);
  static void Stopped(const Released& renderers);
  int SwapLocalRenderer(Renderer renderer);

  // Starts and stops threads and timers to match the state.
  void UpdateActivity();
  void SetReportTimer(std::shared_ptr<dispatch::TimerSource>& timer, int64_t& running_interval, int64_t interval,
                      void (SimulatedEngine::*report)());
  void DeliverCameraFrame();
  void DeliverRemoteFrames();
  void ReportVolumes();
  void ReportChannel();
  std::shared_ptr<const PackedFrame> CameraFrameLocked();
  bool SendingAudioLocked() const;
  AgoraChannelStats StatsLocked() const;

  const std::string app_id_;
  std::weak_ptr<AgoraRtcEngineKit> kit_;

  std::mutex activity_mutex_;
  standin::FrameThread capture_thread_;
  standin::FrameThread render_thread_;
  const std::shared_ptr<dispatch::Queue> report_queue_;
  std::shared_ptr<dispatch::TimerSource> volume_timer_;   // guarded by activity_mutex_
  int64_t volume_timer_interval_ = 0;                     // guarded by activity_mutex_
  std::shared_ptr<dispatch::TimerSource> channel_timer_;  // guarded by activity_mutex_
  int64_t channel_timer_interval_ = 0;                    // guarded by activity_mutex_

  mutable std::mutex mutex_;
  std::deque<std::string> calls_;  // the latest kJournalLines
  AgoraChannelProfile channel_profile_ = AgoraChannelProfileCommunication;
  bool dual_stream_ = false;
  std::string parameters_;
  std::map<AgoraMediaDeviceType, int> device_volumes_;
  std::map<AgoraMediaDeviceType, std::string> selected_devices_;
  int64_t volume_interval_ = 0;
  bool video_enabled_ = false;
  bool audio_enabled_ = true;
  bool local_muted_ = false;
  AgoraClientRole role_ = AgoraClientRoleBroadcaster;
  AgoraVideoProfile video_profile_ = AgoraVideoProfileLandscape360P;
  bool swap_width_and_height_ = false;
  bool previewing_ = false;
  Renderer local_renderer_;
  agora::control::Picture camera_;
  std::shared_ptr<const PackedFrame> camera_frame_;
  int local_volume_ = 0;
  bool joined_ = false;
  std::string channel_;
  uint64_t local_uid_ = 0;
  uint64_t session_ = 0;
  uint64_t next_assigned_uid_;
  std::chrono::steady_clock::time_point joined_at_;
  std::map<uint64_t, RemoteUser> remote_users_;
  std::map<uint64_t, Renderer> remote_renderers_;
};

}  // namespace agora_standin

#endif
