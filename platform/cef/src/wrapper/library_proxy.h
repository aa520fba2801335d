// The wrapper's side of a library object: a client-visible interface that
// holds one reference to the library handle and forwards to entry points.
// Lives on the thread that uses the library object.
#ifndef CEF_SRC_WRAPPER_LIBRARY_PROXY_H_
#define CEF_SRC_WRAPPER_LIBRARY_PROXY_H_

#include <utility>

#include "include/cef_base.h"
#include "src/wrapper/framework_library.h"

namespace cef_wrapper {

template <class Interface, class Handle>
class LibraryProxy : public Interface {
 public:
  using HandleType = Handle;

  Handle* handle() const { return handle_; }

  // The handle behind |object|, or null for objects the library did not
  // make (a client cannot hand the library an object of its own).
  static Handle* HandleOf(Interface* object) {
    auto* proxy = dynamic_cast<LibraryProxy*>(object);
    return proxy ? proxy->handle_ : nullptr;
  }
  static Handle* HandleOf(const CefRefPtr<Interface>& object) {
    return HandleOf(object.get());
  }

 protected:
  // Takes over the reference the caller holds.
  explicit LibraryProxy(Handle* handle) : handle_(handle) {}
  ~LibraryProxy() override {
    if (Cef())
      Cef()->cef_object_release(reinterpret_cast<cef_object_t*>(handle_));
  }

 private:
  Handle* const handle_;
};

// Wraps a handle that carries a new reference; null stays null.
template <class Proxy>
CefRefPtr<Proxy> AdoptHandle(typename Proxy::HandleType* handle) {
  return handle ? CefRefPtr<Proxy>(new Proxy(handle)) : nullptr;
}

// Wraps a borrowed handle, taking a reference of its own.
template <class Proxy>
CefRefPtr<Proxy> BorrowHandle(typename Proxy::HandleType* handle) {
  if (!handle || !Cef())
    return nullptr;
  Cef()->cef_object_add_ref(reinterpret_cast<cef_object_t*>(handle));
  return AdoptHandle<Proxy>(handle);
}

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_LIBRARY_PROXY_H_
