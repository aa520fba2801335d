// Time records and the framework's time functions.
#ifndef CEF_INCLUDE_INTERNAL_CEF_TIME_H_
#define CEF_INCLUDE_INTERNAL_CEF_TIME_H_

#include "include/internal/cef_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills |time| with the current time; returns 1 on success.
int cef_time_now(cef_time_t* time);

// Writes |end| - |start| in milliseconds to |delta|; returns 1 on success
// and leaves |delta| alone otherwise.
int cef_time_delta(const cef_time_t* start, const cef_time_t* end,
                   long long* delta);

#ifdef __cplusplus
}

// A time record with every field zero until filled.
class CefTime : public cef_time_t {
 public:
  CefTime() : cef_time_t{} {}
};
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_TIME_H_
