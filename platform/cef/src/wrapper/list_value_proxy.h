/*
 * Declares the render-thread CefListValue proxy over a cef_list_value_t, giving bool, int and
 * string access by index.
 */
#ifndef CEF_SRC_WRAPPER_LIST_VALUE_PROXY_H_
#define CEF_SRC_WRAPPER_LIST_VALUE_PROXY_H_

#include "include/cef_values.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread.
class ListValueProxy final : public LibraryProxy<CefListValue, cef_list_value_t> {
 public:
  explicit ListValueProxy(cef_list_value_t* handle) : LibraryProxy(handle) {}

  size_t GetSize() override;
  bool GetBool(size_t index) override;
  int GetInt(size_t index) override;
  CefString GetString(size_t index) override;
  bool SetBool(size_t index, bool value) override;
  bool SetInt(size_t index, int value) override;
  bool SetString(size_t index, const CefString& value) override;

 private:
  // The element at |index|; type VTYPE_INVALID when there is none.
  cef_list_item_t Get(size_t index);
  // Hands item to the library for that index and reports whether it was accepted.
  bool Set(size_t index, const cef_list_item_t& item);

  // When this count reaches zero the proxy is deleted, and its destructor releases the library
  // handle.
  IMPLEMENT_REFCOUNTING(ListValueProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_LIST_VALUE_PROXY_H_
