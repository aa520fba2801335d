#ifndef PPAPI_C_PPB_H_
#define PPAPI_C_PPB_H_

/* How a plug-in asks the browser for an interface by its versioned name.
 * Returns null when the browser does not offer it. */
typedef const void* (*PPB_GetInterface)(const char* interface_name);

#endif
