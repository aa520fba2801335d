/*
 * Implements script values. Factories build a tagged value whose type is fixed at creation, and
 * the object kinds keep named properties and indexed elements. Reads and writes on object kinds
 * first offer the key to the client's interceptor, then use the value's own storage. Properties
 * stored without a value are passed on to the client's accessor. Any text the client reports as
 * thrown turns the operation into a failure, giving a null result or false. Functions run either a
 * library callback or the client's handler, and ClearProperties empties an object when its context
 * goes away.
 */
#include "src/framework/v8_value.h"

#include <cmath>
#include <limits>

#include "src/common/c_string.h"
#include "src/framework/clock.h"

namespace cef_framework {
namespace {

// A text the client set through the boundary, taken over.
class ClientText {
 public:
  // Starts as an empty cef_string_t for the client to fill with thrown text. Copying is deleted so
  // the buffer is freed only once, either by the destructor or by Take.
  ClientText() = default;
  ClientText(const ClientText&) = delete;
  ~ClientText() { cef_common::Take(&c_); }
  cef_string_t* get() { return &c_; }
  std::u16string Take() { return cef_common::Take(&c_); }

 private:
  cef_string_t c_{};
};

// A value the client returned through the boundary, taken over.
Ref<V8Value> AdoptReturned(cef_v8value_t* handle) {
  Ref<V8Value> value = FromHandle<V8Value>(handle);
  // A null handle means the client returned nothing. Otherwise the reference that came with the
  // handle is dropped once the Ref holds the value.
  if (handle)
    reinterpret_cast<Object*>(handle)->Release();
  return value;
}

bool IsReadOnly(int attribute) {
  return (attribute & V8_PROPERTY_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

Ref<V8Value> V8Value::Plain(const cef_v8primitive_t& content) {
  switch (content.type) {
    case V8_VALUE_TYPE_UNDEFINED:
    case V8_VALUE_TYPE_NULL:
      return OfType(content.type);
    case V8_VALUE_TYPE_BOOL:
      return Bool(content.bool_value != 0);
    case V8_VALUE_TYPE_INT:
      return Int(content.int_value);
    case V8_VALUE_TYPE_UINT:
      return UInt(content.uint_value);
    case V8_VALUE_TYPE_DOUBLE:
      return Double(content.double_value);
    case V8_VALUE_TYPE_STRING:
      return String(cef_common::CopyOf(&content.string_value));
    case V8_VALUE_TYPE_DATE: {
      Ref<V8Value> date(new V8Value(V8_VALUE_TYPE_DATE));
      // A date record that Clock cannot convert becomes NaN, which ReadPlain later leaves out of
      // date_value.
      date->double_value_ = Clock::ToEpochMilliseconds(content.date_value)
                                .value_or(std::numeric_limits<double>::quiet_NaN());
      return date;
    }
    // Object kinds and unknown types are not plain, so they yield null.
    default:
      return nullptr;
  }
}

Ref<V8Value> V8Value::OfType(cef_v8_value_type_t type) { return new V8Value(type); }

Ref<V8Value> V8Value::Bool(bool value) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_BOOL));
  v->bool_value_ = value;
  return v;
}

Ref<V8Value> V8Value::Int(int value) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_INT));
  v->int_value_ = value;
  return v;
}

Ref<V8Value> V8Value::UInt(unsigned value) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_UINT));
  v->uint_value_ = value;
  return v;
}

Ref<V8Value> V8Value::Double(double value) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_DOUBLE));
  v->double_value_ = value;
  return v;
}

Ref<V8Value> V8Value::String(std::u16string value) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_STRING));
  v->text_ = std::move(value);
  return v;
}

Ref<V8Value> V8Value::NewObject(ClientRef<cef_v8accessor_t> accessor,
                                ClientRef<cef_v8interceptor_t> interceptor) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_OBJECT));
  v->accessor_ = std::move(accessor);
  v->interceptor_ = std::move(interceptor);
  return v;
}

Ref<V8Value> V8Value::NewArray(int length) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_ARRAY));
  // A zero or negative length gives an empty array. Each slot gets its own undefined value.
  for (int i = 0; i < length; ++i)
    v->elements_.push_back(OfType(V8_VALUE_TYPE_UNDEFINED));
  return v;
}

Ref<V8Value> V8Value::NewArrayBuffer(
    void* buffer, size_t length,
    ClientRef<cef_v8array_buffer_release_callback_t> release_callback) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_ARRAY_BUFFER));
  v->buffer_ = buffer;
  v->buffer_length_ = length;
  v->release_callback_ = std::move(release_callback);
  return v;
}

Ref<V8Value> V8Value::NewFunction(std::u16string name,
                                  ClientRef<cef_v8handler_t> handler) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_FUNCTION));
  v->text_ = std::move(name);
  v->handler_ = std::move(handler);
  return v;
}

Ref<V8Value> V8Value::NewNativeFunction(std::u16string name,
                                        NativeFunction function) {
  Ref<V8Value> v(new V8Value(V8_VALUE_TYPE_FUNCTION));
  v->text_ = std::move(name);
  v->native_ = std::move(function);
  return v;
}

V8Value::~V8Value() {
  // The buffer goes back to the client only when both a callback and a buffer were given.
  if (release_callback_ && buffer_)
    release_callback_.get()->release_buffer(release_callback_.get(), buffer_);
}

bool V8Value::IsObjectKind() const {
  return type_ == V8_VALUE_TYPE_OBJECT || type_ == V8_VALUE_TYPE_ARRAY ||
         type_ == V8_VALUE_TYPE_ARRAY_BUFFER || type_ == V8_VALUE_TYPE_FUNCTION;
}

void V8Value::ReadPlain(cef_v8primitive_t* out) const {
  // Frees any text |out| already owns before zeroing it, so a record reused for several reads does
  // not leak. |out| must therefore be zeroed or filled by an earlier call.
  cef_common::Take(&out->string_value);
  *out = cef_v8primitive_t{};
  out->type = type_;
  out->bool_value = bool_value_;
  out->int_value = int_value_;
  out->uint_value = uint_value_;
  out->double_value = double_value_;
  // A NaN or infinite date leaves date_value zeroed.
  if (type_ == V8_VALUE_TYPE_DATE && std::isfinite(double_value_))
    out->date_value = Clock::FromEpochMilliseconds(double_value_);
  if (type_ == V8_VALUE_TYPE_STRING)
    cef_common::SetOwned(&out->string_value, text_);
}

Ref<V8Value> V8Value::GetByKey(const std::u16string& key) {
  // Plain values have no properties, so the lookup fails with null rather than reading as
  // undefined.
  if (!IsObjectKind())
    return nullptr;
  // The interceptor sees the key first. A throw wins over a handled result, and a handled call
  // that returned no value falls through to the stored properties.
  if (interceptor_) {
    cef_v8value_t* returned = nullptr;
    ClientText thrown;
    const cef_string_t c_key = cef_common::ViewOf(key);
    const bool handled = interceptor_.get()->get_byname(
        interceptor_.get(), &c_key, AsHandle<cef_v8value_t>(this), &returned,
        thrown.get());
    Ref<V8Value> value = AdoptReturned(returned);
    if (!thrown.Take().empty())
      return nullptr;
    if (handled && value)
      return value;
  }
  auto it = properties_.find(key);
  if (it == properties_.end())
    return OfType(V8_VALUE_TYPE_UNDEFINED);
  // A stored property with a null value is served by the accessor. For example, after SetAccessor
  // for "x", reading "x" calls the accessor's get and yields undefined when it returns nothing.
  return it->second.value ? it->second.value : GetFromAccessor(key);
}

Ref<V8Value> V8Value::GetFromAccessor(const std::u16string& key) {
  // Without an accessor the property reads as undefined rather than failing.
  if (!accessor_)
    return OfType(V8_VALUE_TYPE_UNDEFINED);
  cef_v8value_t* returned = nullptr;
  ClientText thrown;
  const cef_string_t c_key = cef_common::ViewOf(key);
  accessor_.get()->get(accessor_.get(), &c_key, AsHandle<cef_v8value_t>(this),
                       &returned, thrown.get());
  Ref<V8Value> value = AdoptReturned(returned);
  if (!thrown.Take().empty())
    return nullptr;
  return value ? value : OfType(V8_VALUE_TYPE_UNDEFINED);
}

bool V8Value::SetByKey(const std::u16string& key, Ref<V8Value> value,
                       int attribute) {
  // A null value is refused before any client callback runs.
  if (!IsObjectKind() || !value)
    return false;
  const cef_string_t c_key = cef_common::ViewOf(key);
  // As on reads, a throw from the interceptor fails the write even when it claimed to handle it.
  // Only a call that neither handled nor threw goes on to the stored properties.
  if (interceptor_) {
    ClientText thrown;
    const bool handled = interceptor_.get()->set_byname(
        interceptor_.get(), &c_key, AsHandle<cef_v8value_t>(this),
        AsHandle<cef_v8value_t>(value.get()), thrown.get());
    if (!thrown.Take().empty())
      return false;
    if (handled)
      return true;
  }
  auto it = properties_.find(key);
  // A read-only property is never overwritten.
  if (it != properties_.end() && IsReadOnly(it->second.attribute))
    return false;
  // A property served by the accessor passes the write to the accessor. The write succeeds only
  // when the accessor handled it and threw nothing, and the stored entry still holds no value.
  if (it != properties_.end() && !it->second.value) {
    if (!accessor_)
      return false;
    ClientText thrown;
    const bool handled = accessor_.get()->set(
        accessor_.get(), &c_key, AsHandle<cef_v8value_t>(this),
        AsHandle<cef_v8value_t>(value.get()), thrown.get());
    return handled && thrown.Take().empty();
  }
  // A new key, or an existing writable plain one, is stored together with the new attribute, so a
  // later write can make it read-only.
  properties_[key] = Property{std::move(value), attribute};
  return true;
}

bool V8Value::SetAccessor(const std::u16string& key, int settings, int attribute) {
  // Accessor properties need an accessor on the object. An existing writable entry with the same
  // key is replaced by an entry without a value.
  if (!IsObjectKind() || !accessor_)
    return false;
  auto it = properties_.find(key);
  if (it != properties_.end() && IsReadOnly(it->second.attribute))
    return false;
  properties_[key] = Property{nullptr, attribute};
  return true;
}

Ref<V8Value> V8Value::GetByIndex(int index) {
  // Negative indexes and plain values fail with null; an index past the end reads as undefined.
  if (index < 0 || !IsObjectKind())
    return nullptr;
  if (interceptor_) {
    cef_v8value_t* returned = nullptr;
    ClientText thrown;
    const bool handled = interceptor_.get()->get_byindex(
        interceptor_.get(), index, AsHandle<cef_v8value_t>(this), &returned,
        thrown.get());
    Ref<V8Value> value = AdoptReturned(returned);
    if (!thrown.Take().empty())
      return nullptr;
    if (handled && value)
      return value;
  }
  if (static_cast<size_t>(index) >= elements_.size())
    return OfType(V8_VALUE_TYPE_UNDEFINED);
  return elements_[static_cast<size_t>(index)];
}

bool V8Value::SetByIndex(int index, Ref<V8Value> value) {
  if (index < 0 || !IsObjectKind() || !value)
    return false;
  if (interceptor_) {
    ClientText thrown;
    const bool handled = interceptor_.get()->set_byindex(
        interceptor_.get(), index, AsHandle<cef_v8value_t>(this),
        AsHandle<cef_v8value_t>(value.get()), thrown.get());
    if (!thrown.Take().empty())
      return false;
    if (handled)
      return true;
  }
  const auto position = static_cast<size_t>(index);
  // Writing past the end pads the array with undefined: index 3 on an empty array leaves four
  // elements, the first three undefined.
  while (elements_.size() <= position)
    elements_.push_back(OfType(V8_VALUE_TYPE_UNDEFINED));
  elements_[position] = std::move(value);
  return true;
}

Ref<V8Value> V8Value::Call(V8Value* receiver, const std::vector<V8Value*>& args,
                           std::u16string& exception) {
  // Non-functions fail with a TypeError text and return null.
  if (type_ != V8_VALUE_TYPE_FUNCTION) {
    exception = u"TypeError: not a function";
    return nullptr;
  }
  // Arguments the caller could not name read as undefined.
  std::vector<Ref<V8Value>> held;
  std::vector<V8Value*> argv;
  for (V8Value* arg : args) {
    // Each argument is held for the whole call, so the callee cannot drop the last reference to
    // one it is still reading.
    held.push_back(arg ? Ref<V8Value>(arg) : OfType(V8_VALUE_TYPE_UNDEFINED));
    argv.push_back(held.back().get());
  }
  // A library callback neither returns a value nor throws here, so the result is always undefined
  // and |exception| is left as it was.
  if (native_) {
    native_(held);
    return OfType(V8_VALUE_TYPE_UNDEFINED);
  }
  return CallClient(receiver, argv, exception);
}

Ref<V8Value> V8Value::CallClient(V8Value* receiver,
                                 const std::vector<V8Value*>& args,
                                 std::u16string& exception) {
  // Held for the call: the handler may drop the last other reference.
  Ref<V8Value> self(this);
  std::vector<cef_v8value_t*> argv;
  for (V8Value* arg : args)
    argv.push_back(AsHandle<cef_v8value_t>(arg));
  const cef_string_t c_name = cef_common::ViewOf(text_);
  cef_v8value_t* returned = nullptr;
  ClientText thrown;
  handler_.get()->execute(handler_.get(), &c_name,
                          AsHandle<cef_v8value_t>(receiver), argv.size(),
                          argv.data(), &returned, thrown.get());
  Ref<V8Value> value = AdoptReturned(returned);
  // |exception| is always overwritten, so it is empty after a call that threw nothing. When the
  // handler throws, any returned value is dropped.
  exception = thrown.Take();
  if (!exception.empty())
    return nullptr;
  return value ? value : OfType(V8_VALUE_TYPE_UNDEFINED);
}

void V8Value::ClearProperties() {
  // Moved out first: destroying a value may call back into this one.
  std::map<std::u16string, Property> properties = std::move(properties_);
  std::vector<Ref<V8Value>> elements = std::move(elements_);
  // Clearing after the move leaves both members certainly empty. The moved-out locals are
  // destroyed on return, so any callbacks that run then see an empty object.
  properties_.clear();
  elements_.clear();
}

}  // namespace cef_framework
