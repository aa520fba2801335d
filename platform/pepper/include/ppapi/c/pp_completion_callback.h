/*
 * Describes an asynchronous result as a function, its user data and flags, built and run by C++
 * helpers.
 */
#ifndef PPAPI_C_PP_COMPLETION_CALLBACK_H_
#define PPAPI_C_PP_COMPLETION_CALLBACK_H_

#include "ppapi/c/pp_stdint.h"

typedef void (*PP_CompletionCallback_Func)(void* user_data, int32_t result);

typedef enum {
  PP_COMPLETIONCALLBACK_FLAG_NONE = 0,
  PP_COMPLETIONCALLBACK_FLAG_OPTIONAL = 1
} PP_CompletionCallback_Flag;

/* Called exactly once by the browser, on the thread the operation names. */
struct PP_CompletionCallback {
  PP_CompletionCallback_Func func;
  void* user_data;
  /* Holds PP_CompletionCallback_Flag bits; both helpers here set none. */
  int32_t flags;
};

#ifdef __cplusplus
inline struct PP_CompletionCallback PP_MakeCompletionCallback(PP_CompletionCallback_Func func, void* user_data) {
  struct PP_CompletionCallback cc = {func, user_data, PP_COMPLETIONCALLBACK_FLAG_NONE};
  return cc;
}
/* Gives a callback with null func and user data; PP_RunCompletionCallback skips a null func, so
   running this one does nothing. */
inline struct PP_CompletionCallback PP_BlockUntilComplete() {
  struct PP_CompletionCallback cc = {nullptr, nullptr, PP_COMPLETIONCALLBACK_FLAG_NONE};
  return cc;
}
inline void PP_RunCompletionCallback(struct PP_CompletionCallback* cc, int32_t result) {
  if (cc->func) cc->func(cc->user_data, result);
}
#endif

#endif
