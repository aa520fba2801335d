/*
 * Parses and runs a script of 'var NAME = LITERAL;' statements with a single pass of Parser over
 * the UTF-8 form of the code. Each Parser method first skips whitespace. It then either consumes
 * its token and moves pos_ past it, or leaves pos_ where it was and reports failure. Evaluate
 * reads statements until only whitespace is left and sets each name on the global object as soon
 * as its statement parses, so a syntax error later in the script leaves the earlier names set.
 */
#include "src/framework/script_evaluator.h"

#include <cstdlib>
#include <limits>
#include <string_view>

#include "src/common/utf_convert.h"

namespace cef_framework {
namespace {

constexpr std::string_view kVar = "var";

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }

  // A keyword must not run on into an identifier: 'var' matches in 'var x' but not in 'variable'.
  bool Keyword(std::string_view word) {
    SkipSpace();
    if (text_.substr(pos_, word.size()) != word)
      return false;
    const size_t after = pos_ + word.size();
    if (after < text_.size() && IsIdentifierChar(text_[after]))
      return false;
    pos_ = after;
    return true;
  }

  bool Punct(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Identifier(std::string& name) {
    SkipSpace();
    const size_t start = pos_;
    // A name may not start with a digit; in that case nothing is consumed and the empty name
    // reports failure.
    if (pos_ < text_.size() && !IsDigit(text_[pos_]))
      while (pos_ < text_.size() && IsIdentifierChar(text_[pos_]))
        ++pos_;
    name = std::string(text_.substr(start, pos_ - start));
    return !name.empty();
  }

  Ref<V8Value> Literal() {
    SkipSpace();
    if (Keyword("true"))
      return V8Value::Bool(true);
    if (Keyword("false"))
      return V8Value::Bool(false);
    if (Keyword("null"))
      return V8Value::OfType(V8_VALUE_TYPE_NULL);
    if (Punct('"'))
      return Text();
    // Anything else is tried as a number, so a word such as 'truex' fails there and yields null.
    return Number();
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsIdentifierChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '_' || c == '$';
  }

  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
            text_[pos_] == '\r'))
      ++pos_;
  }

  Ref<V8Value> Text() {
    // The text ends at the next quote. A backslash or line break before that quote, or no closing
    // quote at all, fails the literal, because escapes are not read.
    const size_t end = text_.find_first_of("\"\\\n", pos_);
    if (end == std::string_view::npos || text_[end] != '"')
      return nullptr;
    const std::string_view body = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return V8Value::String(cef_common::Utf8ToUtf16(body));
  }

  // Decimal numbers only: an integer in range becomes an int, anything
  // else a double.
  Ref<V8Value> Number() {
    const size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-')
      ++pos_;
    // The scan takes any run of digits, signs, dots and exponent marks, and strtod must then
    // consume all of it: '1-2' fails, '-12' becomes Int(-12), '1e3' becomes Double(1000), and
    // '3000000000', being outside int, becomes a Double.
    while (pos_ < text_.size() &&
           (IsDigit(text_[pos_]) || std::string_view(".eE+-").find(text_[pos_]) !=
                                        std::string_view::npos))
      ++pos_;
    const std::string literal(text_.substr(start, pos_ - start));
    char* end = nullptr;
    const double value = std::strtod(literal.c_str(), &end);
    if (literal.empty() || end != literal.c_str() + literal.size())
      return nullptr;
    const bool integral = literal.find_first_of(".eE") == std::string::npos;
    if (integral && value >= std::numeric_limits<int>::min() &&
        value <= std::numeric_limits<int>::max())
      return V8Value::Int(static_cast<int>(value));
    return V8Value::Double(value);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool ScriptEvaluator::Evaluate(const std::u16string& code, V8Value& global,
                               std::u16string& error) {
  const std::string text = cef_common::Utf16ToUtf8(code);
  Parser parser(text);
  while (!parser.AtEnd()) {
    std::string name;
    if (!parser.Keyword(kVar) || !parser.Identifier(name) || !parser.Punct('=')) {
      error = u"SyntaxError: expected 'var NAME = VALUE;'";
      return false;
    }
    Ref<V8Value> value = parser.Literal();
    if (!value || !parser.Punct(';')) {
      error = u"SyntaxError: expected a literal value and ';'";
      return false;
    }
    global.SetByKey(cef_common::Utf8ToUtf16(name), value,
                    V8_PROPERTY_ATTRIBUTE_NONE);
  }
  return true;
}

}  // namespace cef_framework
