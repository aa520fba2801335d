#ifndef PPAPI_CPP_VAR_DICTIONARY_H_
#define PPAPI_CPP_VAR_DICTIONARY_H_

#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"

namespace pp {

class VarDictionary : public Var {
 public:
  VarDictionary();  // a new empty dictionary
  // Refers to the same dictionary; a value of another kind gives a null var.
  explicit VarDictionary(const Var& var);
  VarDictionary(PassRef, const PP_Var& var);

  Var Get(const Var& key) const;  // undefined when absent
  bool Set(const Var& key, const Var& value);
  void Delete(const Var& key);
  bool HasKey(const Var& key) const;
  VarArray GetKeys() const;
};

}  // namespace pp

#endif
