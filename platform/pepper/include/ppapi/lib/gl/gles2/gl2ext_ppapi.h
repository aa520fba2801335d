// The plug-in's OpenGL ES binding: which browser interface the GL functions
// go through and which 3D context they act on.
#ifndef PPAPI_LIB_GL_GLES2_GL2EXT_PPAPI_H_
#define PPAPI_LIB_GL_GLES2_GL2EXT_PPAPI_H_

#include <GLES2/gl2.h>

#include "ppapi/c/pp_resource.h"
#include "ppapi/c/ppb.h"

extern "C" {
// Fetches the browser's OpenGL ES interface. GL_FALSE when it is missing;
// the GL functions then do nothing and answer 0.
GLboolean glInitializePPAPI(PPB_GetInterface get_browser_interface);
GLboolean glTerminatePPAPI(void);
// The context every following GL call on this thread acts on.
void glSetCurrentContextPPAPI(PP_Resource context);
PP_Resource glGetCurrentContextPPAPI(void);
}

#endif
