#ifndef CEF_SRC_WRAPPER_V8_VALUE_PROXY_H_
#define CEF_SRC_WRAPPER_V8_VALUE_PROXY_H_

#include <optional>
#include <vector>

#include "include/cef_v8.h"
#include "src/wrapper/library_proxy.h"

namespace cef_wrapper {

// Render thread. A value's kind and plain content never change, so they are
// read from the library once.
class V8ValueProxy final : public LibraryProxy<CefV8Value, cef_v8value_t> {
 public:
  explicit V8ValueProxy(cef_v8value_t* handle) : LibraryProxy(handle) {}

  // Borrowed handles of |values|; null for values the library did not make.
  static std::vector<cef_v8value_t*> HandlesOf(const CefV8ValueList& values);
  static CefV8ValueList BorrowAll(size_t argc, cef_v8value_t* const* argv);
  // A new reference to |value|'s handle for the library to keep, or null.
  static cef_v8value_t* NewReference(const CefRefPtr<CefV8Value>& value);

  bool IsUndefined() override { return Type() == V8_VALUE_TYPE_UNDEFINED; }
  bool IsNull() override { return Type() == V8_VALUE_TYPE_NULL; }
  bool IsBool() override { return Type() == V8_VALUE_TYPE_BOOL; }
  bool IsInt() override;
  bool IsString() override { return Type() == V8_VALUE_TYPE_STRING; }
  bool IsObject() override;
  bool IsFunction() override { return Type() == V8_VALUE_TYPE_FUNCTION; }

  bool GetBoolValue() override { return Content().bool_value != 0; }
  int32_t GetIntValue() override;
  CefString GetStringValue() override;

  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                cef_v8_propertyattribute_t attribute) override;
  bool SetValue(const CefString& key, cef_v8_accesscontrol_t settings,
                cef_v8_propertyattribute_t attribute) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;

  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(
      CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override;

 private:
  struct PlainContent {
    cef_v8_value_type_t type;
    int bool_value;
    int int_value;
    unsigned uint_value;
    std::u16string string_value;
  };

  const PlainContent& Content();
  cef_v8_value_type_t Type() { return Content().type; }

  std::optional<PlainContent> content_;

  IMPLEMENT_REFCOUNTING(V8ValueProxy);
};

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_V8_VALUE_PROXY_H_
