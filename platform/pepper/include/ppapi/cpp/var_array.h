#ifndef PPAPI_CPP_VAR_ARRAY_H_
#define PPAPI_CPP_VAR_ARRAY_H_

#include "ppapi/cpp/var.h"

namespace pp {

class VarArray : public Var {
 public:
  VarArray();  // a new empty array
  // Refers to the same array; a value of another kind gives a null var.
  explicit VarArray(const Var& var);
  VarArray(PassRef, const PP_Var& var);

  Var Get(uint32_t index) const;  // undefined when out of range
  bool Set(uint32_t index, const Var& value);
  uint32_t GetLength() const;
  bool SetLength(uint32_t length);
};

}  // namespace pp

#endif
