/*
 * Maps each browser interface type to a fixed slot in the module's interface cache. Library code
 * fetches an interface by type with internal::Get, and the browser is asked at most once per
 * successful lookup. Calling Get with a type that has no Slot specialization fails to compile,
 * because the primary template is only declared.
 */
#ifndef PPAPI_CPP_SRC_INTERFACES_H_
#define PPAPI_CPP_SRC_INTERFACES_H_

#include <cstddef>

#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_var_array.h"
#include "ppapi/c/ppb_var_dictionary.h"
#include "ppapi/c/ppb_view.h"
#include "ppapi/cpp/module.h"

namespace pp::internal {

// Each interface's slot in the module's cache.
template <typename T>
struct Slot;
template <> struct Slot<PPB_Core> { static constexpr size_t value = 0; };
template <> struct Slot<PPB_Var> { static constexpr size_t value = 1; };
template <> struct Slot<PPB_VarArray> { static constexpr size_t value = 2; };
template <> struct Slot<PPB_VarDictionary> { static constexpr size_t value = 3; };
template <> struct Slot<PPB_Messaging> { static constexpr size_t value = 4; };
template <> struct Slot<PPB_Console> { static constexpr size_t value = 5; };
template <> struct Slot<PPB_Instance> { static constexpr size_t value = 6; };
template <> struct Slot<PPB_View> { static constexpr size_t value = 7; };
template <> struct Slot<PPB_Graphics3D> { static constexpr size_t value = 8; };

// The browser interface of type T, or null without a module or without the
// interface.
template <typename T>
const T* Get(const char* interface_name) {
  // Without a module there is no browser to ask. A missing interface also gives null, and Module
  // does not cache that null.
  Module* module = Module::Get();
  return module ? static_cast<const T*>(module->CachedBrowserInterface(Slot<T>::value, interface_name))
                : nullptr;
}

}  // namespace pp::internal

#endif
