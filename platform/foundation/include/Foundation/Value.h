#ifndef FOUNDATION_VALUE_H_
#define FOUNDATION_VALUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ns {

// A platform value: a dictionary (text keys), an array, a number (integer,
// floating point or boolean), a text or null. Values are plain data with
// value semantics; "nil" is spelled std::nullopt where an API allows it.
class Value {
 public:
  using Json = nlohmann::ordered_json;

  Value() = default;  // null
  explicit Value(Json json) : json_(std::move(json)) {}

  static Value Dictionary() { return Value(Json::object()); }
  static Value Array() { return Value(Json::array()); }
  static Value Number(int64_t n) { return Value(Json(n)); }
  static Value Number(uint64_t n) { return Value(Json(n)); }
  static Value Number(int32_t n) { return Value(Json(n)); }
  static Value Number(uint32_t n) { return Value(Json(n)); }
  static Value Number(double n) { return Value(Json(n)); }
  static Value Bool(bool b) { return Value(Json(b)); }
  static Value String(std::string s) { return Value(Json(std::move(s))); }

  bool isNull() const { return json_.is_null(); }
  bool isDictionary() const { return json_.is_object(); }
  bool isArray() const { return json_.is_array(); }
  bool isString() const { return json_.is_string(); }
  bool isBool() const { return json_.is_boolean(); }
  bool isNumber() const { return json_.is_number() || json_.is_boolean(); }

  // Dictionary access. get answers nullopt when the key is absent or this
  // is not a dictionary.
  std::optional<Value> get(std::string_view key) const;
  bool has(std::string_view key) const;
  void set(const std::string& key, Value value);
  void remove(std::string_view key);
  std::vector<std::string> keys() const;

  // Array access.
  void append(Value value);
  size_t count() const;  // entries of a dictionary or an array, else 0
  Value at(size_t index) const;

  // Conversions in the platform's manner: a number as itself (a boolean as
  // 1 or 0), a text read as the number it begins with, anything else 0.
  // Out-of-range values saturate. A text is true when it begins with Y, y,
  // T, t or a digit 1-9 (after blanks, a sign and zeros).
  int32_t intValue() const;
  int64_t integerValue() const;
  double doubleValue() const;
  bool boolValue() const;
  // The text itself, or the empty text for other kinds.
  std::string stringValue() const;
  // A text under key, or nullopt when absent or not text.
  std::optional<std::string> stringForKey(std::string_view key) const;

  // Compact JSON (no whitespace), as the platform's JSON writer gives it.
  std::string JSONString() const;
  // The deepest nesting of arrays and dictionaries in a value read from
  // text: far beyond what any real file needs, and shallow enough that
  // copying, comparing or writing the value never exhausts the stack.
  static constexpr int kDeepestNesting = 128;

  // Parses JSON text; nullopt with the parser's message in *error on
  // failure. The text is read whole: one that holds a NUL byte fails, as
  // does one nested deeper than kDeepestNesting (whose deep part is never
  // built).
  static std::optional<Value> FromJSON(std::string_view text, std::string* error = nullptr);
  // As FromJSON, but for a dictionary whose entries are read one by one: an
  // entry nested too deep is left out and its key listed in *tooDeep, while
  // the others stand.
  static std::optional<Value> FromJSON(std::string_view text, std::vector<std::string>* tooDeep,
                                       std::string* error = nullptr);
  // The platform's readable description: one key per line, nested values
  // indented, texts quoted when they hold more than letters and digits.
  std::string description() const;

  const Json& json() const { return json_; }
  Json& json() { return json_; }

  bool operator==(const Value& other) const { return json_ == other.json_; }

 private:
  Json json_;
};

}  // namespace ns

#endif
