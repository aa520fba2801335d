#ifndef AVFOUNDATION_AV_CAPTURE_DEVICE_FORMAT_H_
#define AVFOUNDATION_AV_CAPTURE_DEVICE_FORMAT_H_

#include <string>

#include "AVFoundation/AVMediaFormat.h"

namespace av {

// One format a capture device can capture in. Immutable; any thread.
class AVCaptureDeviceFormat {
 public:
  // An empty media type means none.
  explicit AVCaptureDeviceFormat(AVMediaType mediaType) : media_type_(std::move(mediaType)) {}

  const AVMediaType& mediaType() const { return media_type_; }

 private:
  const AVMediaType media_type_;
};

}  // namespace av

#endif
