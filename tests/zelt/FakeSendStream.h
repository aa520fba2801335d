/*
 * A send stream that reports only the user id, stream name and user data fixed at construction, so
 * tests can pass it to the adapter's send-stream callbacks. Every setter and control call is
 * ignored. Calls that return a code return 0, device enumeration returns an empty list and the
 * default device is null.
 */
#ifndef TESTS_ZELT_FAKE_SEND_STREAM_H_
#define TESTS_ZELT_FAKE_SEND_STREAM_H_

#include <string>
#include <utility>

#include "ZeltMac/ZeltSendStream.h"

// A send stream as a callback names it: its id, name and mark; every
// operation does nothing. Immutable.
class FakeSendStream : public ZeltSendStream {
 public:
  FakeSendStream(uint64_t uid, std::string name, std::string userData)
      : uid_(uid), name_(std::move(name)), user_data_(std::move(userData)) {}

  uint64_t getUserId() const override { return uid_; }
  std::string getStreamName() const override { return name_; }
  std::string getUserData() const override { return user_data_; }

  // Ignored, so getUserData keeps returning the constructor's value: the stream's mark cannot
  // change during a test.
  void setUserData(const std::string&) override {}
  void setAudioBitrate(int) override {}
  void setVideoBitrate(int) override {}
  void setCaptureVideoProfile(int, bool) override {}
  void setPublishVideoProfile(int, bool) override {}
  void setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol>) override {}
  int startPreview() override { return 0; }
  void stopPreview() override {}
  void startCapture() override {}
  void stopCapture() override {}
  void setImagePreview(bool) override {}
  int publishStreamWithAudioMute(bool) override { return 0; }
  void unpublishStream() override {}
  void setIsAudioMute(bool) override {}
  void pushVideoWithVideoFrame(const std::shared_ptr<ZeltVideoFrame>&) override {}
  void selectSource(int64_t) override {}
  // No devices and a null default, so nothing the adapter asks of this stream names a real device.
  std::vector<std::shared_ptr<ZeltDeviceInfo>> enumerateDevices(int) override { return {}; }
  std::shared_ptr<ZeltDeviceInfo> getSystemDefaultDeviceInfo(int) override { return nullptr; }
  int setDevice(int, const std::string&) override { return 0; }
  int setDeviceVolume(int, int) override { return 0; }
  int getDeviceVolume(int) override { return 0; }

 private:
  const uint64_t uid_;
  const std::string name_;
  const std::string user_data_;
};

#endif
