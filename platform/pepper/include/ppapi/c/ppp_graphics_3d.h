#ifndef PPAPI_C_PPP_GRAPHICS_3D_H_
#define PPAPI_C_PPP_GRAPHICS_3D_H_

#include "ppapi/c/pp_instance.h"

#define PPP_GRAPHICS_3D_INTERFACE_1_0 "PPP_Graphics3D;1.0"
#define PPP_GRAPHICS_3D_INTERFACE PPP_GRAPHICS_3D_INTERFACE_1_0

struct PPP_Graphics3D_1_0 {
  /* The element's context was lost; the plug-in must make a new one. */
  void (*Graphics3DContextLost)(PP_Instance instance);
};
typedef struct PPP_Graphics3D_1_0 PPP_Graphics3D;

#endif
