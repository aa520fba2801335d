#include "ppapi/lib/gl/gles2/gl2ext_ppapi.h"

#include <atomic>
#include <type_traits>

#include "ppapi/c/ppb_opengles2.h"

namespace {

// Set once per process by the first successful initialisation; every video
// element of the module uses the same browser interface.
std::atomic<const PPB_OpenGLES2*> g_gles2{nullptr};
thread_local PP_Resource g_current_context = 0;

// What a GL call answers without a browser interface or a context.
template <typename T>
T NoGlResult() {
  if constexpr (!std::is_void_v<T>) return T{};
}

}  // namespace

extern "C" {

GLboolean glInitializePPAPI(PPB_GetInterface get_browser_interface) {
  if (!get_browser_interface) return GL_FALSE;
  auto* gles2 = static_cast<const PPB_OpenGLES2*>(get_browser_interface(PPB_OPENGLES2_INTERFACE));
  if (!gles2) return GL_FALSE;
  g_gles2.store(gles2);
  return GL_TRUE;
}

GLboolean glTerminatePPAPI(void) { return GL_TRUE; }

void glSetCurrentContextPPAPI(PP_Resource context) { g_current_context = context; }

PP_Resource glGetCurrentContextPPAPI(void) { return g_current_context; }

#define PPAPI_GLES2_DEFINE(ret, name, params, args)                             \
  ret GLES2##name params {                                                      \
    const PPB_OpenGLES2* gles2 = g_gles2.load(std::memory_order_relaxed);       \
    const PP_Resource context = g_current_context;                              \
    if (!gles2 || !context) return NoGlResult<ret>();                                       \
    return gles2->name PPAPI_GLES2_ARGS_WITH_CONTEXT args;                      \
  }
PPAPI_GLES2_FUNCTIONS(PPAPI_GLES2_DEFINE)
#undef PPAPI_GLES2_DEFINE

}  // extern "C"
