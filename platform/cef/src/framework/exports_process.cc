// Entry points of process start-up, objects, time and crash reporting.
#include "include/capi/cef_boundary.h"
#include "include/cef_api_hash.h"
#include "src/common/c_string.h"
#include "src/common/utf_convert.h"
#include "src/framework/clock.h"
#include "src/framework/command_line.h"
#include "src/framework/crash_reporter.h"
#include "src/framework/export.h"
#include "src/framework/scheme_registrar.h"
#include "src/framework/sub_process.h"

using namespace cef_framework;
using cef_common::CopyOf;
using cef_common::Utf16ToUtf8;

CEF_EXPORT const char* cef_api_hash(int entry) {
  // Only entry 0 has a hash; every other entry gets null.
  return entry == 0 ? CEF_API_HASH_PLATFORM : nullptr;
}

CEF_EXPORT int cef_execute_process(const cef_main_args_t* args, cef_app_t* application,
                                   void* windows_sandbox_info) {
  // Without args nothing runs and -1 is returned; otherwise the sub-process result is passed
  // through unchanged.
  if (!args)
    return -1;
  return SubProcess::Execute(*args, application);
}

CEF_EXPORT void cef_object_add_ref(cef_object_t* object) {
  if (object)
    reinterpret_cast<Object*>(object)->AddRef();
}

CEF_EXPORT void cef_object_release(cef_object_t* object) {
  if (object)
    reinterpret_cast<Object*>(object)->Release();
}

CEF_EXPORT cef_command_line_t* cef_command_line_create(void) {
  // Returns a handle with one reference to an empty command line; switches appear only after
  // cef_command_line_init_from_argv.
  return NewReference<cef_command_line_t>(Ref<CommandLine>(new CommandLine));
}

CEF_EXPORT void cef_command_line_init_from_argv(cef_command_line_t* self, int argc,
                                                const char* const* argv) {
  // A bad handle is ignored.
  if (CommandLine* command_line = FromHandle<CommandLine>(self))
    command_line->InitFromArgv(argc, argv);
}

CEF_EXPORT int cef_command_line_has_switch(cef_command_line_t* self,
                                           const cef_string_t* name) {
  CommandLine* command_line = FromHandle<CommandLine>(self);
  // The UTF-16 name is converted to UTF-8 before the lookup, since switches are stored in UTF-8.
  return command_line && command_line->HasSwitch(Utf16ToUtf8(CopyOf(name)));
}

CEF_EXPORT void cef_command_line_get_switch_value(cef_command_line_t* self,
                                                  const cef_string_t* name,
                                                  cef_string_t* value) {
  CommandLine* command_line = FromHandle<CommandLine>(self);
  // Empty for a bad handle, an absent switch or a switch with no value; the text is converted back
  // to UTF-16 and stored in value.
  const std::string text =
      command_line ? command_line->SwitchValue(Utf16ToUtf8(CopyOf(name))) : std::string();
  cef_common::SetOwned(value, cef_common::Utf8ToUtf16(text));
}

CEF_EXPORT int cef_scheme_registrar_add_custom_scheme(cef_scheme_registrar_t* self,
                                                      const cef_string_t* name,
                                                      int options) {
  SchemeRegistrar* registrar = FromHandle<SchemeRegistrar>(self);
  return registrar && registrar->AddCustomScheme(Utf16ToUtf8(CopyOf(name)), options);
}

// Reflects the process-wide switch that CrashReporter::SetEnabled sets.
CEF_EXPORT int cef_crash_reporting_enabled(void) { return CrashReporter::Enabled(); }

CEF_EXPORT void cef_set_crash_key_value(const cef_string_t* key,
                                        const cef_string_t* value) {
  // Both texts are converted every time; CrashReporter records them only while reporting is
  // enabled.
  CrashReporter::SetKeyValue(Utf16ToUtf8(CopyOf(key)), Utf16ToUtf8(CopyOf(value)));
}

CEF_EXPORT int cef_time_now(cef_time_t* time) {
  // Fails without touching anything when time is null.
  if (!time)
    return 0;
  *time = Clock::Now();
  return 1;
}

CEF_EXPORT int cef_time_delta(const cef_time_t* start, const cef_time_t* end,
                              long long* delta) {
  if (!start || !end || !delta)
    return 0;
  const std::optional<double> from = Clock::ToEpochMilliseconds(*start);
  const std::optional<double> to = Clock::ToEpochMilliseconds(*end);
  // Either time failing to convert to epoch milliseconds makes the call fail with delta unwritten.
  if (!from || !to)
    return 0;
  *delta = static_cast<long long>(*to - *from);
  return 1;
}
