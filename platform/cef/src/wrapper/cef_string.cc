/*
 * Stores text as UTF-16 in str_ and converts UTF-8 on the way in and out. A null pointer of either
 * width gives the empty string.
 */
#include "include/internal/cef_string.h"

#include "src/common/utf_convert.h"

CefString::CefString(const char* utf8)
    : str_(utf8 ? cef_common::Utf8ToUtf16(utf8) : std::u16string()) {}

CefString::CefString(const std::string& utf8)
    : str_(cef_common::Utf8ToUtf16(utf8)) {}

CefString::CefString(const char16_t* utf16)
    : str_(utf16 ? std::u16string(utf16) : std::u16string()) {}

std::string CefString::ToString() const {
  return cef_common::Utf16ToUtf8(str_);
}
