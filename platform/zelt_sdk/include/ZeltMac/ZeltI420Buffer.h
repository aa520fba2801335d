#ifndef ZELTMAC_ZELT_I420_BUFFER_H_
#define ZELTMAC_ZELT_I420_BUFFER_H_

#include <cstdint>

// A decoded I420 frame as the SDK hands it to a renderer: a Y plane of
// width x height and U and V planes of half the width and height, each row
// its plane's stride apart. Read-only; the planes live as long as the object.
class ZeltI420Buffer {
 public:
  virtual ~ZeltI420Buffer() = default;

  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual const uint8_t* dataY() const = 0;
  virtual const uint8_t* dataU() const = 0;
  virtual const uint8_t* dataV() const = 0;
  virtual int32_t strideY() const = 0;
  virtual int32_t strideU() const = 0;
  virtual int32_t strideV() const = 0;
};

#endif
