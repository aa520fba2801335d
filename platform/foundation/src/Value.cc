#include "Foundation/Value.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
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

using JSONEntries = Value::Json::object_t::Container;

// Where each key of a large dictionary is among its entries: an open
// addressing table of places, so that a new key costs a probe or two of a
// compact table, and no copy of the key.
class KeyPlaces {
 public:
  // The place of key among the entries; nullopt when it is not there, and
  // it is then taken to come next, as the last entry.
  std::optional<size_t> find(const JSONEntries& entries, std::string_view key) {
    if ((entries.size() + 1) * 2 > slots_.size()) rebuild(entries);
    size_t& slot = slotFor(entries, key);
    if (slot != kFree) return slot - 1;
    slot = entries.size() + 1;
    return std::nullopt;
  }

 private:
  // A slot holds one past its entry's place.
  static constexpr size_t kFree = 0;

  // The key's slot, or the free one where it would go.
  size_t& slotFor(const JSONEntries& entries, std::string_view key) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(key) & mask;; i = (i + 1) & mask) {
      size_t& slot = slots_[i];
      if (slot == kFree || entries[slot - 1].first == key) return slot;
    }
  }

  // At most half full, so a probe soon meets a free slot.
  void rebuild(const JSONEntries& entries) {
    slots_.assign(std::bit_ceil(2 * (entries.size() + 1)), kFree);
    for (size_t place = 0; place < entries.size(); ++place) slotFor(entries, entries[place].first) = place + 1;
  }

  std::vector<size_t> slots_;
};

// Builds the value that JSON text holds as the parser reads it, in time
// linear in the text: a dictionary's entries are appended in the text's
// order, and a key met again keeps its first place and takes the later
// value, as the library's own parser answers. (Its ordered dictionary looks
// for each new key among all the earlier ones.) Only a large dictionary
// keeps a table of its keys' places.
//
// The parser keeps its own stack of open arrays and dictionaries; every one
// opened past kDeepestNesting is skipped with all it holds, so nothing
// deeper is built, and the top-level key under which that happened is
// noted.
class JSONReader {
 public:
  using Json = Value::Json;

  explicit JSONReader(Json& root) : root_(root) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return add(Json(value)); }
  // The parser's texts are its own buffer, emptied before the next token.
  bool string(std::string& value) { return add(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }
  bool start_object(size_t) { return open(Json::object()); }
  bool start_array(size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& key) {
    if (skipped_ > 0) return true;
    if (open_.size() == 1) entry_ = key;
    key_ = std::move(key);
    return true;
  }
  bool parse_error(size_t, const std::string&, const Json::exception& e) {
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }
  bool cut() const { return cut_; }
  // Whether the text is a dictionary.
  bool inDictionary() const { return inDictionary_; }
  // The top-level keys under which nesting went too deep, in the order
  // met (a key listed again where another came between).
  std::vector<std::string> takeDeepEntries() { return std::move(deepEntries_); }

 private:
  // Dictionaries up to this size are searched key by key.
  static constexpr size_t kSearchedEntries = 16;

  struct Open {
    Json* container;
    std::optional<KeyPlaces> places;  // once the dictionary is large
  };

  bool add(Json value) {
    if (skipped_ == 0) place(std::move(value));
    return true;
  }

  // Where the new value went.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& parent = open_.back();
    if (parent.container->is_array()) {
      Json::array_t& items = parent.container->get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    Json& target = entry(parent);
    target = std::move(value);
    return &target;
  }

  // The dictionary's place for key_: its own when the key is there
  // already, else a new last one.
  Json& entry(Open& dictionary) {
    JSONEntries& entries = dictionary.container->get_ref<Json::object_t&>();
    if (!dictionary.places && entries.size() >= kSearchedEntries) dictionary.places.emplace();
    if (dictionary.places) {
      if (const std::optional<size_t> place = dictionary.places->find(entries, key_)) return entries[*place].second;
    } else {
      for (auto& [name, value] : entries) {
        if (name == key_) return value;
      }
    }
    entries.emplace_back(std::move(key_), nullptr);
    return entries.back().second;
  }

  bool open(Json empty) {
    if (skipped_ > 0 || open_.size() >= static_cast<size_t>(Value::kDeepestNesting)) {
      if (skipped_++ == 0) tooDeep();
      return true;
    }
    if (open_.empty()) inDictionary_ = empty.is_object();
    // The parent gains nothing while this one is open, so the place stays.
    Json* container = place(std::move(empty));
    open_.push_back({container, {}});
    return true;
  }

  bool close() {
    if (skipped_ > 0) {
      --skipped_;
    } else {
      open_.pop_back();
    }
    return true;
  }

  void tooDeep() {
    cut_ = true;
    if (inDictionary_ && (deepEntries_.empty() || deepEntries_.back() != entry_)) deepEntries_.push_back(entry_);
  }

  Json& root_;
  std::vector<Open> open_;
  std::string key_;    // the key of the value to come
  std::string entry_;  // the top-level key being read
  size_t skipped_ = 0;  // arrays and dictionaries open within a skipped one
  bool cut_ = false;
  bool inDictionary_ = false;
  std::vector<std::string> deepEntries_;
  std::string error_;
};

// Leaves the entries under these keys out of a dictionary, in one pass.
void LeaveOut(Value::Json& dictionary, const std::vector<std::string>& keys) {
  if (keys.empty() || !dictionary.is_object()) return;
  const std::unordered_set<std::string_view> left(keys.begin(), keys.end());
  Value::Json::object_t& entries = dictionary.get_ref<Value::Json::object_t&>();
  Value::Json::object_t kept;
  kept.reserve(entries.size());
  for (auto& [key, value] : entries) {
    if (!left.count(key)) kept.emplace_back(key, std::move(value));
  }
  entries.swap(kept);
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
  // The parser takes a NUL byte for the end of its input: the text after it
  // would be dropped unseen, so a text that holds one is not JSON.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    if (error) *error = "a NUL byte at offset " + std::to_string(nul);
    return std::nullopt;
  }
  Json json;
  JSONReader reader(json);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text, &reader);
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  if (!parsed) {
    if (error) *error = reader.error();
    return std::nullopt;
  }
  if (reader.cut() && !(tooDeep && reader.inDictionary())) {
    if (error) *error = "nested deeper than " + std::to_string(kDeepestNesting) + " levels";
    return std::nullopt;
  }
  if (tooDeep) {
    std::vector<std::string> deepEntries = reader.takeDeepEntries();
    LeaveOut(json, deepEntries);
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
