/*
 * Implements Var on top of the browser's var interface. Only ref-counted kinds reach the interface
 * for AddRef and Release; plain values live inside the PP_Var itself. Strings are made and read
 * through the interface. Each conversion answers a neutral value when the kind differs or the
 * interface is missing. Moves hand the reference over and leave the source undefined, so the
 * source's destructor releases nothing.
 */
#include "ppapi/cpp/var.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "interfaces.h"
#include "ppapi/c/ppb_var.h"

namespace pp {

namespace {

const PPB_Var* VarInterface() { return internal::Get<PPB_Var>(PPB_VAR_INTERFACE); }

void AddRefVar(const PP_Var& var) {
  // Ints, bools, doubles, undefined and null hold no reference, so they skip the interface.
  if (!PP_VarIsRefCounted(var)) return;
  if (auto* vars = VarInterface()) vars->AddRef(var);
}

void ReleaseVar(const PP_Var& var) {
  if (!PP_VarIsRefCounted(var)) return;
  if (auto* vars = VarInterface()) vars->Release(var);
}

PP_Var MakeString(const char* data, size_t len) {
  auto* vars = VarInterface();
  // A missing interface, or a length beyond uint32_t, gives a null var instead of a string.
  if (!vars || len > std::numeric_limits<uint32_t>::max()) return PP_MakeNull();
  return vars->VarFromUtf8(data, static_cast<uint32_t>(len));
}

const char* TypeName(PP_VarType type) {
  switch (type) {
    case PP_VARTYPE_UNDEFINED: return "undefined";
    case PP_VARTYPE_NULL: return "null";
    case PP_VARTYPE_BOOL: return "bool";
    case PP_VARTYPE_INT32: return "int32";
    case PP_VARTYPE_DOUBLE: return "double";
    case PP_VARTYPE_STRING: return "string";
    case PP_VARTYPE_OBJECT: return "object";
    case PP_VARTYPE_ARRAY: return "array";
    case PP_VARTYPE_DICTIONARY: return "dictionary";
    case PP_VARTYPE_ARRAY_BUFFER: return "array buffer";
    case PP_VARTYPE_RESOURCE: return "resource";
  }
  return "unknown";
}

}  // namespace

Var::Var() : var_(PP_MakeUndefined()) {}
Var::Var(Null) : var_(PP_MakeNull()) {}
Var::Var(bool b) : var_(PP_MakeBool(PP_FromBool(b))) {}
Var::Var(int32_t i) : var_(PP_MakeInt32(i)) {}
Var::Var(double d) : var_(PP_MakeDouble(d)) {}
// A null pointer gives a null var, not a string.
Var::Var(const char* utf8) : var_(utf8 ? MakeString(utf8, std::char_traits<char>::length(utf8)) : PP_MakeNull()) {}
Var::Var(const std::string& utf8) : var_(MakeString(utf8.data(), utf8.size())) {}

Var::Var(const PP_Var& var) : var_(var) { AddRefVar(var_); }

Var::Var(const Var& other) : var_(other.var_) { AddRefVar(var_); }

Var::Var(Var&& other) noexcept : var_(other.var_) { other.var_ = PP_MakeUndefined(); }

Var::~Var() { ReleaseVar(var_); }

Var& Var::operator=(const Var& other) {
  // Adds before releasing, so self-assignment keeps its reference.
  AddRefVar(other.var_);
  ReleaseVar(var_);
  var_ = other.var_;
  return *this;
}

Var& Var::operator=(Var&& other) noexcept {
  // The check stops a self-move from releasing the only reference and then keeping it.
  if (this != &other) {
    ReleaseVar(var_);
    var_ = other.var_;
    other.var_ = PP_MakeUndefined();
  }
  return *this;
}

bool Var::operator==(const Var& other) const {
  if (var_.type != other.var_.type) return false;
  switch (var_.type) {
    case PP_VARTYPE_UNDEFINED:
    case PP_VARTYPE_NULL: return true;
    case PP_VARTYPE_BOOL: return var_.value.as_bool == other.var_.value.as_bool;
    case PP_VARTYPE_INT32: return var_.value.as_int == other.var_.value.as_int;
    case PP_VARTYPE_DOUBLE: return var_.value.as_double == other.var_.value.as_double;
    // Two string vars with different ids still compare equal when their texts match.
    case PP_VARTYPE_STRING: return var_.value.as_id == other.var_.value.as_id || AsString() == other.AsString();
    default: return var_.value.as_id == other.var_.value.as_id;
  }
}

bool Var::AsBool() const { return is_bool() && PP_ToBool(var_.value.as_bool); }

int32_t Var::AsInt() const {
  if (is_int()) return var_.value.as_int;
  if (!is_double()) return 0;
  // Truncation comes first, then saturation: 3.9 gives 3, -3.9 gives -3, 3e10 gives INT32_MAX and
  // NaN gives 0.
  const double d = std::trunc(var_.value.as_double);
  if (std::isnan(d)) return 0;
  if (d <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (d >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(d);
}

double Var::AsDouble() const {
  if (is_double()) return var_.value.as_double;
  if (is_int()) return var_.value.as_int;
  return 0.0;
}

std::string Var::AsString() const {
  if (!is_string()) return std::string();
  auto* vars = VarInterface();
  if (!vars) return std::string();
  uint32_t len = 0;
  const char* data = vars->VarToUtf8(var_, &len);
  // Copies exactly len bytes, so embedded zero bytes survive; a null answer gives the empty text.
  return data ? std::string(data, len) : std::string();
}

PP_Var Var::Detach() {
  PP_Var var = var_;
  var_ = PP_MakeUndefined();
  return var;
}

std::string Var::DebugString() const {
  char buffer[64];
  switch (var_.type) {
    case PP_VARTYPE_UNDEFINED: return "Var(UNDEFINED)";
    case PP_VARTYPE_NULL: return "Var(NULL)";
    case PP_VARTYPE_BOOL: return AsBool() ? "Var(true)" : "Var(false)";
    case PP_VARTYPE_INT32:
      std::snprintf(buffer, sizeof(buffer), "Var(%d)", var_.value.as_int);
      return buffer;
    case PP_VARTYPE_DOUBLE:
      std::snprintf(buffer, sizeof(buffer), "Var(%g)", var_.value.as_double);
      return buffer;
    case PP_VARTYPE_STRING: {
      std::string text = AsString();
      constexpr size_t kMaxShown = 20;
      // Shows at most 20 characters: a 25-character text appears as its first 20 followed by three
      // dots.
      if (text.size() > kMaxShown) text = text.substr(0, kMaxShown) + "...";
      return "Var<'" + text + "'>";
    }
    default:
      // Other kinds show their type name and id, as in Var(object #7).
      std::snprintf(buffer, sizeof(buffer), "Var(%s #%lld)", TypeName(var_.type),
                    static_cast<long long>(var_.value.as_id));
      return buffer;
  }
}

}  // namespace pp
