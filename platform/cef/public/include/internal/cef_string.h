// The framework's text: UTF-16, converted to and from UTF-8 on request.
#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_H_

#include <string>

class CefString {
 public:
  CefString() = default;
  CefString(const char* utf8);
  CefString(const std::string& utf8);
  CefString(const char16_t* utf16);
  CefString(std::u16string utf16) : str_(std::move(utf16)) {}

  // The text as UTF-8; malformed UTF-16 becomes U+FFFD.
  std::string ToString() const;
  const std::u16string& ToString16() const { return str_; }
  const char16_t* c_str() const { return str_.c_str(); }
  size_t length() const { return str_.length(); }
  bool empty() const { return str_.empty(); }
  void clear() { str_.clear(); }

  friend bool operator==(const CefString& a, const CefString& b) {
    return a.str_ == b.str_;
  }
  friend bool operator<(const CefString& a, const CefString& b) {
    return a.str_ < b.str_;
  }

 private:
  std::u16string str_;
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_H_
