/*
 * An integer x, y point, used as PP_Rect's position.
 */
#ifndef PPAPI_C_PP_POINT_H_
#define PPAPI_C_PP_POINT_H_

#include "ppapi/c/pp_stdint.h"

struct PP_Point {
  int32_t x;
  int32_t y;
};

#endif
