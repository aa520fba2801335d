// A framework library that loads but cannot be used: it exports every entry
// point with another API version, or, built with STUB_MISSING_ENTRY, lacks
// one entry point.
#include <type_traits>

#include "include/capi/cef_boundary.h"

#ifdef STUB_MISSING_ENTRY
#define cef_v8value_execute_function cef_v8value_execute_function_missing
#endif
#define cef_api_hash cef_api_hash_stubbed

namespace {

template <class T>
T Nothing() {
  if constexpr (!std::is_void_v<T>)
    return T{};
}

}  // namespace

#define STUB_ENTRY(ret, name, params) \
  extern "C" __attribute__((visibility("default"))) ret name params { return Nothing<ret>(); }
CEF_ENTRY_POINTS(STUB_ENTRY)
#undef STUB_ENTRY

#undef cef_api_hash

extern "C" __attribute__((visibility("default"))) const char* cef_api_hash(int) {
  return "0-another-version";
}
