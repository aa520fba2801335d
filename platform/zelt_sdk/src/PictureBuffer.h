#ifndef ZELT_SDK_PICTURE_BUFFER_H_
#define ZELT_SDK_PICTURE_BUFFER_H_

#include <memory>

#include "TestPicture/I420Picture.h"
#include "ZeltMac/ZeltI420Buffer.h"
#include "zelt_control.h"

namespace zelt {

// A decoded frame of a simulated picture. Immutable, so one frame object
// is handed to renderers again and again, on any thread.
class PictureBuffer : public ZeltI420Buffer {
 public:
  explicit PictureBuffer(picture::I420Picture picture) : picture_(std::move(picture)) {}
  static std::shared_ptr<PictureBuffer> Make(const control::Picture& picture);

  int32_t width() const override { return picture_.width(); }
  int32_t height() const override { return picture_.height(); }
  const uint8_t* dataY() const override { return picture_.data_y(); }
  const uint8_t* dataU() const override { return picture_.data_u(); }
  const uint8_t* dataV() const override { return picture_.data_v(); }
  int32_t strideY() const override { return picture_.stride_y(); }
  int32_t strideU() const override { return picture_.stride_u(); }
  int32_t strideV() const override { return picture_.stride_v(); }

 private:
  const picture::I420Picture picture_;
};

}  // namespace zelt

#endif
