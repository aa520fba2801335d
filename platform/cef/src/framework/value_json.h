#ifndef CEF_SRC_FRAMEWORK_VALUE_JSON_H_
#define CEF_SRC_FRAMEWORK_VALUE_JSON_H_

#include <string>

#include "src/framework/transcript.h"
#include "src/framework/v8_value.h"

namespace cef_framework {

// Script values to and from the JSON of renderer scripts and transcripts.
class ValueJson {
 public:
  // Null, booleans, numbers (an int when it fits, else a double), texts,
  // arrays and objects; {"$function": NAME} makes a function that writes
  // {"callback": NAME, "args": [...]} when called. Needs an entered context.
  static Ref<V8Value> FromJson(const Json& json);
  // Undefined and null both become null (the type name tells them apart);
  // dates become ISO texts, functions "function NAME", array buffers
  // {"byteLength": N}.
  static Json ToJson(const V8Value& value);
  static std::string TypeName(cef_v8_value_type_t type);
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_VALUE_JSON_H_
