// Marks the library's entry points; everything else stays hidden.
#ifndef CEF_SRC_FRAMEWORK_EXPORT_H_
#define CEF_SRC_FRAMEWORK_EXPORT_H_

#define CEF_EXPORT extern "C" __attribute__((visibility("default")))

#endif  // CEF_SRC_FRAMEWORK_EXPORT_H_
