// The base of every object the library hands out. Objects start with no
// reference; the library counts how many are alive and reports it when it
// is unloaded. Render thread (the library simulates one thread per process).
#ifndef CEF_SRC_FRAMEWORK_OBJECT_H_
#define CEF_SRC_FRAMEWORK_OBJECT_H_

#include <atomic>

#include "include/base/cef_scoped_refptr.h"

namespace cef_framework {

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  void AddRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete this;
  }

 protected:
  Object();
  virtual ~Object();

 private:
  mutable std::atomic<int> refs_{0};
};

template <class T>
using Ref = scoped_refptr<T>;

// Handles are Object pointers under an opaque type.
template <class T, class H>
T* FromHandle(H* handle) {
  return handle ? dynamic_cast<T*>(reinterpret_cast<Object*>(handle)) : nullptr;
}

template <class H>
H* AsHandle(const Object* object) {
  return reinterpret_cast<H*>(const_cast<Object*>(object));
}

// Passes a new reference to the caller.
template <class H, class T>
H* NewReference(Ref<T> object) {
  return AsHandle<H>(object.release());
}

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_OBJECT_H_
