#ifndef QX_TYPES_H_
#define QX_TYPES_H_

#include <cstdint>

// A frame's rotation in degrees clockwise.
enum QxVideoRotation : int32_t {
  kQxVideoRotation_0 = 0,
  kQxVideoRotation_90 = 90,
  kQxVideoRotation_180 = 180,
  kQxVideoRotation_270 = 270,
};

// One frame handed from an engine thread to the main thread, by value. The
// planes lie in the element's pending frame buffer.
struct QxFrameInfo {
  int32_t width = 0;          // of the Y plane, in pixels
  int32_t height = 0;
  int32_t chroma_width = 0;   // (width + 1) / 2
  int32_t chroma_height = 0;  // (height + 1) / 2
  const uint8_t* y_plane = nullptr;
  const uint8_t* u_plane = nullptr;
  const uint8_t* v_plane = nullptr;
  int32_t stride_y = 0;       // bytes per row
  int32_t stride_u = 0;
  int32_t stride_v = 0;
  int32_t rotation = 0;       // as delivered
};

struct QxSize {
  float width = 0;
  float height = 0;
};

struct QxRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

#endif
