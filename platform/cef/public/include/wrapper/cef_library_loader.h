#ifndef CEF_INCLUDE_WRAPPER_CEF_LIBRARY_LOADER_H_
#define CEF_INCLUDE_WRAPPER_CEF_LIBRARY_LOADER_H_

// Loads the framework library for the life of the loader. Main thread only.
class CefScopedLibraryLoader {
 public:
  CefScopedLibraryLoader() = default;
  CefScopedLibraryLoader(const CefScopedLibraryLoader&) = delete;
  CefScopedLibraryLoader& operator=(const CefScopedLibraryLoader&) = delete;
  ~CefScopedLibraryLoader();

  // For a helper executable inside the bundle's Frameworks folder: loads
  // "Chromium Embedded Framework.framework/Chromium Embedded Framework"
  // three folders above the executable's folder. True only when the library
  // opened with every entry point; reasons for failure go to stderr.
  bool LoadInHelper();

 private:
  bool loaded_ = false;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_LIBRARY_LOADER_H_
