/*
 * Implements the router's page functions. Execute picks the query or the cancel path by comparing
 * the called name with the two names in the config. Query checks its single object argument and
 * reads the request string, the optional callbacks and the persistent flag. It hands them to the
 * router's SendQuery for the current context. Cancel hands one integer id to CancelQuery. Bad
 * arguments are reported through the exception string rather than the return value.
 */
#include "src/wrapper/router_v8_handler.h"

#include "src/wrapper/message_router_renderer_side_impl.h"

namespace cef_wrapper {
namespace {

constexpr char kRequestKey[] = "request";
constexpr char kPersistentKey[] = "persistent";
constexpr char kOnSuccessKey[] = "onSuccess";
constexpr char kOnFailureKey[] = "onFailure";

// A callback member: absent (undefined or null) is allowed, anything but a
// function is not.
bool ReadCallback(CefRefPtr<CefV8Value> object, const char* key,
                  CefRefPtr<CefV8Value>& callback) {
  CefRefPtr<CefV8Value> value = object->GetValue(key);
  // A null lookup result counts as absent too, leaving |callback| null.
  if (!value || value->IsUndefined() || value->IsNull())
    return true;
  if (!value->IsFunction())
    return false;
  callback = value;
  return true;
}

}  // namespace

RouterV8Handler::RouterV8Handler(CefRefPtr<MessageRouterRendererSideImpl> router,
                                 const CefMessageRouterConfig& config)
    : router_(std::move(router)), config_(config) {}

bool RouterV8Handler::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                              const CefV8ValueList& arguments,
                              CefRefPtr<CefV8Value>& retval, CefString& exception) {
  if (name == config_.js_query_function)
    Query(arguments, retval, exception);
  else if (name == config_.js_cancel_function)
    Cancel(arguments, retval, exception);
  // Returns true even when the name matches neither config entry; retval and exception are then
  // left untouched.
  return true;
}

void RouterV8Handler::Query(const CefV8ValueList& arguments,
                            CefRefPtr<CefV8Value>& retval, CefString& exception) {
  // Example: query({request: 'x'}) passes this check; query('x') or a call with two arguments
  // leaves |query| null and fails below.
  CefRefPtr<CefV8Value> query =
      arguments.size() == 1 && arguments[0] && arguments[0]->IsObject()
          ? arguments[0]
          : nullptr;
  CefRefPtr<CefV8Value> request = query ? query->GetValue(kRequestKey) : nullptr;
  CefRefPtr<CefV8Value> on_success;
  CefRefPtr<CefV8Value> on_failure;
  if (!request || !request->IsString() ||
      !ReadCallback(query, kOnSuccessKey, on_success) ||
      !ReadCallback(query, kOnFailureKey, on_failure)) {
    exception = "Invalid arguments; expecting a single object with a request";
    return;
  }
  // Only a real boolean true makes the query persistent; a missing key, the string 'true' or the
  // number 1 all give false.
  CefRefPtr<CefV8Value> persistent = query->GetValue(kPersistentKey);
  const int request_id = router_->SendQuery(
      CefV8Context::GetCurrentContext(), request->GetStringValue(),
      persistent && persistent->IsBool() && persistent->GetBoolValue(),
      on_success, on_failure);
  // 0 is SendQuery's signal that the current context was not set up by the router, so it is never
  // handed to the page as an id.
  if (request_id == 0) {
    exception = "The query could not be sent from this context";
    return;
  }
  retval = CefV8Value::CreateInt(request_id);
}

void RouterV8Handler::Cancel(const CefV8ValueList& arguments,
                             CefRefPtr<CefV8Value>& retval, CefString& exception) {
  // IsInt also accepts unsigned values up to 2147483647, so an id such as 3 passes whether the
  // library typed it as int or uint.
  if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsInt()) {
    exception = "Invalid arguments; expecting a single integer";
    return;
  }
  retval = CefV8Value::CreateBool(router_->CancelQuery(
      CefV8Context::GetCurrentContext(), arguments[0]->GetIntValue()));
}

}  // namespace cef_wrapper
