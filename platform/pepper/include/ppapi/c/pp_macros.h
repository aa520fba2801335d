/*
 * Provides C-linkage wrappers that vanish when compiled as C, and an export macro.
 */
#ifndef PPAPI_C_PP_MACROS_H_
#define PPAPI_C_PP_MACROS_H_

#ifdef __cplusplus
#define PP_EXTERN_C_BEGIN extern "C" {
#define PP_EXTERN_C_END }
#else
#define PP_EXTERN_C_BEGIN
#define PP_EXTERN_C_END
#endif

#define PP_EXPORT PP_EXTERN_C_BEGIN __attribute__((visibility("default"))) PP_EXTERN_C_END

#endif
