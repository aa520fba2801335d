// The library's side of a client object: a C struct of callbacks that holds
// one reference to the client object for as long as the library keeps the
// struct. Derived classes fill in the callbacks and add no data. Lives on
// the thread of the client object; the count itself is atomic.
#ifndef CEF_SRC_WRAPPER_CLIENT_BRIDGE_H_
#define CEF_SRC_WRAPPER_CLIENT_BRIDGE_H_

#include <atomic>
#include <type_traits>
#include <utility>

#include "include/capi/cef_boundary.h"
#include "include/cef_base.h"

namespace cef_wrapper {

template <class Derived, class CStruct, class Client>
class ClientBridge {
 public:
  // A struct carrying one reference for the caller; null for null.
  static CStruct* Wrap(CefRefPtr<Client> client) {
    if (!client)
      return nullptr;
    auto* bridge = new Derived(std::move(client));
    return &bridge->c_;
  }

  static Client* ClientOf(CStruct* c) { return FromC(c)->client_.get(); }
  static Client* ClientOf(cef_client_base_t* base) {
    return ClientOf(reinterpret_cast<CStruct*>(base));
  }

 protected:
  explicit ClientBridge(CefRefPtr<Client> client) : client_(std::move(client)) {
    c_.base.add_ref = &AddRef;
    c_.base.release = &Release;
  }
  CStruct& c() { return c_; }

 private:
  static ClientBridge* FromC(CStruct* c) {
    static_assert(std::is_standard_layout_v<ClientBridge>,
                  "the struct must sit at the start of the bridge");
    return reinterpret_cast<ClientBridge*>(c);
  }
  static void AddRef(cef_client_base_t* base) {
    FromC(reinterpret_cast<CStruct*>(base))->refs_.fetch_add(1);
  }
  static void Release(cef_client_base_t* base) {
    ClientBridge* bridge = FromC(reinterpret_cast<CStruct*>(base));
    if (bridge->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete static_cast<Derived*>(bridge);
  }

  CStruct c_{};
  CefRefPtr<Client> client_;
  std::atomic<int> refs_{1};
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_CLIENT_BRIDGE_H_
