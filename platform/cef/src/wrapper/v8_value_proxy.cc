/*
 * Implements CefV8Value on top of library cef_v8value_t handles, along with the static CefV8Value
 * factories. Primitive reads go through Content, which fetches the library's primitive record once
 * and caches it, so type checks and getters on one proxy share a single library call. Property,
 * index and function calls forward through the handle, and HandlesOf turns argument lists into raw
 * handle arrays. The factories fill a cef_v8primitive_t or wrap client objects in bridges, call
 * the library's create function and adopt the new handle.
 */
#include "src/wrapper/v8_value_proxy.h"

#include <limits>

#include "src/common/c_string.h"
#include "src/wrapper/release_callback_bridge.h"
#include "src/wrapper/v8_accessor_bridge.h"
#include "src/wrapper/v8_context_proxy.h"
#include "src/wrapper/v8_handler_bridge.h"
#include "src/wrapper/v8_interceptor_bridge.h"

namespace cef_wrapper {
namespace {

// 2147483647, the largest uint that still fits an int32; IsInt accepts unsigned values up to it.
constexpr uint32_t kIntMax = std::numeric_limits<int32_t>::max();

// Hands the library a client struct: the library takes its own reference,
// the one Wrap gave us is dropped here.
template <class CStruct, class Fn>
cef_v8value_t* CreateWith(CStruct* c, Fn&& create) {
  cef_v8value_t* value = create(c);
  // A null client struct skips the release, so create runs with null and nothing is released.
  if (c)
    c->base.release(&c->base);
  return value;
}

CefRefPtr<CefV8Value> CreatePrimitive(cef_v8primitive_t content) {
  // Gives null without calling through when Cef() is null, as the other factories do.
  if (!Cef())
    return nullptr;
  return AdoptHandle<V8ValueProxy>(Cef()->cef_v8value_create_primitive(&content));
}

cef_v8primitive_t OfType(cef_v8_value_type_t type) {
  // Zero-initialising clears every value field, so only the field the caller sets next carries
  // data.
  cef_v8primitive_t content{};
  content.type = type;
  return content;
}

}  // namespace

// Keeps the order and size of |values|; a value HandleOf cannot map leaves a null entry. No
// reference is added, so the array is good only while |values| holds its proxies.
std::vector<cef_v8value_t*> V8ValueProxy::HandlesOf(const CefV8ValueList& values) {
  std::vector<cef_v8value_t*> handles;
  handles.reserve(values.size());
  for (const CefRefPtr<CefV8Value>& value : values)
    handles.push_back(HandleOf(value));
  return handles;
}

// Entry i wraps argv[i] with BorrowHandle, so argument i of the script call is values[i].
CefV8ValueList V8ValueProxy::BorrowAll(size_t argc, cef_v8value_t* const* argv) {
  CefV8ValueList values;
  values.reserve(argc);
  for (size_t i = 0; i < argc; ++i)
    values.push_back(BorrowHandle<V8ValueProxy>(argv[i]));
  return values;
}

// Adds one library reference before returning, so the pointer given out carries a count apart from
// the proxy's own. A null value gives null with no call.
cef_v8value_t* V8ValueProxy::NewReference(const CefRefPtr<CefV8Value>& value) {
  cef_v8value_t* handle = HandleOf(value);
  if (handle && Cef())
    Cef()->cef_object_add_ref(reinterpret_cast<cef_object_t*>(handle));
  return handle;
}

// The first call asks the library for the primitive record and caches it, taking over its string;
// later calls reuse the cache without calling the library again.
const V8ValueProxy::PlainContent& V8ValueProxy::Content() {
  if (!content_) {
    cef_v8primitive_t c{};
    Cef()->cef_v8value_get_primitive(handle(), &c);
    content_ = PlainContent{c.type, c.bool_value, c.int_value, c.uint_value,
                            cef_common::Take(&c.string_value)};
  }
  return *content_;
}

bool V8ValueProxy::IsInt() {
  const PlainContent& c = Content();
  // Example: a uint of 5 counts as an int, while a uint of 3000000000 is above 2147483647 and does
  // not.
  return c.type == V8_VALUE_TYPE_INT ||
         (c.type == V8_VALUE_TYPE_UINT && c.uint_value <= kIntMax);
}

bool V8ValueProxy::IsObject() {
  // Arrays, array buffers, functions and dates all count as objects, so Query's IsObject check in
  // the router accepts them too.
  const cef_v8_value_type_t type = Type();
  return type == V8_VALUE_TYPE_OBJECT || type == V8_VALUE_TYPE_ARRAY ||
         type == V8_VALUE_TYPE_ARRAY_BUFFER ||
         type == V8_VALUE_TYPE_FUNCTION || type == V8_VALUE_TYPE_DATE;
}

int32_t V8ValueProxy::GetIntValue() {
  // Non-int values, including uints above 2147483647, give 0.
  if (!IsInt())
    return 0;
  const PlainContent& c = Content();
  // A uint that passed IsInt fits in int32, so the cast keeps its value.
  return c.type == V8_VALUE_TYPE_INT ? c.int_value
                                     : static_cast<int32_t>(c.uint_value);
}

CefString V8ValueProxy::GetStringValue() { return CefString(Content().string_value); }

CefRefPtr<CefV8Value> V8ValueProxy::GetValue(const CefString& key) {
  const cef_string_t c_key = cef_common::ViewOf(key.ToString16());
  return AdoptHandle<V8ValueProxy>(Cef()->cef_v8value_get_by_key(handle(), &c_key));
}

bool V8ValueProxy::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                            cef_v8_propertyattribute_t attribute) {
  // A value HandleOf cannot map gives false before any library call.
  cef_v8value_t* c_value = HandleOf(value);
  if (!c_value)
    return false;
  const cef_string_t c_key = cef_common::ViewOf(key.ToString16());
  return Cef()->cef_v8value_set_by_key(handle(), &c_key, c_value, attribute) != 0;
}

bool V8ValueProxy::SetValue(const CefString& key, cef_v8_accesscontrol_t settings,
                            cef_v8_propertyattribute_t attribute) {
  const cef_string_t c_key = cef_common::ViewOf(key.ToString16());
  // This overload registers the key for accessor access with the given control settings instead of
  // storing a value.
  return Cef()->cef_v8value_set_accessor(handle(), &c_key, settings, attribute) != 0;
}

CefRefPtr<CefV8Value> V8ValueProxy::GetValue(int index) {
  return AdoptHandle<V8ValueProxy>(Cef()->cef_v8value_get_by_index(handle(), index));
}

bool V8ValueProxy::SetValue(int index, CefRefPtr<CefV8Value> value) {
  cef_v8value_t* c_value = HandleOf(value);
  // Short-circuits to false for a value HandleOf cannot map, so the library never sees a null
  // value handle.
  return c_value && Cef()->cef_v8value_set_by_index(handle(), index, c_value) != 0;
}

CefRefPtr<CefV8Value> V8ValueProxy::ExecuteFunction(
    CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) {
  // Passes a null context on, leaving the choice of context to the library call.
  return ExecuteFunctionWithContext(nullptr, object, arguments);
}

CefRefPtr<CefV8Value> V8ValueProxy::ExecuteFunctionWithContext(
    CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  // |argv| holds handles without added references and must outlive the call; as a local it lasts
  // until the call returns.
  const std::vector<cef_v8value_t*> argv = HandlesOf(arguments);
  return AdoptHandle<V8ValueProxy>(Cef()->cef_v8value_execute_function(
      handle(), V8ContextProxy::HandleOf(context), HandleOf(object),
      argv.size(), argv.data()));
}

}  // namespace cef_wrapper

using cef_wrapper::AdoptHandle;
using cef_wrapper::Cef;
using cef_wrapper::CreateWith;
using cef_wrapper::V8ValueProxy;

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return cef_wrapper::CreatePrimitive(cef_wrapper::OfType(V8_VALUE_TYPE_UNDEFINED));
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return cef_wrapper::CreatePrimitive(cef_wrapper::OfType(V8_VALUE_TYPE_NULL));
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  cef_v8primitive_t content = cef_wrapper::OfType(V8_VALUE_TYPE_BOOL);
  content.bool_value = value;
  return cef_wrapper::CreatePrimitive(content);
}

// Each primitive factory sets one value field after OfType has set the type. Example: CreateInt(7)
// sends type INT with int_value 7.
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
  cef_v8primitive_t content = cef_wrapper::OfType(V8_VALUE_TYPE_INT);
  content.int_value = value;
  return cef_wrapper::CreatePrimitive(content);
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
  cef_v8primitive_t content = cef_wrapper::OfType(V8_VALUE_TYPE_UINT);
  content.uint_value = value;
  return cef_wrapper::CreatePrimitive(content);
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  cef_v8primitive_t content = cef_wrapper::OfType(V8_VALUE_TYPE_DOUBLE);
  content.double_value = value;
  return cef_wrapper::CreatePrimitive(content);
}

CefRefPtr<CefV8Value> CefV8Value::CreateDate(const CefTime& date) {
  cef_v8primitive_t content = cef_wrapper::OfType(V8_VALUE_TYPE_DATE);
  content.date_value = date;
  return cef_wrapper::CreatePrimitive(content);
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  cef_v8primitive_t content = cef_wrapper::OfType(V8_VALUE_TYPE_STRING);
  content.string_value = cef_common::ViewOf(value.ToString16());
  return cef_wrapper::CreatePrimitive(content);
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(
    CefRefPtr<CefV8Accessor> accessor, CefRefPtr<CefV8Interceptor> interceptor) {
  if (!Cef())
    return nullptr;
  // The accessor bridge is made first and released by hand after creation, while CreateWith
  // releases the interceptor bridge. Each is dropped once, after the create call has run.
  cef_v8accessor_t* c_accessor = cef_wrapper::V8AccessorBridge::Wrap(accessor);
  cef_v8value_t* object = CreateWith(
      cef_wrapper::V8InterceptorBridge::Wrap(interceptor),
      [c_accessor](cef_v8interceptor_t* c_interceptor) {
        return Cef()->cef_v8value_create_object(c_accessor, c_interceptor);
      });
  // Does for the accessor what CreateWith does for the interceptor, since CreateWith takes only
  // one client struct.
  if (c_accessor)
    c_accessor->base.release(&c_accessor->base);
  return AdoptHandle<V8ValueProxy>(object);
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  if (!Cef())
    return nullptr;
  return AdoptHandle<V8ValueProxy>(Cef()->cef_v8value_create_array(length));
}

CefRefPtr<CefV8Value> CefV8Value::CreateArrayBuffer(
    void* buffer, size_t length,
    CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback) {
  if (!Cef())
    return nullptr;
  // The buffer pointer and length pass through unchanged; the release callback bridge is the only
  // client struct, so CreateWith drops it.
  return AdoptHandle<V8ValueProxy>(CreateWith(
      cef_wrapper::ReleaseCallbackBridge::Wrap(release_callback),
      [buffer, length](cef_v8array_buffer_release_callback_t* c_callback) {
        return Cef()->cef_v8value_create_array_buffer(buffer, length, c_callback);
      }));
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  if (!Cef())
    return nullptr;
  // c_name is captured by reference; this works because the lambda runs inside CreateWith before
  // this function returns.
  const cef_string_t c_name = cef_common::ViewOf(name.ToString16());
  return AdoptHandle<V8ValueProxy>(CreateWith(
      cef_wrapper::V8HandlerBridge::Wrap(handler),
      [&c_name](cef_v8handler_t* c_handler) {
        return Cef()->cef_v8value_create_function(&c_name, c_handler);
      }));
}
