#ifndef ZELT_SDK_ROOM_STREAM_H_
#define ZELT_SDK_ROOM_STREAM_H_

#include <cstdint>
#include <string>
#include <utility>

#include "ZeltMac/ZeltStream.h"

namespace zelt {

// A stream of the room as a report names it: immutable, any thread.
class RoomStream : public ZeltStream {
 public:
  RoomStream(uint64_t uid, std::string name, std::string userData)
      : uid_(uid), name_(std::move(name)), user_data_(std::move(userData)) {}

  uint64_t getUserId() const override { return uid_; }
  std::string getStreamName() const override { return name_; }
  std::string getUserData() const override { return user_data_; }

 private:
  const uint64_t uid_;
  const std::string name_;
  const std::string user_data_;
};

}  // namespace zelt

#endif
