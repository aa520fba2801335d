#ifndef PPAPI_C_PPB_VAR_H_
#define PPAPI_C_PPB_VAR_H_

#include "ppapi/c/pp_stdint.h"
#include "ppapi/c/pp_var.h"

#define PPB_VAR_INTERFACE_1_1 "PPB_Var;1.1"
#define PPB_VAR_INTERFACE PPB_VAR_INTERFACE_1_1

/* Every function is callable from any thread. */
struct PPB_Var_1_1 {
  void (*AddRef)(struct PP_Var var);
  void (*Release)(struct PP_Var var);
  /* A new string var holding a copy of len bytes of UTF-8 data; a null var
   * when the bytes are not valid UTF-8. */
  struct PP_Var (*VarFromUtf8)(const char* data, uint32_t len);
  /* The var's bytes, valid while the var lives; null for other kinds. */
  const char* (*VarToUtf8)(struct PP_Var var, uint32_t* len);
};
typedef struct PPB_Var_1_1 PPB_Var;

#endif
