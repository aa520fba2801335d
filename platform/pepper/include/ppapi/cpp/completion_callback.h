#ifndef PPAPI_CPP_COMPLETION_CALLBACK_H_
#define PPAPI_CPP_COMPLETION_CALLBACK_H_

#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/c/pp_errors.h"

namespace pp {

class CompletionCallback {
 public:
  CompletionCallback() : cc_(PP_BlockUntilComplete()) {}
  CompletionCallback(PP_CompletionCallback_Func func, void* user_data)
      : cc_(PP_MakeCompletionCallback(func, user_data)) {}

  const PP_CompletionCallback& pp_completion_callback() const { return cc_; }
  bool IsOptional() const { return cc_.func == nullptr || (cc_.flags & PP_COMPLETIONCALLBACK_FLAG_OPTIONAL) != 0; }
  void Run(int32_t result) { PP_RunCompletionCallback(&cc_, result); }

  // An operation's immediate result: a pending operation keeps the
  // callback for later; anything else has run it or will never run it.
  int32_t MayForce(int32_t result) const { return result; }

 private:
  PP_CompletionCallback cc_;
};

}  // namespace pp

#endif
