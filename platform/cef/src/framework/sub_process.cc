#include "src/framework/sub_process.h"

#include <fstream>
#include <iostream>
#include <string>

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

void RegisterSchemes(cef_app_t* app) {
  Ref<SchemeRegistrar> registrar(new SchemeRegistrar);
  app->on_register_custom_schemes(app, AsHandle<cef_scheme_registrar_t>(registrar.get()));
}

// False, with the reason on stderr, when the file cannot be read as JSON.
bool ReadScript(const std::string& path, Json& steps) {
  if (path.empty()) {
    steps = Json::array();
    return true;
  }
  std::ifstream file(path);
  if (!file) {
    std::cerr << "renderer script " << path << ": cannot be opened\n";
    return false;
  }
  steps = Json::parse(file, nullptr, false);
  if (steps.is_discarded()) {
    std::cerr << "renderer script " << path << ": not valid JSON\n";
    return false;
  }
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
  if (type != kRendererType)
    return 0;
  return RunRenderer(*command_line, std::move(handler));
}

}  // namespace cef_framework
