/*
 * A rectangle as an integer point plus an integer size.
 */
#ifndef PPAPI_C_PP_RECT_H_
#define PPAPI_C_PP_RECT_H_

#include "ppapi/c/pp_point.h"
#include "ppapi/c/pp_size.h"

struct PP_Rect {
  struct PP_Point point;
  struct PP_Size size;
};

#endif
