// Entry of the helper executable that the embedded browser starts for each
// of its sub-processes.
#include <cstdio>
#include <cstring>

#include "include/cef_api_hash.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_library_loader.h"
#include "shared/common/client_app_other.h"
#include "shared/renderer/client_app_renderer.h"

namespace client {
namespace {

// Exit status when the framework cannot be used at all.
const int kFrameworkUnusable = 1;

// A framework of another API version would refuse to run the process and
// answer 0, which the browser would read as a clean exit.
bool FrameworkVersionMatches() {
  const char* hash = cef_api_hash(0);
  if (hash && std::strcmp(hash, CEF_API_HASH_PLATFORM) == 0)
    return true;
  std::fprintf(stderr,
               "The CEF framework's API version (%s) does not match this "
               "helper's (%s).\n",
               hash ? hash : "unknown", CEF_API_HASH_PLATFORM);
  return false;
}

CefRefPtr<CefApp> CreateApp(ClientApp::ProcessKind kind) {
  switch (kind) {
    case ClientApp::RendererProcess:
      return new ClientAppRenderer();
    case ClientApp::OtherProcess:
      return new ClientAppOther();
    case ClientApp::BrowserProcess:
      break;
  }
  return nullptr;
}

}  // namespace

int RunMain(int argc, char* argv[]) {
  CefScopedLibraryLoader library_loader;
  if (!library_loader.LoadInHelper() || !FrameworkVersionMatches())
    return kFrameworkUnusable;

  CefMainArgs main_args(argc, argv);

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  if (!command_line) {
    std::fputs("The CEF framework gave no command line.\n", stderr);
    return kFrameworkUnusable;
  }
  command_line->InitFromArgv(argc, argv);

  CefRefPtr<CefApp> app = CreateApp(ClientApp::GetProcessType(command_line));
  const int result = CefExecuteProcess(main_args, app, nullptr);

  // Everything the framework made goes before the library is unloaded.
  app = nullptr;
  command_line = nullptr;
  return result;
}

}  // namespace client

int main(int argc, char* argv[]) {
  return client::RunMain(argc, argv);
}
