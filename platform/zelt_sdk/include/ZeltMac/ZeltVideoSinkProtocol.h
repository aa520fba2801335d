#ifndef ZELTMAC_ZELT_VIDEO_SINK_PROTOCOL_H_
#define ZELTMAC_ZELT_VIDEO_SINK_PROTOCOL_H_

#include <cstdint>
#include <memory>

#include "ZeltMac/ZeltI420Buffer.h"

// A renderer the SDK feeds with decoded frames, on the SDK's own threads.
class ZeltVideoSinkProtocol {
 public:
  virtual ~ZeltVideoSinkProtocol() = default;

  virtual void renderI420RawData(std::shared_ptr<ZeltI420Buffer> buffer, int64_t rotation) = 0;
};

#endif
