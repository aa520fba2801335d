#ifndef FUZZ_PAGE_SESSION_H_
#define FUZZ_PAGE_SESSION_H_

// A short page session as the fuzzer plays it, and its byte form. The bytes
// are read front to back, one field after another; a field that names a
// text or a number picks it from a table of the protocol's own (or, behind
// an escape byte, carries it raw), so that a mutated byte still means
// something. Sessions written as JSON (the seeds) are turned into the same
// bytes by the same field descriptions.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace fuzz {

// A page value: what JSON holds, and the Pepper kinds it cannot.
struct Value {
  struct Entry;
  enum class Kind : uint8_t { kUndefined, kNull, kBool, kInt, kDouble, kText, kDictionary, kArray, kObject, kArrayBuffer };
  Kind kind = Kind::kNull;
  bool flag = false;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  std::vector<Entry> entries;  // dictionary, in order
  std::vector<Value> elements;  // array

  bool operator==(const Value&) const;
};

struct Value::Entry {
  std::string key;
  Value value;
  bool operator==(const Entry& other) const { return key == other.key && value == other.value; }
};

struct Step {
  enum class Kind : uint8_t { kCommand, kPost, kSim, kEmbed, kRemove, kView, kLoseContext, kAdvance };
  Kind kind = Kind::kAdvance;
  uint8_t element = 0;     // command, post, remove, view, lose_context: elements by creation order
  std::string name;        // command: its "command"; sim: the verb
  Value value;             // command, sim: the other entries (a dictionary); post: the message
  std::vector<std::pair<std::string, std::string>> attributes;  // embed
  int64_t width = 0;       // view
  int64_t height = 0;      // view
  int64_t ms = 0;          // advance: simulated time

  bool operator==(const Step&) const = default;
};

// How the session ends, before the module is shut down.
enum class Teardown : uint8_t { kInOrder, kReverse, kShutdownOnly };

// The engine element (element 0) is embedded first with this engine type.
struct Session {
  std::string engine_type;
  Teardown teardown = Teardown::kInOrder;
  std::vector<Step> steps;

  bool operator==(const Session&) const = default;
};

inline constexpr size_t kMaxSteps = 200;
inline constexpr int kMaxDepth = 8;

Session ReadSession(const uint8_t* data, size_t size);
std::vector<uint8_t> WriteSession(const Session& session);

// A session written as JSON: {"engine": TYPE, "teardown": "in_order" |
// "reverse" | "shutdown", "steps": [...]}, with the page host's steps
// (embed with "as", post, view, lose_context, remove, sim) and
// {"advance_ms": N}; the engine element is named "engine". Throws
// std::runtime_error naming what it cannot hold.
Session SessionFromJson(const nlohmann::ordered_json& json);

// A value as JSON; the kinds JSON lacks become null.
nlohmann::json ToJson(const Value& value);

}  // namespace fuzz

#endif
