/*
 * Declares the render-thread CefDOMNode proxy. Only editability is forwarded, and the library's
 * nonzero result is read as true.
 */
#ifndef CEF_SRC_WRAPPER_DOM_NODE_PROXY_H_
#define CEF_SRC_WRAPPER_DOM_NODE_PROXY_H_

#include "include/cef_dom.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class DomNodeProxy final : public LibraryProxy<CefDOMNode, cef_domnode_t> {
 public:
  // Takes over the caller's reference to handle.
  explicit DomNodeProxy(cef_domnode_t* handle) : LibraryProxy(handle) {}

  bool IsEditable() override { return Cef()->cef_domnode_is_editable(handle()) != 0; }

 private:
  IMPLEMENT_REFCOUNTING(DomNodeProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_DOM_NODE_PROXY_H_
