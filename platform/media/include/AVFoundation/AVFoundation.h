#ifndef AVFOUNDATION_AV_FOUNDATION_H_
#define AVFOUNDATION_AV_FOUNDATION_H_

#include "AVFoundation/AVCaptureDevice.h"
#include "AVFoundation/AVCaptureDeviceFormat.h"
#include "AVFoundation/AVMediaFormat.h"

#endif
