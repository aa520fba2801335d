/*
 * Dispatches a process by its command line. Execute reads the switches, sets crash reporting, gets
 * the application's render-process handler and writes the process line to the transcript before
 * anything else. The browser process stops there with -1. Every sub-process then lets the
 * application register its custom schemes, and only a renderer goes on to read its JSON script and
 * play it through RendererScript, whose status becomes the exit status.
 */
#include "src/framework/sub_process.h"

#include <iostream>
#include <optional>
#include <string>

#include "Foundation/RegularFile.h"
#include "Foundation/Value.h"

#include "src/framework/client_ref.h"
#include "src/framework/command_line.h"
#include "src/framework/crash_reporter.h"
#include "src/framework/renderer_script.h"
#include "src/framework/scheme_registrar.h"
#include "src/framework/transcript.h"

namespace cef_framework {
namespace {

constexpr char kTypeSwitch[] = "type";
constexpr char kRendererType[] = "renderer";
constexpr char kBrowserName[] = "browser";
constexpr char kScriptSwitch[] = "renderer-script";
constexpr char kCrashReportingSwitch[] = "enable-crash-reporting";
constexpr int kBrowserProcessStatus = -1;
// Far above any script a test writes.
constexpr size_t kLargestScript = size_t{64} << 20;

void RegisterSchemes(cef_app_t* app) {
  Ref<SchemeRegistrar> registrar(new SchemeRegistrar);
  // SchemeRegistrar::AddCustomScheme checks each scheme the application adds and writes it to the
  // transcript.
  app->on_register_custom_schemes(app, AsHandle<cef_scheme_registrar_t>(registrar.get()));
}

// False, with the reason on stderr, when the file cannot be read as JSON.
// Steps nested deeper than the platform's values nest are refused whole:
// playing them would copy and convert them recursively.
bool ReadScript(const std::string& path, Json& steps) {
  // Without a --renderer-script switch an empty script is played: the callbacks run, but there are
  // no pages.
  if (path.empty()) {
    steps = Json::array();
    return true;
  }
  const ns::RegularFileContents file = ns::ReadRegularFile(path, kLargestScript);
  // Any read failure ends here; the library's problem text is printed when it gives one.
  if (file.status != ns::RegularFileContents::Status::kRead) {
    std::cerr << "renderer script " << path << ": "
              << (file.problem.empty() ? "cannot be opened" : file.problem) << "\n";
    return false;
  }
  std::string error;
  std::optional<ns::Value> parsed = ns::Value::FromJSON(file.bytes, &error);
  if (!parsed) {
    std::cerr << "renderer script " << path << ": not valid JSON (" << error << ")\n";
    return false;
  }
  steps = std::move(parsed->json());
  return true;
}

int RunRenderer(const CommandLine& command_line,
                ClientRef<cef_render_process_handler_t> handler) {
  Json steps;
  if (!ReadScript(command_line.SwitchValue(kScriptSwitch), steps))
    return RendererScript::kBadScriptStatus;
  return RendererScript(std::move(handler)).Run(steps);
}

}  // namespace

int SubProcess::Execute(const cef_main_args_t& args, cef_app_t* app) {
  Ref<CommandLine> command_line(new CommandLine);
  command_line->InitFromArgv(args.argc, args.argv);
  // Crash reporting is set before the type is known, so it applies to the browser process as well.
  CrashReporter::SetEnabled(command_line->HasSwitch(kCrashReportingSwitch));
  const bool sub_process = command_line->HasSwitch(kTypeSwitch);
  const std::string type =
      sub_process ? command_line->SwitchValue(kTypeSwitch) : kBrowserName;
  auto handler = ClientRef<cef_render_process_handler_t>::Adopt(
      app ? app->get_render_process_handler(app) : nullptr);
  Transcript::Write(Json{{"process", type},
                         {"app", app != nullptr},
                         {"render_process_handler", static_cast<bool>(handler)}});
  if (!sub_process)
    return kBrowserProcessStatus;
  if (app)
    RegisterSchemes(app);
  // Sub-processes other than the renderer end with status 0 after scheme registration.
  if (type != kRendererType)
    return 0;
  return RunRenderer(*command_line, std::move(handler));
}

}  // namespace cef_framework
