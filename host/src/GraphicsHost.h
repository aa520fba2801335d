#ifndef HOST_GRAPHICS_HOST_H_
#define HOST_GRAPHICS_HOST_H_

#include <string>

#include "ppapi/c/pp_instance.h"
#include "ppapi/c/pp_resource.h"

namespace host {

class Host;

// The browser's 3D graphics for plug-in elements. Main thread only.
class GraphicsHost {
 public:
  explicit GraphicsHost(Host* host) : host_(host) {}
  ~GraphicsHost() = default;

  // "PPB_Graphics3D;1.0" and "PPB_OpenGLES2;1.0", or null when the host
  // offers no 3D graphics.
  const void* GetInterface(const char* name);
  // The element's context is lost: later calls on it fail, and the element
  // hears of it.
  void LoseContext(PP_Instance instance);
  // Writes the element's visible image as PNG, first row at the top;
  // answers an error text, or the empty text on success.
  std::string WriteSnapshot(PP_Instance instance, const std::string& path);

 private:
  [[maybe_unused]] Host* host_;
};

}  // namespace host

#endif
