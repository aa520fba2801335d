/*
 * A tagged value passed between plug-in and browser: type says which union member is meaningful.
 * The C++ makers build only the inline kinds, zeroing every field they do not set.
 */
#ifndef PPAPI_C_PP_VAR_H_
#define PPAPI_C_PP_VAR_H_

#include "ppapi/c/pp_bool.h"
#include "ppapi/c/pp_stdint.h"

typedef enum {
  PP_VARTYPE_UNDEFINED = 0,
  PP_VARTYPE_NULL = 1,
  PP_VARTYPE_BOOL = 2,
  PP_VARTYPE_INT32 = 3,
  PP_VARTYPE_DOUBLE = 4,
  PP_VARTYPE_STRING = 5,
  PP_VARTYPE_OBJECT = 6,
  PP_VARTYPE_ARRAY = 7,
  PP_VARTYPE_DICTIONARY = 8,
  PP_VARTYPE_ARRAY_BUFFER = 9,
  PP_VARTYPE_RESOURCE = 10
} PP_VarType;

/* Value kinds up to DOUBLE are held inline; every later kind is a
 * reference-counted browser object named by as_id. */
union PP_VarValue {
  PP_Bool as_bool;
  int32_t as_int;
  double as_double;
  int64_t as_id;
};

struct PP_Var {
  PP_VarType type;
  /* Explicit filler between the type and the union; every maker here sets it to 0. */
  int32_t padding;
  union PP_VarValue value;
};

#ifdef __cplusplus
/* Brace-initialising the union sets only its first member, as_bool; each typed maker then writes
   its own member over it. */
inline struct PP_Var PP_MakeUndefined() { struct PP_Var v = {PP_VARTYPE_UNDEFINED, 0, {PP_FALSE}}; return v; }
inline struct PP_Var PP_MakeNull() { struct PP_Var v = {PP_VARTYPE_NULL, 0, {PP_FALSE}}; return v; }
inline struct PP_Var PP_MakeBool(PP_Bool b) { struct PP_Var v = {PP_VARTYPE_BOOL, 0, {PP_FALSE}}; v.value.as_bool = b; return v; }
inline struct PP_Var PP_MakeInt32(int32_t i) { struct PP_Var v = {PP_VARTYPE_INT32, 0, {PP_FALSE}}; v.value.as_int = i; return v; }
inline struct PP_Var PP_MakeDouble(double d) { struct PP_Var v = {PP_VARTYPE_DOUBLE, 0, {PP_FALSE}}; v.value.as_double = d; return v; }
/* Compares numerically, so it depends on the enum order: STRING (5) through RESOURCE (10) count as
   reference-counted, and so would any kind numbered 5 or above. */
inline bool PP_VarIsRefCounted(struct PP_Var v) { return v.type >= PP_VARTYPE_STRING; }
#endif

#endif
