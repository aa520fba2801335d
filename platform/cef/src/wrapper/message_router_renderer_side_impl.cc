/*
 * Renderer half of a query router between page scripts and the browser process. Each new context
 * gets the query and cancel functions in its global object, plus an id in contexts_. SendQuery
 * stores the page's callbacks in pending_ under (context id, request id) and sends a query
 * message. Answers come back under the same message name, and DeliverAnswer runs the matching
 * callback in that context. A context must be registered before it can query, and releasing it
 * cancels its pending queries.
 */
#include "src/wrapper/message_router_renderer_side_impl.h"

#include <algorithm>

#include "src/wrapper/router_v8_handler.h"

namespace cef_wrapper {
namespace {

// Message names are the configured function names plus this suffix, so a query function named
// myQuery sends myQueryMsg.
constexpr char kMessageSuffix[] = "Msg";
// The installed functions are read-only, hidden from enumeration and undeletable, so page scripts
// cannot replace or remove them.
constexpr auto kFunctionAttributes = static_cast<cef_v8_propertyattribute_t>(
    V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM |
    V8_PROPERTY_ATTRIBUTE_DONTDELETE);

// Argument positions of the messages.
constexpr size_t kContextIdArg = 0;
// A query carries the context id, the request id, the request text and the persistent flag; a
// cancel carries only the two ids.
constexpr size_t kRequestIdArg = 1;
constexpr size_t kRequestArg = 2;
constexpr size_t kPersistentArg = 3;
// An answer carries the two ids and the success flag, then either the response text or an error
// code and message.
constexpr size_t kSuccessArg = 2;
constexpr size_t kResponseArg = 3;
constexpr size_t kErrorCodeArg = 3;
constexpr size_t kErrorMessageArg = 4;

}  // namespace

MessageRouterRendererSideImpl::MessageRouterRendererSideImpl(
    const CefMessageRouterConfig& config)
    : config_(config),
      query_message_name_(config.js_query_function.ToString() + kMessageSuffix),
      cancel_message_name_(config.js_cancel_function.ToString() + kMessageSuffix) {}

void MessageRouterRendererSideImpl::OnContextCreated(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
    CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context ? context->GetGlobal() : nullptr;
  // Skips contexts without a global object and contexts already registered, so a repeated call
  // installs nothing and adds no second record.
  if (!global || ContextIdOf(context) != 0)
    return;
  CefRefPtr<CefV8Handler> handler(new RouterV8Handler(this, config_));
  InstallFunction(global, config_.js_query_function, handler);
  InstallFunction(global, config_.js_cancel_function, handler);
  contexts_.push_back(ContextRecord{context, next_context_id_++});
}

void MessageRouterRendererSideImpl::OnContextReleased(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
    CefRefPtr<CefV8Context> context) {
  const int context_id = ContextIdOf(context);
  if (context_id == 0)
    return;
  // Every pending query of the released context is removed and its cancel is sent to the browser,
  // so no callback later runs in the dead context.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->first.first == context_id) {
      SendCancel(browser, it->first);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Once the record is gone, ContextOf returns null for this id and late answers are dropped.
  std::erase_if(contexts_, [context_id](const ContextRecord& record) {
    return record.id == context_id;
  });
}

bool MessageRouterRendererSideImpl::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser, cef_process_id_t source_process,
    CefRefPtr<CefProcessMessage> message) {
  // Returns false for other senders or names so that other handlers can take the message. An
  // answer with fewer than three arguments is still consumed but ignored.
  if (!message || source_process != PID_BROWSER ||
      !(message->GetName() == query_message_name_))
    return false;
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  if (args && args->GetSize() > kSuccessArg)
    DeliverAnswer({args->GetInt(kContextIdArg), args->GetInt(kRequestIdArg)}, args);
  return true;
}

int MessageRouterRendererSideImpl::SendQuery(CefRefPtr<CefV8Context> context,
                                             const CefString& request,
                                             bool persistent,
                                             CefRefPtr<CefV8Value> on_success,
                                             CefRefPtr<CefV8Value> on_failure) {
  const int context_id = ContextIdOf(context);
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(query_message_name_);
  // Returns 0 for an unregistered context or when no message could be made. Otherwise it returns
  // the new request id, which counts across all contexts.
  if (context_id == 0 || !message)
    return 0;
  const int request_id = next_request_id_++;
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetInt(kContextIdArg, context_id);
  args->SetInt(kRequestIdArg, request_id);
  args->SetString(kRequestArg, request);
  args->SetBool(kPersistentArg, persistent);
  pending_[{context_id, request_id}] = PendingQuery{persistent, on_success, on_failure};
  SendToBrowser(context->GetBrowser(), message);
  return request_id;
}

bool MessageRouterRendererSideImpl::CancelQuery(CefRefPtr<CefV8Context> context,
                                                int request_id) {
  const QueryKey key{ContextIdOf(context), request_id};
  // False when nothing is pending under the key, as after a final answer, an earlier cancel or for
  // an unregistered context with id 0; nothing is sent then.
  if (pending_.erase(key) == 0)
    return false;
  SendCancel(context->GetBrowser(), key);
  return true;
}

// A linear search comparing with IsSame. Throughout this class, 0 stands for a null or
// unregistered context.
int MessageRouterRendererSideImpl::ContextIdOf(
    const CefRefPtr<CefV8Context>& context) const {
  if (!context)
    return 0;
  for (const ContextRecord& record : contexts_) {
    if (record.context->IsSame(context))
      return record.id;
  }
  return 0;
}

CefRefPtr<CefV8Context> MessageRouterRendererSideImpl::ContextOf(
    int context_id) const {
  for (const ContextRecord& record : contexts_) {
    if (record.id == context_id)
      return record.context;
  }
  return nullptr;
}

void MessageRouterRendererSideImpl::InstallFunction(CefRefPtr<CefV8Value> global,
                                                    const CefString& name,
                                                    CefRefPtr<CefV8Handler> handler) {
  CefRefPtr<CefV8Value> function = CefV8Value::CreateFunction(name, handler);
  if (function)
    global->SetValue(name, function, kFunctionAttributes);
}

void MessageRouterRendererSideImpl::SendToBrowser(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  if (browser)
    browser->SendProcessMessage(PID_BROWSER, message);
}

void MessageRouterRendererSideImpl::SendCancel(CefRefPtr<CefBrowser> browser,
                                               QueryKey key) {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(cancel_message_name_);
  if (!message)
    return;
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetInt(kContextIdArg, key.first);
  args->SetInt(kRequestIdArg, key.second);
  SendToBrowser(browser, message);
}

void MessageRouterRendererSideImpl::DeliverAnswer(QueryKey key,
                                                  CefRefPtr<CefListValue> args) {
  auto it = pending_.find(key);
  CefRefPtr<CefV8Context> context = ContextOf(key.first);
  if (it == pending_.end() || !context)
    return;
  const bool success = args->GetBool(kSuccessArg);
  // Taken out before the page's callback runs, which may query again.
  const PendingQuery query = it->second;
  // A successful answer to a persistent query leaves it registered for further answers. A failure,
  // including a missing or non-bool flag read as false, ends any query.
  if (!success || !query.persistent)
    pending_.erase(it);
  CefRefPtr<CefV8Value> callback = success ? query.on_success : query.on_failure;
  if (!callback)
    return;
  CefV8ValueList callback_args;
  if (success) {
    callback_args.push_back(CefV8Value::CreateString(args->GetString(kResponseArg)));
  } else {
    callback_args.push_back(CefV8Value::CreateInt(args->GetInt(kErrorCodeArg)));
    callback_args.push_back(
        CefV8Value::CreateString(args->GetString(kErrorMessageArg)));
  }
  // Runs in the query's own context with no receiver object.
  callback->ExecuteFunctionWithContext(context, nullptr, callback_args);
}

}  // namespace cef_wrapper

CefRefPtr<CefMessageRouterRendererSide> CefMessageRouterRendererSide::Create(
    const CefMessageRouterConfig& config) {
  // Both function names must be set; otherwise no router is made.
  if (config.js_query_function.empty() || config.js_cancel_function.empty())
    return nullptr;
  return new cef_wrapper::MessageRouterRendererSideImpl(config);
}
