// Test controls of the framework stand-in. Tests only: programs load the
// framework with CefScopedLibraryLoader.
#ifndef CEF_CONTROL_CEF_STANDIN_CONTROL_H_
#define CEF_CONTROL_CEF_STANDIN_CONTROL_H_

#include <string>

namespace cef_standin {

// Loads the framework library at |path| in place of the bundle's; false,
// with the reason on stderr, when it does not load. Main thread only.
bool LoadFramework(const std::string& path);
void UnloadFramework();

}  // namespace cef_standin

#endif  // CEF_CONTROL_CEF_STANDIN_CONTROL_H_
