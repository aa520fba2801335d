// UTF-8 and UTF-16 conversion for both sides of the framework boundary.
// Malformed input becomes U+FFFD; nothing is dropped silently.
#ifndef CEF_SRC_COMMON_UTF_CONVERT_H_
#define CEF_SRC_COMMON_UTF_CONVERT_H_

#include <string>
#include <string_view>

namespace cef_common {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace cef_common

#endif  // CEF_SRC_COMMON_UTF_CONVERT_H_
