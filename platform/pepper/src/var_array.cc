/*
 * Implements VarArray on top of the browser's array interface. Every call checks both that the
 * interface exists and that the held var is still an array, answering undefined, 0 or false
 * otherwise.
 */
#include "ppapi/cpp/var_array.h"

#include "interfaces.h"
#include "ppapi/c/ppb_var_array.h"

namespace pp {

namespace {
const PPB_VarArray* ArrayInterface() { return internal::Get<PPB_VarArray>(PPB_VAR_ARRAY_INTERFACE); }
}  // namespace

VarArray::VarArray() : Var(Null()) {
  // Without the interface, the array stays a null var.
  if (auto* arrays = ArrayInterface()) var_ = arrays->Create();
}

VarArray::VarArray(const Var& var) : Var(var.is_array() ? var : Var(Null())) {}

VarArray::VarArray(PassRef, const PP_Var& var) : Var(PassRef(), var) {}

Var VarArray::Get(uint32_t index) const {
  auto* arrays = ArrayInterface();
  if (!arrays || !is_array()) return Var();
  // The browser's Get returns a reference owned by the caller, so it is adopted rather than added
  // to.
  return Var(PassRef(), arrays->Get(var_, index));
}

bool VarArray::Set(uint32_t index, const Var& value) {
  auto* arrays = ArrayInterface();
  return arrays && is_array() && PP_ToBool(arrays->Set(var_, index, value.pp_var()));
}

uint32_t VarArray::GetLength() const {
  auto* arrays = ArrayInterface();
  return arrays && is_array() ? arrays->GetLength(var_) : 0;
}

bool VarArray::SetLength(uint32_t length) {
  auto* arrays = ArrayInterface();
  return arrays && is_array() && PP_ToBool(arrays->SetLength(var_, length));
}

}  // namespace pp
