/*
 * Turns Pepper values into platform values. ConvertValue dispatches on the value's type. Scalars
 * convert directly. Containers recurse through the array and dictionary converters with the depth
 * raised by one. Kinds with no platform form become a placeholder text. An empty container yields
 * nullopt, and the container holding it then leaves it out.
 */
#include "PPApiVarConversion.h"

namespace {

std::optional<ns::Value> ConvertValue(const pp::Var& value, int depth) {
  switch (value.pp_var().type) {
    case PP_VARTYPE_UNDEFINED: return ns::Value::String("pp_undefined");
    case PP_VARTYPE_NULL: return ns::Value::String("pp_null");
    case PP_VARTYPE_BOOL:
    case PP_VARTYPE_INT32:
    case PP_VARTYPE_DOUBLE: return VarToNSNumber(value);
    case PP_VARTYPE_STRING: return VarToNSString(value);
    case PP_VARTYPE_OBJECT: return ns::Value::String("pp_object");
    case PP_VARTYPE_ARRAY:
      // Depth counts the enclosing containers, and the top container converts at 0. A container
      // met at depth 31 would reach 32, so it becomes kPPApiTooDeepText, which leaves 32 levels in
      // all.
      if (depth + 1 >= kPPApiMaxConversionDepth) return ns::Value::String(kPPApiTooDeepText);
      return VarArrayToNSArray(pp::VarArray(value), depth + 1);
    case PP_VARTYPE_DICTIONARY:
      if (depth + 1 >= kPPApiMaxConversionDepth) return ns::Value::String(kPPApiTooDeepText);
      return VarDictionaryToNSDictionary(pp::VarDictionary(value), depth + 1);
    case PP_VARTYPE_ARRAY_BUFFER: return ns::Value::String("pp_array_buffer");
    case PP_VARTYPE_RESOURCE: return ns::Value::String("pp_resource");
  }
  return ns::Value::String("NoPossible");
}

}  // namespace

std::optional<ns::Value> VarDictionaryToNSDictionary(const pp::VarDictionary& dictionary, int depth) {
  const pp::VarArray keys = dictionary.GetKeys();
  const uint32_t count = keys.GetLength();
  if (count == 0) return std::nullopt;
  ns::Value result = ns::Value::Dictionary();
  for (uint32_t i = 0; i < count; ++i) {
    const pp::Var key = keys.Get(i);
    // A key that is not text cannot name an entry, so its debug form is stored instead. All such
    // keys share the single entry "keyTypeError".
    if (!key.is_string()) {
      result.set("keyTypeError", ns::Value::String(key.DebugString()));
      continue;
    }
    // An empty nested container converts to nullopt and its key is dropped. So {a: {}} gives an
    // empty dictionary rather than nullopt, because the key count was 1.
    if (std::optional<ns::Value> value = ConvertValue(dictionary.Get(key), depth)) {
      result.set(key.AsString(), std::move(*value));
    }
  }
  return result;
}

std::optional<ns::Value> VarArrayToNSArray(const pp::VarArray& array, int depth) {
  const uint32_t length = array.GetLength();
  if (length == 0) return std::nullopt;
  ns::Value result = ns::Value::Array();
  for (uint32_t i = 0; i < length; ++i) {
    // An element with no platform form (an empty container) is left out:
    // a platform array cannot hold nothing.
    if (std::optional<ns::Value> value = ConvertValue(array.Get(i), depth)) result.append(std::move(*value));
  }
  return result;
}

std::optional<ns::Value> VarToNSString(const pp::Var& var) {
  if (!var.is_string()) return std::nullopt;
  return ns::Value::String(var.AsString());
}

std::optional<ns::Value> VarToNSNumber(const pp::Var& var) {
  // Booleans are tested first, so they keep their kind instead of becoming the numbers 0 or 1.
  if (var.is_bool()) return ns::Value::Bool(var.AsBool());
  if (var.is_int()) return ns::Value::Number(var.AsInt());
  if (var.is_double()) return ns::Value::Number(var.AsDouble());
  return std::nullopt;
}
