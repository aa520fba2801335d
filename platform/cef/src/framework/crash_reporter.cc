/*
 * Holds the process-wide crash reporting switch, which starts off; only while it is on does each
 * crash key and value become one transcript line.
 */
#include "src/framework/crash_reporter.h"

#include "src/framework/transcript.h"

namespace cef_framework {
namespace {

bool g_enabled = false;

}  // namespace

void CrashReporter::SetEnabled(bool enabled) { g_enabled = enabled; }

bool CrashReporter::Enabled() { return g_enabled; }

void CrashReporter::SetKeyValue(const std::string& key, const std::string& value) {
  if (g_enabled)
    Transcript::Write(Json{{"crash_key", key}, {"value", value}});
}

}  // namespace cef_framework
