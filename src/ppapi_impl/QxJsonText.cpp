/*
 * Writes JSON text. QxAppendJsonString quotes a string, escaping quotes, backslashes and control
 * characters. It copies valid UTF-8 through and replaces each invalid byte with U+FFFD, so the
 * output is valid UTF-8 whatever the input. QxJsonText builds an object member by member. Key
 * writes the comma separator and the quoted key, each Add then writes a value after it, and Finish
 * appends the closing brace and hands the text over.
 */
#include "QxJsonText.h"

#include <charconv>

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t code = 0;
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and bytes above 0xF4 could
  // only start points past U+10FFFF. So all of them are refused outright.
  if (c >= 0xC2 && c <= 0xDF) { length = 2; code = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { length = 3; code = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { length = 4; code = c & 0x07; }
  else return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    code = (code << 6) | (cc & 0x3F);
  }
  // E0 80 80 decodes to 0 in three bytes, which is overlong. ED A0 80 decodes to D800, a
  // surrogate. Both return 0.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

bool NeedsCare(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

}  // namespace

bool QxIsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void QxAppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    // Plain characters go over in one piece.
    size_t plain = i;
    while (plain < text.size() && !NeedsCare(static_cast<unsigned char>(text[plain]))) ++plain;
    out.append(text.data() + i, plain - i);
    i = plain;
    if (i == text.size()) break;

    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        // Only the one bad byte is replaced. The next byte is examined afresh and may begin a
        // valid sequence.
        out += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++i;
  }
  out += '"';
}

void QxJsonText::Key(std::string_view key) {
  if (!first_) text_ += ',';
  first_ = false;
  QxAppendJsonString(text_, key);
  text_ += ':';
}

QxJsonText& QxJsonText::Add(std::string_view key, std::string_view text) {
  Key(key);
  QxAppendJsonString(text_, text);
  return *this;
}

QxJsonText& QxJsonText::Add(std::string_view key, int32_t number) {
  Key(key);
  // An int32 needs at most 11 characters, as in -2147483648, so to_chars always fits in the
  // buffer.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), number);
  text_.append(buffer, result.ptr);
  return *this;
}

QxJsonText& QxJsonText::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  text_ += json;
  return *this;
}

std::string QxJsonText::Finish() {
  text_ += '}';
  return std::move(text_);
}
