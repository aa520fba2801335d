/*
 * An integer width and height, as used by PP_Rect.
 */
#ifndef PPAPI_C_PP_SIZE_H_
#define PPAPI_C_PP_SIZE_H_

#include "ppapi/c/pp_stdint.h"

struct PP_Size {
  int32_t width;
  int32_t height;
};

#endif
