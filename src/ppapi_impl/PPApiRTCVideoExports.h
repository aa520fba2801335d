#ifndef PPAPI_RTC_VIDEO_EXPORTS_H_
#define PPAPI_RTC_VIDEO_EXPORTS_H_

#include <cstdint>

// The plug-in's exported frame entry points, with C linkage. The element is
// an untyped pointer to a PPApiRTCVideoInstance; null does nothing.
extern "C" {

// Engine threads: the element copies the frame or drops it before this
// returns, so the planes need to live only for the call.
__attribute__((visibility("default"))) void OnRTCVideoData(void* element, int32_t width, int32_t height,
                                                           const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                           int32_t strideY, int32_t strideU, int32_t strideV,
                                                           int32_t rotation);

// Main thread: draw the element's picture mirrored left to right, or not.
__attribute__((visibility("default"))) void setIsMirror(void* element, bool mirror);

}  // extern "C"

#endif
