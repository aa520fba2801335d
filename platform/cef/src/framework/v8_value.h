#ifndef CEF_SRC_FRAMEWORK_V8_VALUE_H_
#define CEF_SRC_FRAMEWORK_V8_VALUE_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "include/capi/cef_boundary.h"
#include "src/framework/client_ref.h"
#include "src/framework/object.h"

namespace cef_framework {

// A script value: a tagged plain value, or an object kind (object, array,
// array buffer, function) with properties. Render thread.
class V8Value final : public Object {
 public:
  // A function of the library's own, used for callbacks that a script hands
  // to the page.
  using NativeFunction = std::function<void(const std::vector<Ref<V8Value>>&)>;

  struct Property {
    Ref<V8Value> value;  // null for a property served by the accessor
    int attribute = V8_PROPERTY_ATTRIBUTE_NONE;
  };

  // Plain kinds; a malformed date record makes an invalid date (NaN).
  static Ref<V8Value> Plain(const cef_v8primitive_t& content);
  static Ref<V8Value> OfType(cef_v8_value_type_t type);
  static Ref<V8Value> Bool(bool value);
  static Ref<V8Value> Int(int value);
  static Ref<V8Value> UInt(unsigned value);
  static Ref<V8Value> Double(double value);
  static Ref<V8Value> String(std::u16string value);

  static Ref<V8Value> NewObject(ClientRef<cef_v8accessor_t> accessor,
                                ClientRef<cef_v8interceptor_t> interceptor);
  static Ref<V8Value> NewArray(int length);
  static Ref<V8Value> NewArrayBuffer(
      void* buffer, size_t length,
      ClientRef<cef_v8array_buffer_release_callback_t> release_callback);
  static Ref<V8Value> NewFunction(std::u16string name,
                                  ClientRef<cef_v8handler_t> handler);
  static Ref<V8Value> NewNativeFunction(std::u16string name, NativeFunction function);

  ~V8Value() override;

  cef_v8_value_type_t type() const { return type_; }
  bool IsObjectKind() const;
  // Fills |out| with the plain content; the text is an owned copy.
  void ReadPlain(cef_v8primitive_t* out) const;
  bool bool_value() const { return bool_value_; }
  int int_value() const { return int_value_; }
  unsigned uint_value() const { return uint_value_; }
  double double_value() const { return double_value_; }
  const std::u16string& text() const { return text_; }
  size_t buffer_length() const { return buffer_length_; }
  const std::map<std::u16string, Property>& properties() const { return properties_; }
  const std::vector<Ref<V8Value>>& elements() const { return elements_; }

  // Missing properties read as undefined; null when an accessor or
  // interceptor threw or this is not an object kind.
  Ref<V8Value> GetByKey(const std::u16string& key);
  bool SetByKey(const std::u16string& key, Ref<V8Value> value, int attribute);
  bool SetAccessor(const std::u16string& key, int settings, int attribute);
  Ref<V8Value> GetByIndex(int index);
  bool SetByIndex(int index, Ref<V8Value> value);

  // Calls a function; null with |exception| set when it threw.
  Ref<V8Value> Call(V8Value* receiver, const std::vector<V8Value*>& args,
                    std::u16string& exception);

  // Drops every property and element, breaking reference cycles through
  // them; used when the context that owns this object is released.
  void ClearProperties();

 private:
  explicit V8Value(cef_v8_value_type_t type) : type_(type) {}

  Ref<V8Value> GetFromAccessor(const std::u16string& key);
  Ref<V8Value> CallClient(V8Value* receiver, const std::vector<V8Value*>& args,
                          std::u16string& exception);

  const cef_v8_value_type_t type_;
  bool bool_value_ = false;
  int int_value_ = 0;
  unsigned uint_value_ = 0;
  double double_value_ = 0;  // also a date's milliseconds since 1970
  std::u16string text_;      // also a function's name

  std::map<std::u16string, Property> properties_;
  std::vector<Ref<V8Value>> elements_;
  ClientRef<cef_v8accessor_t> accessor_;
  ClientRef<cef_v8interceptor_t> interceptor_;

  void* buffer_ = nullptr;
  size_t buffer_length_ = 0;
  ClientRef<cef_v8array_buffer_release_callback_t> release_callback_;

  ClientRef<cef_v8handler_t> handler_;
  NativeFunction native_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_V8_VALUE_H_
