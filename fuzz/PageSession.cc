/*
 * Turns fuzzer bytes into a Session and a Session back into bytes, and builds Sessions from JSON
 * seeds. Each field kind has one template that runs over either a Reader or a Writer, so both
 * directions walk the same fields in the same order and cannot drift apart. Reading never fails:
 * bytes past the end read as zero, and indexes and counts are folded into range by modulo. Writing
 * instead throws std::runtime_error for a session the byte form cannot hold. A seed goes through
 * JsonSessionReader into a Session, which WriteSession then turns into bytes; ToJson turns values
 * back into JSON.
 */
#include "PageSession.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>

namespace fuzz {

namespace {

// Texts a field may pick: the page's commands and keys, stream marks,
// device ids, the sim verbs and their words, attribute names and values.
// Marks over 31 bytes, multi-byte and control characters reach the JSON
// writer's escapes.
constexpr std::array<const char*, 82> kTexts = {
    "preview", "previewRemote", "joinChannel", "joinChannelSilent", "muteLocalAudioStream", "deviceChanged",
    "leaveChannel", "setVideoProfile", "changeRole", "getDeviceList", "msg-w2n-set-microphone-volume",
    "msg-w2n-set-speaker-volume", "msg_w2n_set_video_enable", "msg_w2n_network_protocol_set",
    "msg_w2n_network_line_set", "msg_w2n_comfirm_stopRecStream", "msg_w2n_set_recConfig", "Preview",
    "Cam", "Rec", "cam", "", "camera-1", "camera-2", "microphone-1", "microphone-2", "41", "57", "99",
    "room-1", "class 42", "key", "TCP", "UDP", "0", "1", "2", "-1", "1001", "2002", "x",
    "application/x-rtc-engine", "application/x-rtc-video", "quadrants", "solid", "red", "green", "blue",
    "white", "black", "interrupted", "lost", "banned", "rejoin", "camera", "microphone", "speaker", "video",
    "audio", "agora", "zelt", "enableVideo", "enableAudioVolumeIndication", "startPreview", "setDevice",
    "createEngine", "joinRoom", "DidStopScreenShare", "node-a", "node-b", "node-c", "\"quoted\"", "back\\slash",
    "caf\xc3\xa9", "\xff\xfe", "line\nbreak", "Mic 2", "Speaker 3", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
    "\xe5\xb1\x8f\xe5\xb9\x95\xe5\x85\xb1\xe4\xba\xab \xf0\x9f\x8e\xa5", "\x01\x1f\x7f\t\"}", "63"};

// Keys of page messages and sim steps, and element attribute names.
constexpr std::array<const char*, 55> kKeys = {
    "command", "uid", "uId", "cId", "cKey", "streamMark", "isTeacher", "isGuest", "cameraDeviceId",
    "microphoneDeviceId", "speakerDeviceId", "isMute", "size", "roleType", "enableVideo", "enableCameraMask",
    "currentCameraDeviceId", "currentMicrophoneDeviceId", "currentSpeakerDeviceId", "deviceId", "volume",
    "enable", "noComfirm", "type", "curLine", "h", "w", "fps", "kbps", "stream", "width", "height", "pattern",
    "rotation", "colour", "code", "state", "mute", "kind", "id", "name", "media", "status", "engine", "call",
    "result", "tx", "rx", "nodes", "server", "rtt", "current", "enginetype", "", "report_after_ms"};

// The sim verbs the page host offers, or will.
constexpr std::array<const char*, 15> kVerbs = {
    "remote_join", "remote_leave", "remote_mute", "camera", "engine_warning", "engine_error", "connection",
    "device_plug", "device_unplug", "authorization", "fail", "speaking", "network_quality", "network_nodes",
    "host_notification"};

// 20000: an element larger than any drawing surface.
constexpr std::array<int64_t, 45> kNumbers = {
    0,    1,    2,    3,    4,    5,    6,     7,     -1,    15,    16,         30,          48,         64,
    80,   90,   100,  180,  200,  240,  255,   256,   270,   320,   360,        480,         640,        720,
    1001, 2002, 3003, 4004, 10001, -7, -100, -1002, -10000, 1152, 1080,        2147483647,  -2147483648,
    4294967295, 4294967296, 1000000, 20000};

// Simulated times an advance step picks from; any other duration is written raw behind the escape
// byte.
constexpr std::array<int64_t, 14> kDurationsMs = {1, 10, 20, 50, 70, 100, 200, 250, 500, 1000, 2000, 2100, 5000,
                                                  5100};

// An index byte of this value means the field's raw value follows instead of a table entry;
// IndexOf stops before it, so no table entry can claim it.
constexpr uint8_t kEscape = 0xFF;
// These must equal the enumerator counts of Value::Kind, Step::Kind and Teardown (10, 8 and 3),
// because reading folds the kind byte by modulo: byte 13 gives Value kind 3, kInt.
constexpr size_t kValueKinds = 10;
constexpr size_t kStepKinds = 8;
constexpr size_t kTeardowns = 3;
// Caps on dictionary or array entries and on embed attributes; reading folds the count byte into
// 0..max.
constexpr uint8_t kMaxEntries = 12;
constexpr uint8_t kMaxAttributes = 6;

// Bytes into fields; past the end every byte reads 0.
class Reader {
 public:
  // Lets the shared templates choose the direction with if constexpr: reading assigns the decoded
  // field, writing only emits it.
  static constexpr bool kReading = true;
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Past the end a field reads as zero, so a truncated input still yields a whole session made of
  // first table entries and zero counts.
  void Byte(uint8_t& b) { b = pos_ < size_ ? data_[pos_++] : 0; }
  void Raw(void* bytes, size_t n) {
    auto* out = static_cast<uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) Byte(out[i]);
  }
  bool AtEnd() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Fields into bytes.
class Writer {
 public:
  static constexpr bool kReading = false;
  // Takes a non-const reference only to match Reader's signature; the field is not changed.
  void Byte(uint8_t& b) { out_.push_back(b); }
  void Raw(void* bytes, size_t n) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    out_.insert(out_.end(), in, in + n);
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

template <typename T>
std::optional<uint8_t> IndexOf(std::span<const T> table, const auto& value) {
  // Capped below kEscape so that a match never yields the escape value as an index.
  for (size_t i = 0; i < table.size() && i < kEscape; ++i) {
    if (table[i] == value) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

// One of count choices.
template <typename A, typename E>
void Choice(A& a, E& choice, size_t count) {
  auto index = static_cast<uint8_t>(choice);
  a.Byte(index);
  // Any byte maps into range: with count 8, byte 11 reads as choice 3.
  if constexpr (A::kReading) choice = static_cast<E>(index % count);
}

template <typename A>
void Count(A& a, size_t& count, uint8_t max) {
  // The count travels in one byte and reading folds it, so 14 entries with max 12 would read back
  // as 1; writing refuses it instead.
  if constexpr (!A::kReading) {
    if (count > max) throw std::runtime_error("more than " + std::to_string(max) + " entries");
  }
  auto n = static_cast<uint8_t>(count);
  a.Byte(n);
  // Byte 20 with max 12 reads as 20 % 13 = 7 entries.
  if constexpr (A::kReading) count = n % (max + 1u);
}

template <typename A>
void Text(A& a, std::string& text, std::span<const char* const> table) {
  uint8_t index = kEscape;
  if constexpr (!A::kReading) {
    // Writing sends the index of the first matching table entry; a text not in the table goes out
    // as the escape, a length byte and its raw bytes.
    const auto found = std::find_if(table.begin(), table.end(), [&](const char* t) { return text == t; });
    if (found != table.end()) index = static_cast<uint8_t>(found - table.begin());
  }
  a.Byte(index);
  if (index != kEscape) {
    // An index past the table wraps: byte 100 over the 82 texts picks entry 18.
    if constexpr (A::kReading) text = table[index % table.size()];
    return;
  }
  if constexpr (!A::kReading) {
    // The raw length is a single byte, so longer texts cannot be written.
    if (text.size() > std::numeric_limits<uint8_t>::max()) throw std::runtime_error("a text over 255 bytes");
  }
  auto length = static_cast<uint8_t>(text.size());
  a.Byte(length);
  // Sized first so that Raw can fill the bytes in place.
  if constexpr (A::kReading) text.resize(length);
  a.Raw(text.data(), length);
}

template <typename A>
void Integer(A& a, int64_t& number, std::span<const int64_t> table) {
  uint8_t index = kEscape;
  // Same scheme as Text: a table index, or the escape followed by the number's eight bytes in the
  // machine's byte order.
  if constexpr (!A::kReading) index = IndexOf(table, number).value_or(kEscape);
  a.Byte(index);
  if (index != kEscape) {
    // Byte 50 over the 45 numbers picks entry 5.
    if constexpr (A::kReading) number = table[index % table.size()];
    return;
  }
  a.Raw(&number, sizeof(number));
}

// Declared ahead because Entries and Serialize recurse into each other.
template <typename A>
void Serialize(A& a, Value& value, int depth);

template <typename A>
void Entries(A& a, std::vector<Value::Entry>& entries, int depth) {
  size_t count = entries.size();
  Count(a, count, kMaxEntries);
  // Reading resizes to the decoded count; writing leaves the size as it was.
  entries.resize(count);
  for (auto& [key, value] : entries) {
    // Keys come from kKeys or go raw; each value sits one level deeper than its dictionary.
    Text(a, key, kKeys);
    Serialize(a, value, depth + 1);
  }
}

template <typename A>
void Serialize(A& a, Value& value, int depth) {
  // The kind byte is consumed before the depth check, so a container that is too deep still costs
  // its kind byte and then reads as null with nothing more.
  Choice(a, value.kind, kValueKinds);
  const bool container = value.kind == Value::Kind::kDictionary || value.kind == Value::Kind::kArray;
  // Depth counts from 0 at a top-level value; a dictionary or array at depth kMaxDepth (8) or more
  // cannot be written and reads as null.
  if (container && depth >= kMaxDepth) {
    if constexpr (!A::kReading) throw std::runtime_error("a value nested too deep");
    value.kind = Value::Kind::kNull;
  }
  switch (value.kind) {
    case Value::Kind::kBool: {
      uint8_t flag = value.flag;
      a.Byte(flag);
      // Only the low bit counts: byte 6 reads as false, 7 as true.
      value.flag = flag & 1;
      break;
    }
    case Value::Kind::kInt: Integer(a, value.integer, kNumbers); break;
    // Doubles always go raw, eight bytes with no table.
    case Value::Kind::kDouble: a.Raw(&value.real, sizeof(value.real)); break;
    case Value::Kind::kText: Text(a, value.text, kTexts); break;
    case Value::Kind::kDictionary: Entries(a, value.entries, depth); break;
    case Value::Kind::kArray: {
      size_t count = value.elements.size();
      Count(a, count, kMaxEntries);
      value.elements.resize(count);
      for (Value& element : value.elements) Serialize(a, element, depth + 1);
      break;
    }
    // Undefined, null, object and array buffer carry no bytes beyond their kind.
    default: break;
  }
}

template <typename A>
void Serialize(A& a, Step& step) {
  Choice(a, step.kind, kStepKinds);
  switch (step.kind) {
    case Step::Kind::kCommand:
      a.Byte(step.element);
      Text(a, step.name, kTexts);
      // A command stores only its name and the remaining entries, without the dictionary's kind
      // byte; reading sets that kind further down.
      Entries(a, step.value.entries, 0);
      break;
    case Step::Kind::kPost:
      a.Byte(step.element);
      // A post carries a whole value of any kind, kind byte included.
      Serialize(a, step.value, 0);
      break;
    case Step::Kind::kSim:
      // Sim verbs come from their own table.
      Text(a, step.name, kVerbs);
      Entries(a, step.value.entries, 0);
      break;
    case Step::Kind::kEmbed: {
      size_t count = step.attributes.size();
      // Up to six attributes, names from kKeys and values from kTexts.
      Count(a, count, kMaxAttributes);
      step.attributes.resize(count);
      for (auto& [name, text] : step.attributes) {
        Text(a, name, kKeys);
        Text(a, text, kTexts);
      }
      break;
    }
    case Step::Kind::kView:
      a.Byte(step.element);
      Integer(a, step.width, kNumbers);
      Integer(a, step.height, kNumbers);
      break;
    case Step::Kind::kRemove:
    // Element bytes are raw indices in creation order; nothing here checks them against the
    // elements embedded so far.
    case Step::Kind::kLoseContext: a.Byte(step.element); break;
    case Step::Kind::kAdvance: Integer(a, step.ms, kDurationsMs); break;
  }
  if constexpr (A::kReading) {
    // Command and sim entries carry no kind byte, so reading marks the value a dictionary,
    // matching what JsonSessionReader builds.
    if (step.kind == Step::Kind::kCommand || step.kind == Step::Kind::kSim) step.value.kind = Value::Kind::kDictionary;
  }
}

template <typename A>
void Serialize(A& a, Session& session) {
  // The engine type comes first, then the teardown; the steps follow with no count.
  Text(a, session.engine_type, kTexts);
  Choice(a, session.teardown, kTeardowns);
  // Reading takes steps until the input runs out or kMaxSteps is reached; a step cut short by the
  // end reads its missing bytes as zero.
  if constexpr (A::kReading) {
    while (!a.AtEnd() && session.steps.size() < kMaxSteps) Serialize(a, session.steps.emplace_back());
  } else {
    // With no step count to write, writing only checks the limit and emits the steps back to back.
    if (session.steps.size() > kMaxSteps) throw std::runtime_error("more than " + std::to_string(kMaxSteps) + " steps");
    for (Step& step : session.steps) Serialize(a, step);
  }
}

// --- Sessions written as JSON

Value ValueFromJson(const nlohmann::ordered_json& json) {
  // JSON null, and any other type not handled below, stays at the default kNull.
  Value value;
  switch (json.type()) {
    case nlohmann::ordered_json::value_t::boolean:
      value.kind = Value::Kind::kBool;
      value.flag = json.get<bool>();
      break;
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
      value.kind = Value::Kind::kInt;
      value.integer = json.get<int64_t>();
      break;
    case nlohmann::ordered_json::value_t::number_float:
      value.kind = Value::Kind::kDouble;
      value.real = json.get<double>();
      break;
    case nlohmann::ordered_json::value_t::string:
      value.kind = Value::Kind::kText;
      value.text = json.get<std::string>();
      break;
    // ordered_json keeps object keys in file order, and that order becomes the entry order.
    case nlohmann::ordered_json::value_t::object:
      value.kind = Value::Kind::kDictionary;
      for (const auto& [key, item] : json.items()) value.entries.push_back({key, ValueFromJson(item)});
      break;
    case nlohmann::ordered_json::value_t::array:
      value.kind = Value::Kind::kArray;
      for (const auto& item : json) value.elements.push_back(ValueFromJson(item));
      break;
    default: break;
  }
  return value;
}

// Builds a Session from a seed, resolving element names to the indices the byte form uses.
class JsonSessionReader {
 public:
  Session Read(const nlohmann::ordered_json& json) {
    Session session;
    session.engine_type = json.at("engine").get<std::string>();
    // A missing teardown means in order; an unknown teardown name makes map::at throw.
    const std::string teardown = json.value("teardown", "in_order");
    static const std::map<std::string, Teardown> kTeardownNames = {
        {"in_order", Teardown::kInOrder}, {"reverse", Teardown::kReverse}, {"shutdown", Teardown::kShutdownOnly}};
    session.teardown = kTeardownNames.at(teardown);
    // Element 0 is the engine element, embedded before any step; each embed step appends its "as"
    // name next, so indices follow creation order.
    names_ = {"engine"};
    for (const auto& step : json.at("steps")) session.steps.push_back(ReadStep(step));
    return session;
  }

 private:
  Step ReadStep(const nlohmann::ordered_json& json) {
    Step step;
    // The first key found, in this order, decides the step kind, so a step with both "post" and
    // "sim" is a post.
    if (json.contains("post")) {
      step.element = Element(json["post"]);
      step.value = ValueFromJson(json.at("message"));
      // A message whose first entry is a text "command" becomes a command step, with the name
      // split off as the byte form stores it; any other message is posted as it stands.
      if (step.value.kind == Value::Kind::kDictionary && !step.value.entries.empty() &&
          step.value.entries.front().key == "command" && step.value.entries.front().value.kind == Value::Kind::kText) {
        step.kind = Step::Kind::kCommand;
        step.name = step.value.entries.front().value.text;
        step.value.entries.erase(step.value.entries.begin());
      } else {
        step.kind = Step::Kind::kPost;
      }
    } else if (json.contains("sim")) {
      step.kind = Step::Kind::kSim;
      step.name = json["sim"].get<std::string>();
      step.value.kind = Value::Kind::kDictionary;
      // Every key but "sim" becomes an entry, in file order.
      for (const auto& [key, item] : json.items()) {
        if (key != "sim") step.value.entries.push_back({key, ValueFromJson(item)});
      }
    } else if (json.contains("embed")) {
      step.kind = Step::Kind::kEmbed;
      // Attributes must be an array of name and value string pairs; the name later steps use comes
      // from "as".
      step.attributes = json["embed"].get<std::vector<std::pair<std::string, std::string>>>();
      names_.push_back(json.at("as").get<std::string>());
    } else if (json.contains("view")) {
      step.kind = Step::Kind::kView;
      step.element = Element(json["view"]);
      step.width = json.at("width").get<int64_t>();
      step.height = json.at("height").get<int64_t>();
    } else if (json.contains("remove")) {
      step.kind = Step::Kind::kRemove;
      step.element = Element(json["remove"]);
    } else if (json.contains("lose_context")) {
      step.kind = Step::Kind::kLoseContext;
      step.element = Element(json["lose_context"]);
    } else if (json.contains("advance_ms")) {
      step.kind = Step::Kind::kAdvance;
      step.ms = json["advance_ms"].get<int64_t>();
    } else {
      throw std::runtime_error("unknown step " + json.dump());
    }
    return step;
  }

  // A repeated name resolves to the first element that used it, and removing an element neither
  // frees its name nor shifts later indices.
  uint8_t Element(const nlohmann::ordered_json& name) {
    const auto found = std::find(names_.begin(), names_.end(), name.get<std::string>());
    if (found == names_.end()) throw std::runtime_error("no element named " + name.dump());
    return static_cast<uint8_t>(found - names_.begin());
  }

  std::vector<std::string> names_;
};

// JSON texts are UTF-8: what is not becomes U+FFFD, as a scenario file
// could never hold it.
std::string ValidText(const std::string& text) {
  // Dumping with the replace handler swaps invalid UTF-8 sequences for U+FFFD; parsing the result
  // back yields the cleaned string.
  const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace

// Written out: inside the class the entries' type is not yet complete.
bool Value::operator==(const Value& other) const {
  // Compares every field, including ones the kind leaves unused, so two null values differ if one
  // of them holds leftover text.
  return kind == other.kind && flag == other.flag && integer == other.integer && real == other.real &&
         text == other.text && entries == other.entries && elements == other.elements;
}

// None of the throwing checks apply when reading, so any input produces a session.
Session ReadSession(const uint8_t* data, size_t size) {
  Reader reader(data, size);
  Session session;
  Serialize(reader, session);
  return session;
}

std::vector<uint8_t> WriteSession(const Session& session) {
  Writer writer;
  // Serialize takes mutable references shared with reading, so it runs on a copy; writing does not
  // change the fields.
  Session copy = session;
  Serialize(writer, copy);
  return writer.Take();
}

// Throws std::runtime_error for an unknown step or element name, and whatever nlohmann's at and
// get throw for missing keys or wrong types.
Session SessionFromJson(const nlohmann::ordered_json& json) { return JsonSessionReader().Read(json); }

nlohmann::json ToJson(const Value& value) {
  switch (value.kind) {
    case Value::Kind::kBool: return value.flag;
    case Value::Kind::kInt: return value.integer;
    case Value::Kind::kDouble: return value.real;
    // Text goes through ValidText, so the result always holds valid UTF-8.
    case Value::Kind::kText: return ValidText(value.text);
    case Value::Kind::kDictionary: {
      // nlohmann::json keeps object keys sorted, so entry order is lost and a repeated key keeps
      // its last value.
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [key, item] : value.entries) object[key] = ToJson(item);
      return object;
    }
    case Value::Kind::kArray: {
      nlohmann::json array = nlohmann::json::array();
      for (const Value& item : value.elements) array.push_back(ToJson(item));
      return array;
    }
    default: return nullptr;
  }
}

}  // namespace fuzz
