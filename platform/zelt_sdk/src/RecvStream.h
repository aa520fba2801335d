#ifndef ZELT_SDK_RECV_STREAM_H_
#define ZELT_SDK_RECV_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ZeltMac/ZeltRecvStream.h"

namespace zelt {

class Engine;

// Another user's stream as the engine receives it. Any thread; its state
// is guarded by Engine::Mutex(), and the engine reads it directly.
class RecvStream : public ZeltRecvStream, public std::enable_shared_from_this<RecvStream> {
 public:
  RecvStream(std::weak_ptr<Engine> engine, uint64_t uid, std::string streamName, std::string userData);

  // ZeltStream
  uint64_t getUserId() const override { return uid_; }
  std::string getStreamName() const override { return stream_name_; }
  std::string getUserData() const override { return user_data_; }

  // ZeltRecvStream
  void subscribeStream() override;
  void unsubscribeStream() override;
  void setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol> renderer) override;

  // Guarded by Engine::Mutex().
  bool subscribed = false;
  bool first_frame_reported = false;
  std::shared_ptr<ZeltVideoSinkProtocol> renderer;

 private:
  const std::weak_ptr<Engine> engine_;
  const uint64_t uid_;
  const std::string stream_name_;
  const std::string user_data_;
};

}  // namespace zelt

#endif
