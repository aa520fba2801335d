/*
 * Implements VarDictionary on top of the browser's dictionary interface, with the same guard in
 * every call. Without the interface, or when the held var is not a dictionary, Get answers
 * undefined, Set and HasKey answer false, Delete does nothing and GetKeys answers a null array.
 */
#include "ppapi/cpp/var_dictionary.h"

#include "interfaces.h"
#include "ppapi/c/ppb_var_dictionary.h"

namespace pp {

namespace {
const PPB_VarDictionary* DictionaryInterface() {
  return internal::Get<PPB_VarDictionary>(PPB_VAR_DICTIONARY_INTERFACE);
}
}  // namespace

VarDictionary::VarDictionary() : Var(Null()) {
  // Without the interface, the dictionary stays a null var.
  if (auto* dictionaries = DictionaryInterface()) var_ = dictionaries->Create();
}

VarDictionary::VarDictionary(const Var& var) : Var(var.is_dictionary() ? var : Var(Null())) {}

VarDictionary::VarDictionary(PassRef, const PP_Var& var) : Var(PassRef(), var) {}

Var VarDictionary::Get(const Var& key) const {
  auto* dictionaries = DictionaryInterface();
  if (!dictionaries || !is_dictionary()) return Var();
  // The returned var's reference belongs to the caller and is adopted as it is.
  return Var(PassRef(), dictionaries->Get(var_, key.pp_var()));
}

bool VarDictionary::Set(const Var& key, const Var& value) {
  auto* dictionaries = DictionaryInterface();
  return dictionaries && is_dictionary() && PP_ToBool(dictionaries->Set(var_, key.pp_var(), value.pp_var()));
}

void VarDictionary::Delete(const Var& key) {
  if (auto* dictionaries = DictionaryInterface(); dictionaries && is_dictionary()) {
    dictionaries->Delete(var_, key.pp_var());
  }
}

bool VarDictionary::HasKey(const Var& key) const {
  auto* dictionaries = DictionaryInterface();
  return dictionaries && is_dictionary() && PP_ToBool(dictionaries->HasKey(var_, key.pp_var()));
}

VarArray VarDictionary::GetKeys() const {
  auto* dictionaries = DictionaryInterface();
  // Wrapping a null Var in VarArray keeps it null, since the converting constructor accepts only
  // arrays.
  if (!dictionaries || !is_dictionary()) return VarArray(Var(Null()));
  return VarArray(PassRef(), dictionaries->GetKeys(var_));
}

}  // namespace pp
