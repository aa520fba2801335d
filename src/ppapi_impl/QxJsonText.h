#ifndef QX_JSON_TEXT_H_
#define QX_JSON_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

// Builds the fixed-shape JSON texts that the engine element posts: keys in
// the order added, no whitespace, texts escaped (quotes, backslashes,
// control characters; bytes that are not UTF-8 become U+FFFD), numbers in
// decimal. Nothing is ever cut.
class QxJsonText {
 public:
  QxJsonText() { text_.reserve(128); text_ += '{'; }

  QxJsonText& Add(std::string_view key, std::string_view text);
  QxJsonText& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text ? text : "")); }
  QxJsonText& Add(std::string_view key, int32_t number);
  // A value that is already JSON, inserted as it stands.
  QxJsonText& AddRaw(std::string_view key, std::string_view json);

  // Closes the object; the builder is spent.
  std::string Finish();

 private:
  void Key(std::string_view key);
  std::string text_;
  bool first_ = true;
};

// Whether text is well-formed UTF-8.
bool QxIsValidUtf8(std::string_view text);

// Appends text as a JSON string literal, quotes included.
void QxAppendJsonString(std::string& out, std::string_view text);

#endif
