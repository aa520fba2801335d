#ifndef PPAPI_C_PP_INSTANCE_H_
#define PPAPI_C_PP_INSTANCE_H_

#include "ppapi/c/pp_stdint.h"

/* One plug-in element on the page. 0 is never a valid instance. */
typedef int32_t PP_Instance;

#endif
