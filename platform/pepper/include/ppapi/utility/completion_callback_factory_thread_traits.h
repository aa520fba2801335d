#ifndef PPAPI_UTILITY_COMPLETION_CALLBACK_FACTORY_THREAD_TRAITS_H_
#define PPAPI_UTILITY_COMPLETION_CALLBACK_FACTORY_THREAD_TRAITS_H_

#include "ppapi/utility/threading/lock.h"

namespace pp {

// For a factory used on the main thread only.
struct NonThreadSafeThreadTraits {
  class Lock {
   public:
    void Acquire() {}
    void Release() {}
  };
};

// For a factory whose callbacks are made on several threads.
struct ThreadSafeThreadTraits {
  using Lock = pp::Lock;
};

}  // namespace pp

#endif
