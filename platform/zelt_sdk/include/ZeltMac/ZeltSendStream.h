#ifndef ZELTMAC_ZELT_SEND_STREAM_H_
#define ZELTMAC_ZELT_SEND_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZeltMac/ZeltDeviceInfo.h"
#include "ZeltMac/ZeltStream.h"
#include "ZeltMac/ZeltVideoFrame.h"
#include "ZeltMac/ZeltVideoSinkProtocol.h"

// A stream this engine sends: the camera (with the microphone) or the
// desktop. Made by the engine; once the engine has ended every operation
// does nothing and answers kZeltErrorNotInitialized. Any thread.
class ZeltSendStream : public ZeltStream {
 public:
  virtual void setUserData(const std::string& userData) = 0;
  // Bits per second.
  virtual void setAudioBitrate(int bitrate) = 0;
  virtual void setVideoBitrate(int bitrate) = 0;
  virtual void setCaptureVideoProfile(int profile, bool swapWidthAndHeight) = 0;
  virtual void setPublishVideoProfile(int profile, bool swapWidthAndHeight) = 0;

  // The local preview's renderer; null detaches it. A frame already on its
  // way may still reach the renderer it replaced, which the stream keeps
  // alive for that frame.
  virtual void setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol> renderer) = 0;
  // Starts capturing and showing the camera in the renderer.
  virtual int startPreview() = 0;
  virtual void stopPreview() = 0;
  virtual void startCapture() = 0;
  virtual void stopCapture() = 0;
  // YES: the preview shows the pushed frames rather than the camera.
  virtual void setImagePreview(bool imagePreview) = 0;

  // Publishes into the joined room; kZeltErrorNotInRoom outside one. The
  // state callbacks follow on the SDK's thread.
  virtual int publishStreamWithAudioMute(bool audioMute) = 0;
  virtual void unpublishStream() = 0;
  virtual void setIsAudioMute(bool audioMute) = 0;
  // Sends the frame in place of the camera's while capture is stopped.
  virtual void pushVideoWithVideoFrame(const std::shared_ptr<ZeltVideoFrame>& frame) = 0;
  // The window a desktop stream shares; 0 the whole screen.
  virtual void selectSource(int64_t windowNumber) = 0;

  // Devices by kind (ZeltDeviceKind); other kinds list nothing.
  virtual std::vector<std::shared_ptr<ZeltDeviceInfo>> enumerateDevices(int kind) = 0;
  virtual std::shared_ptr<ZeltDeviceInfo> getSystemDefaultDeviceInfo(int kind) = 0;
  virtual int setDevice(int kind, const std::string& deviceId) = 0;
  // 0..kZeltMaxDeviceVolume, microphone and speaker only.
  virtual int setDeviceVolume(int kind, int volume) = 0;
  virtual int getDeviceVolume(int kind) = 0;
};

#endif
