#ifndef PPAPI_CPP_GRAPHICS_3D_H_
#define PPAPI_CPP_GRAPHICS_3D_H_

#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/instance_handle.h"
#include "ppapi/cpp/resource.h"

namespace pp {

// An element's OpenGL ES context. Main thread only.
class Graphics3D : public Resource {
 public:
  Graphics3D() = default;
  // is_null() afterwards when the browser refuses the context.
  Graphics3D(const InstanceHandle& instance, const int32_t attrib_list[]);

  int32_t ResizeBuffers(int32_t width, int32_t height);
  int32_t SwapBuffers(const CompletionCallback& callback);
};

}  // namespace pp

#endif
