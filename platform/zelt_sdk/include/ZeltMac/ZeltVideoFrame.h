#ifndef ZELTMAC_ZELT_VIDEO_FRAME_H_
#define ZELTMAC_ZELT_VIDEO_FRAME_H_

#include <cstdint>

// The platform's pixel buffer, as its video library names it.
typedef struct __CVBuffer* CVPixelBufferRef;

// A frame the caller pushes through a send stream. The frame neither owns
// nor releases its texture buffer: the caller does. Not thread-safe; the
// caller serialises its own use.
class ZeltVideoFrame {
 public:
  void setTextureBuf(CVPixelBufferRef buffer) { textureBuf_ = buffer; }
  CVPixelBufferRef textureBuf() const { return textureBuf_; }
  void setTimeStampNs(int64_t timeStampNs) { timeStampNs_ = timeStampNs; }
  int64_t timeStampNs() const { return timeStampNs_; }

 private:
  CVPixelBufferRef textureBuf_ = nullptr;
  int64_t timeStampNs_ = 0;
};

#endif
