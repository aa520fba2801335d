#ifndef PPAPI_C_PP_RESOURCE_H_
#define PPAPI_C_PP_RESOURCE_H_

#include "ppapi/c/pp_stdint.h"

/* A browser-side object with a reference count. 0 is the null resource. */
typedef int32_t PP_Resource;

#endif
