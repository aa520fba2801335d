#ifndef PPAPI_VAR_CONVERSION_H_
#define PPAPI_VAR_CONVERSION_H_

#include <optional>

#include "Foundation/Value.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"

// Page values as platform values: the log form of page messages, and the
// settings that "msg_w2n_set_recConfig" hands on. Containers nested deeper
// than this convert to the text kPPApiTooDeepText instead, so no message
// can exhaust the stack.
inline constexpr int kPPApiMaxConversionDepth = 32;
inline constexpr const char* kPPApiTooDeepText = "pp_too_deep";

// nullopt for an empty dictionary.
std::optional<ns::Value> VarDictionaryToNSDictionary(const pp::VarDictionary& dictionary, int depth = 0);
// nullopt for an empty array.
std::optional<ns::Value> VarArrayToNSArray(const pp::VarArray& array, int depth = 0);
// nullopt for any value that is not text.
std::optional<ns::Value> VarToNSString(const pp::Var& var);
// nullopt for any value that is not a boolean or a number.
std::optional<ns::Value> VarToNSNumber(const pp::Var& var);

#endif
