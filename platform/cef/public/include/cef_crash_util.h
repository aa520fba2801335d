#ifndef CEF_INCLUDE_CEF_CRASH_UTIL_H_
#define CEF_INCLUDE_CEF_CRASH_UTIL_H_

#include "include/cef_base.h"

// True when crash reports are collected in this process.
bool CefCrashReportingEnabled();

// Attaches |value| under |key| to any crash report of this process.
void CefSetCrashKeyValue(const CefString& key, const CefString& value);

#endif  // CEF_INCLUDE_CEF_CRASH_UTIL_H_
