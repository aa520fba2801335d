#ifndef ZELTMAC_ZELT_STREAM_H_
#define ZELTMAC_ZELT_STREAM_H_

#include <cstdint>
#include <string>

// What every stream of a room answers. Any thread.
class ZeltStream {
 public:
  virtual ~ZeltStream() = default;

  // The publishing user; 0 for a send stream before its engine joins.
  virtual uint64_t getUserId() const = 0;
  // The SDK's own name of the stream in its room; empty until published.
  virtual std::string getStreamName() const = 0;
  // The mark the publisher attached ("Cam", "Rec", ...); empty: none.
  virtual std::string getUserData() const = 0;
};

#endif
