// A plug-in library that lacks one entry point (the one its build names
// WITHOUT_...): the page host must refuse it and say which one.

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppp.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

#ifndef WITHOUT_PPP_InitializeModule
EXPORTED int32_t PPP_InitializeModule(PP_Module, PPB_GetInterface) { return PP_ERROR_FAILED; }
#endif

#ifndef WITHOUT_PPP_GetInterface
EXPORTED const void* PPP_GetInterface(const char*) { return nullptr; }
#endif

#ifndef WITHOUT_PPP_ShutdownModule
EXPORTED void PPP_ShutdownModule() {}
#endif
