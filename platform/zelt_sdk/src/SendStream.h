#ifndef ZELT_SDK_SEND_STREAM_H_
#define ZELT_SDK_SEND_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>

#include "PushedFrameBuffer.h"
#include "ZeltMac/ZeltSendStream.h"
#include "ZeltMac/ZeltStreamConfig.h"
#include "zelt_control.h"

namespace zelt {

class Engine;

// A camera or desktop stream of the engine. Any thread; its state is
// guarded by Engine::Mutex(), and the engine reads it directly.
class SendStream : public ZeltSendStream, public std::enable_shared_from_this<SendStream> {
 public:
  SendStream(std::weak_ptr<Engine> engine, bool desktop, int captureType, const ZeltStreamConfig& config);

  // ZeltStream
  uint64_t getUserId() const override;
  std::string getStreamName() const override;
  std::string getUserData() const override;

  // ZeltSendStream
  void setUserData(const std::string& userData) override;
  void setAudioBitrate(int bitrate) override;
  void setVideoBitrate(int bitrate) override;
  void setCaptureVideoProfile(int profile, bool swapWidthAndHeight) override;
  void setPublishVideoProfile(int profile, bool swapWidthAndHeight) override;
  void setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol> renderer) override;
  int startPreview() override;
  void stopPreview() override;
  void startCapture() override;
  void stopCapture() override;
  void setImagePreview(bool imagePreview) override;
  int publishStreamWithAudioMute(bool audioMute) override;
  void unpublishStream() override;
  void setIsAudioMute(bool audioMute) override;
  void pushVideoWithVideoFrame(const std::shared_ptr<ZeltVideoFrame>& frame) override;
  void selectSource(int64_t windowNumber) override;
  std::vector<std::shared_ptr<ZeltDeviceInfo>> enumerateDevices(int kind) override;
  std::shared_ptr<ZeltDeviceInfo> getSystemDefaultDeviceInfo(int kind) override;
  int setDevice(int kind, const std::string& deviceId) override;
  int setDeviceVolume(int kind, int volume) override;
  int getDeviceVolume(int kind) override;

  // Guarded by Engine::Mutex().
  control::SendStreamState state;
  uint64_t uid = 0;           // the user that published it last
  bool listed = false;        // published and connected: in the room's list
  uint64_t serial = 0;        // names a stream without user data
  std::shared_ptr<ZeltVideoSinkProtocol> renderer;
  // The last frame pushed since capture stopped; the preview shows it.
  std::shared_ptr<PushedFrameBuffer> pushed;

 private:
  // Runs the step under the lock on a live engine; answers
  // kZeltErrorNotInitialized once the engine has ended.
  template <typename Step>
  int Locked(Step&& step);

  const std::weak_ptr<Engine> engine_;
};

}  // namespace zelt

#endif
