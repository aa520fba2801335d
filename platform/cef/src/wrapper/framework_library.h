// The loaded framework library and its resolved entry points.
// Lives on the main thread: loaded before and unloaded after every use.
#ifndef CEF_SRC_WRAPPER_FRAMEWORK_LIBRARY_H_
#define CEF_SRC_WRAPPER_FRAMEWORK_LIBRARY_H_

#include <string>

#include "include/capi/cef_boundary.h"

namespace cef_wrapper {

struct EntryTable {
#define CEF_DECLARE_ENTRY(ret, name, params) ret(*name) params = nullptr;
  CEF_ENTRY_POINTS(CEF_DECLARE_ENTRY)
#undef CEF_DECLARE_ENTRY
};

class FrameworkLibrary {
 public:
  // Opens |path| and resolves every entry point; on failure writes the
  // reason to stderr, closes the library again and returns false.
  static bool Load(const std::string& path);
  static void Unload();
  // The entries of the loaded library, or null when none is loaded.
  static const EntryTable* Entries();
};

// Shorthand for FrameworkLibrary::Entries().
inline const EntryTable* Cef() { return FrameworkLibrary::Entries(); }

}  // namespace cef_wrapper

#endif  // CEF_SRC_WRAPPER_FRAMEWORK_LIBRARY_H_
