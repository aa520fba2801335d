/*
 * Browser interface for reading a view resource: the element's rectangle and clip rectangle, and
 * whether it is fullscreen, visible or on a visible page.
 */
#ifndef PPAPI_C_PPB_VIEW_H_
#define PPAPI_C_PPB_VIEW_H_

#include "ppapi/c/pp_bool.h"
#include "ppapi/c/pp_rect.h"
#include "ppapi/c/pp_resource.h"

#define PPB_VIEW_INTERFACE_1_0 "PPB_View;1.0"
#define PPB_VIEW_INTERFACE PPB_VIEW_INTERFACE_1_0

/* Each query takes the view resource first; IsView tells whether a resource is one. */
struct PPB_View_1_0 {
  PP_Bool (*IsView)(PP_Resource resource);
  /* The element's rectangle in CSS pixels. */
  PP_Bool (*GetRect)(PP_Resource resource, struct PP_Rect* rect);
  PP_Bool (*IsFullscreen)(PP_Resource resource);
  PP_Bool (*IsVisible)(PP_Resource resource);
  PP_Bool (*IsPageVisible)(PP_Resource resource);
  PP_Bool (*GetClipRect)(PP_Resource resource, struct PP_Rect* clip);
};
typedef struct PPB_View_1_0 PPB_View;

#endif
