// The version of the framework's C boundary that this wrapper was built for.
#ifndef CEF_INCLUDE_CEF_API_HASH_H_
#define CEF_INCLUDE_CEF_API_HASH_H_

// Changes whenever an entry point or a struct of the boundary changes.
#define CEF_API_HASH_PLATFORM "7f3c0a91d2e845b6brindle-cef-3"

#ifdef __cplusplus
extern "C" {
#endif

// The hash of the loaded library (|entry| 0), or null when none is loaded.
const char* cef_api_hash(int entry);

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_CEF_API_HASH_H_
