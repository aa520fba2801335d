#ifndef PPAPI_CPP_CORE_H_
#define PPAPI_CPP_CORE_H_

#include "ppapi/c/ppb_core.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/resource.h"

namespace pp {

class Core {
 public:
  explicit Core(const PPB_Core* interface) : interface_(interface) {}

  PP_Time GetTime();
  PP_TimeTicks GetTimeTicks();
  // Callable from any thread; the callback runs on the main thread.
  void CallOnMainThread(int32_t delay_in_milliseconds, const CompletionCallback& callback, int32_t result = 0);
  bool IsMainThread();
  void AddRefResource(PP_Resource resource);
  void ReleaseResource(PP_Resource resource);

 private:
  const PPB_Core* interface_;
};

}  // namespace pp

#endif
