/*
 * Forwards CefProcessMessage calls to the library's C functions through the handle this proxy
 * wraps. Create builds a new message the same way. Handles the library returns are wrapped with
 * AdoptHandle.
 */
#include "src/wrapper/process_message_proxy.h"

#include "src/common/c_string.h"
#include "src/wrapper/list_value_proxy.h"

namespace cef_wrapper {

CefString ProcessMessageProxy::GetName() {
  cef_string_t name{};
  Cef()->cef_process_message_get_name(handle(), &name);
  return CefString(cef_common::Take(&name));
}

CefRefPtr<CefListValue> ProcessMessageProxy::GetArgumentList() {
  return AdoptHandle<ListValueProxy>(
      Cef()->cef_process_message_get_argument_list(handle()));
}

}  // namespace cef_wrapper

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  using cef_wrapper::Cef;
  // Gives null without calling through when Cef() is null.
  if (!Cef())
    return nullptr;
  const cef_string_t c_name = cef_common::ViewOf(name.ToString16());
  return cef_wrapper::AdoptHandle<cef_wrapper::ProcessMessageProxy>(
      Cef()->cef_process_message_create(&c_name));
}
