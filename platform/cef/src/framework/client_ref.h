// A counted reference to a client struct (an object of the program that
// loaded the library), released through its own callbacks. Render thread.
#ifndef CEF_SRC_FRAMEWORK_CLIENT_REF_H_
#define CEF_SRC_FRAMEWORK_CLIENT_REF_H_

#include <utility>

#include "include/capi/cef_boundary.h"

namespace cef_framework {

template <class C>
class ClientRef {
 public:
  ClientRef() = default;
  // Takes a reference of its own to |c| (which the caller keeps).
  static ClientRef Borrow(C* c) {
    if (c)
      c->base.add_ref(&c->base);
    return ClientRef(c);
  }
  // Takes over the reference the caller holds.
  static ClientRef Adopt(C* c) { return ClientRef(c); }

  ClientRef(const ClientRef& other) : ClientRef(Borrow(other.c_)) {}
  ClientRef(ClientRef&& other) noexcept : c_(std::exchange(other.c_, nullptr)) {}
  ClientRef& operator=(ClientRef other) noexcept {
    std::swap(c_, other.c_);
    return *this;
  }
  ~ClientRef() {
    if (c_)
      c_->base.release(&c_->base);
  }

  C* get() const { return c_; }
  explicit operator bool() const { return c_ != nullptr; }

 private:
  explicit ClientRef(C* c) : c_(c) {}

  C* c_ = nullptr;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_CLIENT_REF_H_
