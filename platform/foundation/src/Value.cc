#include "Foundation/Value.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ns {

namespace {

template <typename T>
T Saturate(double d) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(d);
}

// Leading blanks, an optional sign, then digits, as the platform reads a
// text as an integer; saturates instead of overflowing.
int64_t LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// Leading blanks, an optional sign and zeros, then Y, y, T, t or a digit
// 1-9 is true, as the platform reads a text as a boolean.
bool LeadingBoolean(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i == text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool IsPlainCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

// A text as the platform's description shows it: bare when it is all
// letters, digits, "_" and ".", else quoted with its quotes and backslashes
// escaped.
void AppendText(const std::string& text, std::string& out) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsPlainCharacter(c); })) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// Appends in place: logging describes every page message.
void Describe(const Value::Json& json, int indent, std::string& out) {
  const size_t pad = static_cast<size_t>(indent) * 4;
  const size_t inner = pad + 4;
  switch (json.type()) {
    case Value::Json::value_t::object: {
      out += "{\n";
      std::vector<std::pair<const std::string*, const Value::Json*>> items;
      items.reserve(json.size());
      for (auto item = json.begin(); item != json.end(); ++item) items.emplace_back(&item.key(), &item.value());
      std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
      for (const auto& [key, value] : items) {
        out.append(inner, ' ');
        AppendText(*key, out);
        out += " = ";
        Describe(*value, indent + 1, out);
        out += ";\n";
      }
      out.append(pad, ' ');
      out += '}';
      return;
    }
    case Value::Json::value_t::array: {
      out += "(\n";
      for (size_t i = 0; i < json.size(); ++i) {
        out.append(inner, ' ');
        Describe(json[i], indent + 1, out);
        out += i + 1 < json.size() ? ",\n" : "\n";
      }
      out.append(pad, ' ');
      out += ')';
      return;
    }
    case Value::Json::value_t::string:
      AppendText(json.get_ref<const std::string&>(), out);
      return;
    case Value::Json::value_t::boolean:
      out += json.get<bool>() ? '1' : '0';
      return;
    case Value::Json::value_t::null:
      out += "<null>";
      return;
    case Value::Json::value_t::number_integer:
      out += std::to_string(json.get<int64_t>());
      return;
    case Value::Json::value_t::number_unsigned:
      out += std::to_string(json.get<uint64_t>());
      return;
    default:
      out += json.dump();
      return;
  }
}

}  // namespace

std::optional<Value> Value::get(std::string_view key) const {
  if (!json_.is_object()) return std::nullopt;
  auto found = json_.find(key);
  if (found == json_.end()) return std::nullopt;
  return Value(*found);
}

bool Value::has(std::string_view key) const { return json_.is_object() && json_.contains(key); }

void Value::set(const std::string& key, Value value) {
  if (!json_.is_object()) json_ = Json::object();
  json_[key] = std::move(value.json_);
}

void Value::remove(std::string_view key) {
  if (json_.is_object()) json_.erase(std::string(key));
}

std::vector<std::string> Value::keys() const {
  std::vector<std::string> keys;
  if (json_.is_object()) {
    for (const auto& item : json_.items()) keys.push_back(item.key());
  }
  return keys;
}

void Value::append(Value value) {
  if (!json_.is_array()) json_ = Json::array();
  json_.push_back(std::move(value.json_));
}

size_t Value::count() const { return json_.is_object() || json_.is_array() ? json_.size() : 0; }

Value Value::at(size_t index) const {
  if (!json_.is_array() || index >= json_.size()) return Value();
  return Value(json_[index]);
}

int64_t Value::integerValue() const {
  if (json_.is_boolean()) return json_.get<bool>() ? 1 : 0;
  if (json_.is_number_integer() && json_.is_number_unsigned()) {
    const uint64_t u = json_.get<uint64_t>();
    return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(u);
  }
  if (json_.is_number_integer()) return json_.get<int64_t>();
  if (json_.is_number_float()) return Saturate<int64_t>(json_.get<double>());
  if (json_.is_string()) return LeadingInteger(json_.get_ref<const std::string&>());
  return 0;
}

int32_t Value::intValue() const {
  if (json_.is_number_float()) return Saturate<int32_t>(json_.get<double>());
  const int64_t n = integerValue();
  if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(n);
}

double Value::doubleValue() const {
  if (json_.is_number_float()) return json_.get<double>();
  if (json_.is_string()) {
    const std::string& text = json_.get_ref<const std::string&>();
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : d;
  }
  if (json_.is_number_unsigned()) return static_cast<double>(json_.get<uint64_t>());
  return static_cast<double>(integerValue());
}

bool Value::boolValue() const {
  if (json_.is_boolean()) return json_.get<bool>();
  if (json_.is_number_float()) return json_.get<double>() != 0.0;
  if (json_.is_string()) return LeadingBoolean(json_.get_ref<const std::string&>());
  return integerValue() != 0;
}

std::string Value::stringValue() const { return json_.is_string() ? json_.get<std::string>() : std::string(); }

std::optional<std::string> Value::stringForKey(std::string_view key) const {
  if (!json_.is_object()) return std::nullopt;
  auto found = json_.find(key);
  if (found == json_.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string Value::JSONString() const {
  return json_.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Value> Value::FromJSON(std::string_view text, std::string* error) {
  return FromJSON(text, nullptr, error);
}

std::optional<Value> Value::FromJSON(std::string_view text, std::vector<std::string>* tooDeep, std::string* error) {
  // The parser keeps its own stack of open arrays and dictionaries; the
  // guard refuses every one opened past the limit, so nothing deeper is
  // built, and notes under which top-level key that happened.
  bool cut = false;
  bool inDictionary = false;
  std::string entry;
  std::vector<std::string> deepEntries;
  const Json::parser_callback_t guard = [&](int depth, Json::parse_event_t event, Json& parsed) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (depth == 0 && opens) inDictionary = event == Json::parse_event_t::object_start;
    if (depth == 1 && event == Json::parse_event_t::key) entry = parsed.get<std::string>();
    if (!opens || depth < kDeepestNesting) return true;
    cut = true;
    if (inDictionary && (deepEntries.empty() || deepEntries.back() != entry)) deepEntries.push_back(entry);
    return false;
  };
  // The parser takes a NUL byte for the end of its input: the text after it
  // would be dropped unseen, so a text that holds one is not JSON.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    if (error) *error = "a NUL byte at offset " + std::to_string(nul);
    return std::nullopt;
  }
  Json json;
  try {
    json = Json::parse(text, guard);
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  if (cut && !(tooDeep && inDictionary)) {
    if (error) *error = "nested deeper than " + std::to_string(kDeepestNesting) + " levels";
    return std::nullopt;
  }
  if (tooDeep) {
    for (const std::string& key : deepEntries) json.erase(key);
    *tooDeep = std::move(deepEntries);
  }
  return Value(std::move(json));
}

std::string Value::description() const {
  std::string out;
  Describe(json_, 0, out);
  return out;
}

}  // namespace ns
