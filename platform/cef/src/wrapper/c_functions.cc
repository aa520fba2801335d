// The framework's plain C functions, forwarded to the loaded library.
#include "include/cef_api_hash.h"
#include "include/cef_crash_util.h"
#include "include/internal/cef_time.h"
#include "src/common/c_string.h"
#include "src/wrapper/framework_library.h"

using cef_wrapper::Cef;

// Every function here gives a neutral result when no library is loaded: null here, 0 or false
// below, and no action for the crash key.
const char* cef_api_hash(int entry) {
  return Cef() ? Cef()->cef_api_hash(entry) : nullptr;
}

// Also returns 0 for a null time, without calling the library.
int cef_time_now(cef_time_t* time) {
  return Cef() && time ? Cef()->cef_time_now(time) : 0;
}

// Any null pointer gives 0, and the library is not called.
int cef_time_delta(const cef_time_t* start, const cef_time_t* end,
                   long long* delta) {
  if (!Cef() || !start || !end || !delta)
    return 0;
  return Cef()->cef_time_delta(start, end, delta);
}

bool CefCrashReportingEnabled() {
  return Cef() && Cef()->cef_crash_reporting_enabled() != 0;
}

void CefSetCrashKeyValue(const CefString& key, const CefString& value) {
  if (!Cef())
    return;
  const cef_string_t c_key = cef_common::ViewOf(key.ToString16());
  const cef_string_t c_value = cef_common::ViewOf(value.ToString16());
  Cef()->cef_set_crash_key_value(&c_key, &c_value);
}
