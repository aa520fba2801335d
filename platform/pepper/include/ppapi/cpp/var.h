#ifndef PPAPI_CPP_VAR_H_
#define PPAPI_CPP_VAR_H_

#include <string>

#include "ppapi/c/pp_var.h"
#include "ppapi/cpp/resource.h"

namespace pp {

// One reference to a page value. Copying takes another reference; every
// operation may be used on any thread.
class Var {
 public:
  struct Null {};

  Var();  // undefined
  Var(Null);
  Var(bool b);
  Var(int32_t i);
  Var(double d);
  Var(const char* utf8);  // NOLINT: implicit, as page texts are passed around freely
  Var(const std::string& utf8);
  Var(PassRef, const PP_Var& var) : var_(var) {}
  explicit Var(const PP_Var& var);  // takes a new reference
  Var(const Var& other);
  Var(Var&& other) noexcept;
  virtual ~Var();

  Var& operator=(const Var& other);
  Var& operator=(Var&& other) noexcept;
  bool operator==(const Var& other) const;

  bool is_undefined() const { return var_.type == PP_VARTYPE_UNDEFINED; }
  bool is_null() const { return var_.type == PP_VARTYPE_NULL; }
  bool is_bool() const { return var_.type == PP_VARTYPE_BOOL; }
  bool is_string() const { return var_.type == PP_VARTYPE_STRING; }
  bool is_object() const { return var_.type == PP_VARTYPE_OBJECT; }
  bool is_array() const { return var_.type == PP_VARTYPE_ARRAY; }
  bool is_dictionary() const { return var_.type == PP_VARTYPE_DICTIONARY; }
  bool is_resource() const { return var_.type == PP_VARTYPE_RESOURCE; }
  bool is_int() const { return var_.type == PP_VARTYPE_INT32; }
  bool is_double() const { return var_.type == PP_VARTYPE_DOUBLE; }
  bool is_number() const { return is_int() || is_double(); }
  bool is_array_buffer() const { return var_.type == PP_VARTYPE_ARRAY_BUFFER; }

  // Each answers the value of its own kind; for any other kind it answers
  // false, 0 or the empty text.
  bool AsBool() const;
  int32_t AsInt() const;  // a double is truncated toward zero, saturating
  double AsDouble() const;
  std::string AsString() const;

  const PP_Var& pp_var() const { return var_; }
  // Gives up the reference without releasing it.
  PP_Var Detach();
  // A short human-readable form, for logs.
  std::string DebugString() const;

 protected:
  PP_Var var_;
};

}  // namespace pp

#endif
