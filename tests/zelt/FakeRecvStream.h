/*
 * A receive stream that reports only the user id, stream name and user data given at construction,
 * so tests can pass it to the adapter's callbacks. Subscribing, unsubscribing and setting a
 * renderer do nothing.
 */
#ifndef TESTS_ZELT_FAKE_RECV_STREAM_H_
#define TESTS_ZELT_FAKE_RECV_STREAM_H_

#include <string>
#include <utility>

#include "ZeltMac/ZeltRecvStream.h"

// A receive stream as a callback names it; every operation does nothing.
// Immutable.
class FakeRecvStream : public ZeltRecvStream {
 public:
  FakeRecvStream(uint64_t uid, std::string name, std::string userData)
      : uid_(uid), name_(std::move(name)), user_data_(std::move(userData)) {}

  uint64_t getUserId() const override { return uid_; }
  std::string getStreamName() const override { return name_; }
  std::string getUserData() const override { return user_data_; }
  void subscribeStream() override {}
  void unsubscribeStream() override {}
  void setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol>) override {}

 private:
  const uint64_t uid_;
  const std::string name_;
  const std::string user_data_;
};

#endif
