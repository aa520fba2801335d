/*
 * Declares the three C-linkage entry points a plug-in module exports: initialisation with the
 * browser's interface lookup, shutdown, and the module's own interface lookup by name. It also
 * gives matching function-pointer types for each.
 */
#ifndef PPAPI_C_PPP_H_
#define PPAPI_C_PPP_H_

#include "ppapi/c/pp_macros.h"
#include "ppapi/c/pp_module.h"
#include "ppapi/c/ppb.h"

/* The three entry points every plug-in module exports with C linkage. */
PP_EXTERN_C_BEGIN
int32_t PPP_InitializeModule(PP_Module module, PPB_GetInterface get_browser_interface);
void PPP_ShutdownModule(void);
const void* PPP_GetInterface(const char* interface_name);
PP_EXTERN_C_END

typedef int32_t (*PP_InitializeModule_Func)(PP_Module module, PPB_GetInterface get_browser_interface);
typedef void (*PP_ShutdownModule_Func)(void);
typedef const void* (*PP_GetInterface_Func)(const char* interface_name);

#endif
