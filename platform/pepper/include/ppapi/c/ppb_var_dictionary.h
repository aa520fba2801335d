#ifndef PPAPI_C_PPB_VAR_DICTIONARY_H_
#define PPAPI_C_PPB_VAR_DICTIONARY_H_

#include "ppapi/c/pp_bool.h"
#include "ppapi/c/pp_stdint.h"
#include "ppapi/c/pp_var.h"

#define PPB_VAR_DICTIONARY_INTERFACE_1_0 "PPB_VarDictionary;1.0"
#define PPB_VAR_DICTIONARY_INTERFACE PPB_VAR_DICTIONARY_INTERFACE_1_0

/* Keys are string vars. */
struct PPB_VarDictionary_1_0 {
  struct PP_Var (*Create)(void);
  /* A new reference to the value under key; undefined when absent. */
  struct PP_Var (*Get)(struct PP_Var dict, struct PP_Var key);
  PP_Bool (*Set)(struct PP_Var dict, struct PP_Var key, struct PP_Var value);
  void (*Delete)(struct PP_Var dict, struct PP_Var key);
  PP_Bool (*HasKey)(struct PP_Var dict, struct PP_Var key);
  /* A new array var of the keys, in the dictionary's order. */
  struct PP_Var (*GetKeys)(struct PP_Var dict);
};
typedef struct PPB_VarDictionary_1_0 PPB_VarDictionary;

#endif
