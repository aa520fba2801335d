// Entry points of script contexts and values.
#include <vector>

#include "include/capi/cef_boundary.h"
#include "src/common/c_string.h"
#include "src/framework/export.h"
#include "src/framework/v8_context.h"
#include "src/framework/v8_exception.h"
#include "src/framework/v8_value.h"

using namespace cef_framework;

namespace {

// Object kinds belong to a context, so they can only be made in one.
bool InContext() { return V8Context::Current() != nullptr; }

// Passes the value's reference on to the caller; a null value becomes a null handle.
cef_v8value_t* ValueHandle(Ref<V8Value> value) {
  return NewReference<cef_v8value_t>(std::move(value));
}

}  // namespace

CEF_EXPORT cef_v8context_t* cef_v8context_get_current(void) {
  // With no current context the reference is null, so the caller gets a null handle.
  return NewReference<cef_v8context_t>(Ref<V8Context>(V8Context::Current()));
}

CEF_EXPORT cef_browser_t* cef_v8context_get_browser(cef_v8context_t* self) {
  V8Context* context = FromHandle<V8Context>(self);
  // Returns a new reference to the browser the context belongs to.
  return context ? NewReference<cef_browser_t>(context->browser()) : nullptr;
}

CEF_EXPORT cef_v8value_t* cef_v8context_get_global(cef_v8context_t* self) {
  V8Context* context = FromHandle<V8Context>(self);
  // An invalidated context, such as one already released, yields null instead of its global.
  return context && context->valid() ? ValueHandle(context->global()) : nullptr;
}

CEF_EXPORT int cef_v8context_enter(cef_v8context_t* self) {
  V8Context* context = FromHandle<V8Context>(self);
  // Reports whatever Enter returns; a bad handle reads as failure.
  return context && context->Enter();
}

CEF_EXPORT int cef_v8context_exit(cef_v8context_t* self) {
  V8Context* context = FromHandle<V8Context>(self);
  // Each successful enter should be matched by an exit on the same context.
  return context && context->Exit();
}

CEF_EXPORT int cef_v8context_is_same(cef_v8context_t* self, cef_v8context_t* that) {
  V8Context* context = FromHandle<V8Context>(self);
  // Compares object identity; two bad handles still read as different.
  return context && context == FromHandle<V8Context>(that);
}

CEF_EXPORT int cef_v8context_eval(cef_v8context_t* self, const cef_string_t* code,
                                  const cef_string_t* script_url, int start_line,
                                  cef_v8value_t** retval,
                                  cef_v8exception_t** exception) {
  V8Context* context = FromHandle<V8Context>(self);
  // Both output pointers are required because both are always written.
  if (!context || !retval || !exception)
    return 0;
  Ref<V8Value> result;
  Ref<V8Exception> thrown;
  const bool ok = context->Eval(cef_common::CopyOf(code), result, thrown);
  *retval = ValueHandle(result);
  *exception = NewReference<cef_v8exception_t>(thrown);
  return ok;
}

CEF_EXPORT void cef_v8exception_get_message(cef_v8exception_t* self,
                                            cef_string_t* message) {
  V8Exception* exception = FromHandle<V8Exception>(self);
  // A bad handle yields an empty message.
  cef_common::SetOwned(message, exception ? exception->message() : std::u16string());
}

CEF_EXPORT cef_v8value_t* cef_v8value_create_primitive(const cef_v8primitive_t* content) {
  // Primitive values need no current context, unlike the object kinds below.
  return content ? ValueHandle(V8Value::Plain(*content)) : nullptr;
}

CEF_EXPORT cef_v8value_t* cef_v8value_create_object(cef_v8accessor_t* accessor,
                                                    cef_v8interceptor_t* interceptor) {
  // Objects can only be made while some context is current.
  if (!InContext())
    return nullptr;
  return ValueHandle(V8Value::NewObject(ClientRef<cef_v8accessor_t>::Borrow(accessor),
                                        ClientRef<cef_v8interceptor_t>::Borrow(interceptor)));
}

CEF_EXPORT cef_v8value_t* cef_v8value_create_array(int length) {
  // A negative length is rejected.
  if (!InContext() || length < 0)
    return nullptr;
  return ValueHandle(V8Value::NewArray(length));
}

CEF_EXPORT cef_v8value_t* cef_v8value_create_array_buffer(
    void* buffer, size_t length,
    cef_v8array_buffer_release_callback_t* release_callback) {
  // A null buffer is accepted only with length 0, so an empty buffer can be made without memory.
  if (!InContext() || (!buffer && length > 0))
    return nullptr;
  return ValueHandle(V8Value::NewArrayBuffer(
      buffer, length,
      ClientRef<cef_v8array_buffer_release_callback_t>::Borrow(release_callback)));
}

CEF_EXPORT cef_v8value_t* cef_v8value_create_function(const cef_string_t* name,
                                                      cef_v8handler_t* handler) {
  // A function needs a handler to run, so a null one is rejected.
  if (!InContext() || !handler)
    return nullptr;
  return ValueHandle(V8Value::NewFunction(cef_common::CopyOf(name),
                                          ClientRef<cef_v8handler_t>::Borrow(handler)));
}

CEF_EXPORT void cef_v8value_get_primitive(cef_v8value_t* self,
                                          cef_v8primitive_t* content) {
  V8Value* value = FromHandle<V8Value>(self);
  // Nothing is written when either pointer is null.
  if (value && content)
    value->ReadPlain(content);
}

CEF_EXPORT cef_v8value_t* cef_v8value_get_by_key(cef_v8value_t* self,
                                                 const cef_string_t* key) {
  V8Value* value = FromHandle<V8Value>(self);
  // A null result from GetByKey reaches the caller as a null handle.
  return value ? ValueHandle(value->GetByKey(cef_common::CopyOf(key))) : nullptr;
}

CEF_EXPORT int cef_v8value_set_by_key(cef_v8value_t* self, const cef_string_t* key,
                                      cef_v8value_t* value, int attribute) {
  V8Value* object = FromHandle<V8Value>(self);
  // A bad value handle is passed on as a null value.
  return object && object->SetByKey(cef_common::CopyOf(key),
                                    Ref<V8Value>(FromHandle<V8Value>(value)), attribute);
}

CEF_EXPORT int cef_v8value_set_accessor(cef_v8value_t* self, const cef_string_t* key,
                                        int settings, int attribute) {
  V8Value* object = FromHandle<V8Value>(self);
  return object && object->SetAccessor(cef_common::CopyOf(key), settings, attribute);
}

CEF_EXPORT cef_v8value_t* cef_v8value_get_by_index(cef_v8value_t* self, int index) {
  V8Value* value = FromHandle<V8Value>(self);
  // A null result from GetByIndex reaches the caller as a null handle.
  return value ? ValueHandle(value->GetByIndex(index)) : nullptr;
}

CEF_EXPORT int cef_v8value_set_by_index(cef_v8value_t* self, int index,
                                        cef_v8value_t* value) {
  V8Value* object = FromHandle<V8Value>(self);
  // As with keys, a bad value handle is passed on as a null value.
  return object && object->SetByIndex(index, Ref<V8Value>(FromHandle<V8Value>(value)));
}

CEF_EXPORT cef_v8value_t* cef_v8value_execute_function(cef_v8value_t* self,
                                                       cef_v8context_t* context,
                                                       cef_v8value_t* object,
                                                       size_t argc,
                                                       cef_v8value_t* const* argv) {
  V8Value* function = FromHandle<V8Value>(self);
  V8Context* entered = FromHandle<V8Context>(context);
  // The context is optional; when given it must resolve and be entered, otherwise the call is not
  // made.
  if (!function || (context && !entered) || (entered && !entered->Enter()))
    return nullptr;
  std::vector<V8Value*> args;
  // argv must hold argc entries; a bad handle among them becomes a null argument.
  for (size_t i = 0; i < argc; ++i)
    args.push_back(FromHandle<V8Value>(argv[i]));
  std::u16string thrown;
  // A null or bad object handle is passed as a null receiver; the thrown text is dropped, so a
  // throw shows only as a null result.
  Ref<V8Value> result = function->Call(FromHandle<V8Value>(object), args, thrown);
  if (entered)
    entered->Exit();
  return ValueHandle(result);
}
