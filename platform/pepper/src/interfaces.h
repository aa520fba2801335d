#ifndef PPAPI_CPP_SRC_INTERFACES_H_
#define PPAPI_CPP_SRC_INTERFACES_H_

#include "ppapi/cpp/module.h"

namespace pp::internal {

// The browser interface of type T, or null without a module or without the
// interface.
template <typename T>
const T* Get(const char* interface_name) {
  Module* module = Module::Get();
  return module ? static_cast<const T*>(module->GetBrowserInterface(interface_name)) : nullptr;
}

}  // namespace pp::internal

#endif
