/*
 * These C-linkage wrappers cast the untyped element pointer back to a video instance and forward
 * the call; a null element is ignored.
 */
#include "PPApiRTCVideoExports.h"

#include "PPApiRTCVideoInstance.h"

extern "C" {

void OnRTCVideoData(void* element, int32_t width, int32_t height, const uint8_t* y, const uint8_t* u,
                    const uint8_t* v, int32_t strideY, int32_t strideU, int32_t strideV, int32_t rotation) {
  if (!element) return;
  // This runs on the calling engine thread; the instance copies or drops the frame before
  // returning.
  static_cast<PPApiRTCVideoInstance*>(element)->OnGetFrameFromRTCThread(width, height, y, u, v, strideY, strideU,
                                                                        strideV, rotation);
}

void setIsMirror(void* element, bool mirror) {
  if (!element) return;
  static_cast<PPApiRTCVideoInstance*>(element)->setIsMirror(mirror);
}

}  // extern "C"
