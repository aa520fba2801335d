/*
 * Opens the framework with dlopen and resolves every listed entry point into a local table. Handle
 * and table are published to the globals only when all of them succeed, so Entries gives either
 * null or a complete table.
 */
#include "src/wrapper/framework_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace cef_wrapper {
namespace {

void* g_handle = nullptr;
EntryTable g_entries;

template <class Fn>
bool Resolve(void* handle, const std::string& path, const char* name, Fn& out) {
  // Clears any older error, so the dlerror below reports this lookup.
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    const char* reason = dlerror();
    std::fprintf(stderr, "dlsym %s: %s\n", path.c_str(),
                 reason ? reason : "symbol is null");
    return false;
  }
  out = reinterpret_cast<Fn>(symbol);
  return true;
}

bool ResolveAll(void* handle, const std::string& path, EntryTable& table) {
#define CEF_RESOLVE_ENTRY(ret, name, params) \
  if (!Resolve(handle, path, #name, table.name)) \
    return false;
  CEF_ENTRY_POINTS(CEF_RESOLVE_ENTRY)
#undef CEF_RESOLVE_ENTRY
  return true;
}

}  // namespace

bool FrameworkLibrary::Load(const std::string& path) {
  // A second Load while a library is loaded fails without opening anything.
  if (g_handle)
    return false;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "dlopen %s: %s\n", path.c_str(), dlerror());
    return false;
  }
  EntryTable table;
  if (!ResolveAll(handle, path, table)) {
    dlclose(handle);
    return false;
  }
  g_handle = handle;
  g_entries = table;
  return true;
}

void FrameworkLibrary::Unload() {
  if (!g_handle)
    return;
  // Cleared before closing, so no pointer into the unmapped library is kept.
  g_entries = EntryTable{};
  if (dlclose(g_handle) != 0)
    std::fprintf(stderr, "dlclose: %s\n", dlerror());
  g_handle = nullptr;
}

const EntryTable* FrameworkLibrary::Entries() {
  return g_handle ? &g_entries : nullptr;
}

}  // namespace cef_wrapper
