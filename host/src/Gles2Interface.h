#ifndef HOST_GLES2_INTERFACE_H_
#define HOST_GLES2_INTERFACE_H_

#include <cstddef>
#include <string_view>

#include "ppapi/c/ppb_opengles2.h"

namespace host {

// The interface's functions, in the order of its list.
enum class Gles2Function : size_t {
#define HOST_GLES2_ENUMERATOR(ret, name, params, args) k##name,
  PPAPI_GLES2_FUNCTIONS(HOST_GLES2_ENUMERATOR)
#undef HOST_GLES2_ENUMERATOR
  kCount
};

// kCount for a name the interface lacks ("TexSubImage2D" style).
Gles2Function Gles2FunctionByName(std::string_view name);

// "PPB_OpenGLES2;1.0": every call runs real OpenGL ES on the context it
// names, through the current host's GraphicsHost; a call on an unknown or
// lost context does nothing and answers 0. Main thread only.
const PPB_OpenGLES2* Gles2Interface();

}  // namespace host

#endif
