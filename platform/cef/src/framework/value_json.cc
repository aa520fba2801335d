/*
 * Converts between script values and JSON in both directions. FromJson walks a JSON tree and
 * builds matching script values. It turns a one-key {"$function": NAME} object into a native
 * function that logs each call to the transcript. ToJson walks a script value, cutting nesting
 * beyond kMaxDepth and reducing dates, array buffers and functions to descriptive JSON. The two
 * directions are not inverse: a date or function comes back as text. The callback's arguments pass
 * through ToJson, so both halves meet there.
 */
#include "src/framework/value_json.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "src/common/utf_convert.h"
#include "src/framework/clock.h"

namespace cef_framework {
namespace {

// Recognised only when it is the object's sole key and its value is a text; {"$function": 5}, or
// the key next to others, gives an ordinary object.
constexpr char kFunctionKey[] = "$function";
// Deeper structures are cut: values may refer to themselves.
constexpr int kMaxDepth = 16;

using cef_common::Utf16ToUtf8;
using cef_common::Utf8ToUtf16;

// Integers that fit in int become Int values and everything else becomes a Double: 7 gives Int 7,
// while 3000000000 (above 2147483647) and 2.5 both give Double.
Ref<V8Value> NumberFromJson(const Json& json) {
  if (json.is_number_integer()) {
    const auto value = json.get<long long>();
    if (value >= std::numeric_limits<int>::min() &&
        value <= std::numeric_limits<int>::max())
      return V8Value::Int(static_cast<int>(value));
  }
  return V8Value::Double(json.get<double>());
}

// The name is captured by value, so the function does not depend on the JSON it came from; each
// call converts every argument with ToJson and writes one transcript entry.
Ref<V8Value> CallbackFunction(const std::string& name) {
  return V8Value::NewNativeFunction(
      Utf8ToUtf16(name), [name](const std::vector<Ref<V8Value>>& args) {
        Json json_args = Json::array();
        for (const Ref<V8Value>& arg : args)
          json_args.push_back(ValueJson::ToJson(*arg));
        Transcript::Write(Json{{"callback", name}, {"args", json_args}});
      });
}

// Non-finite values such as NaN give "Invalid Date". Anything else is printed as
// YYYY-MM-DDTHH:MM:SS.mmmZ; the 32-byte buffer holds that 24-character form, and snprintf cuts
// anything longer instead of overflowing.
std::string DateText(double milliseconds) {
  if (!std::isfinite(milliseconds))
    return "Invalid Date";
  const cef_time_t t = Clock::FromEpochMilliseconds(milliseconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year,
                t.month, t.day_of_month, t.hour, t.minute, t.second,
                t.millisecond);
  return text;
}

Json ToJsonAt(const V8Value& value, int depth);

// Each listed property becomes a key converted at depth + 1; a property with no value is written
// as the text "accessor".
Json ObjectToJson(const V8Value& value, int depth) {
  Json object = Json::object();
  for (const auto& [key, property] : value.properties()) {
    object[Utf16ToUtf8(key)] =
        property.value ? ToJsonAt(*property.value, depth + 1) : Json("accessor");
  }
  return object;
}

// The root passed by ToJson is at depth 0. Values at depths 0 to 16 are converted and any value at
// depth 17 becomes "...", which also ends a cycle. Undefined, null and unlisted types fall to the
// default and become JSON null.
Json ToJsonAt(const V8Value& value, int depth) {
  if (depth > kMaxDepth)
    return "...";
  switch (value.type()) {
    case V8_VALUE_TYPE_BOOL:
      return value.bool_value();
    case V8_VALUE_TYPE_INT:
      return value.int_value();
    case V8_VALUE_TYPE_UINT:
      return value.uint_value();
    case V8_VALUE_TYPE_DOUBLE:
      return value.double_value();
    case V8_VALUE_TYPE_DATE:
      return DateText(value.double_value());
    case V8_VALUE_TYPE_STRING:
      return Utf16ToUtf8(value.text());
    case V8_VALUE_TYPE_OBJECT:
      return ObjectToJson(value, depth);
    case V8_VALUE_TYPE_ARRAY: {
      Json array = Json::array();
      for (const Ref<V8Value>& element : value.elements())
        array.push_back(ToJsonAt(*element, depth + 1));
      return array;
    }
    case V8_VALUE_TYPE_ARRAY_BUFFER:
      return Json{{"byteLength", value.buffer_length()}};
    case V8_VALUE_TYPE_FUNCTION:
      return "function " + Utf16ToUtf8(value.text());
    default:
      return nullptr;
  }
}

}  // namespace

// Arrays fill indices 0, 1, 2 and so on in order. Any object not in the $function form, the empty
// object included, becomes a plain object whose values are converted recursively.
Ref<V8Value> ValueJson::FromJson(const Json& json) {
  if (json.is_null())
    return V8Value::OfType(V8_VALUE_TYPE_NULL);
  if (json.is_boolean())
    return V8Value::Bool(json.get<bool>());
  if (json.is_number())
    return NumberFromJson(json);
  if (json.is_string())
    return V8Value::String(Utf8ToUtf16(json.get<std::string>()));
  if (json.is_array()) {
    Ref<V8Value> array = V8Value::NewArray(0);
    int index = 0;
    for (const Json& element : json)
      array->SetByIndex(index++, FromJson(element));
    return array;
  }
  if (json.is_object() && json.size() == 1 && json.contains(kFunctionKey) &&
      json[kFunctionKey].is_string())
    return CallbackFunction(json[kFunctionKey].get<std::string>());
  Ref<V8Value> object = V8Value::NewObject({}, {});
  for (const auto& [key, element] : json.items())
    object->SetByKey(Utf8ToUtf16(key), FromJson(element), V8_PROPERTY_ATTRIBUTE_NONE);
  return object;
}

Json ValueJson::ToJson(const V8Value& value) { return ToJsonAt(value, 0); }

// Any type not listed gives "invalid".
std::string ValueJson::TypeName(cef_v8_value_type_t type) {
  switch (type) {
    case V8_VALUE_TYPE_UNDEFINED:
      return "undefined";
    case V8_VALUE_TYPE_NULL:
      return "null";
    case V8_VALUE_TYPE_BOOL:
      return "bool";
    case V8_VALUE_TYPE_INT:
      return "int";
    case V8_VALUE_TYPE_UINT:
      return "uint";
    case V8_VALUE_TYPE_DOUBLE:
      return "double";
    case V8_VALUE_TYPE_DATE:
      return "date";
    case V8_VALUE_TYPE_STRING:
      return "string";
    case V8_VALUE_TYPE_OBJECT:
      return "object";
    case V8_VALUE_TYPE_ARRAY:
      return "array";
    case V8_VALUE_TYPE_ARRAY_BUFFER:
      return "arraybuffer";
    case V8_VALUE_TYPE_FUNCTION:
      return "function";
    default:
      return "invalid";
  }
}

}  // namespace cef_framework
