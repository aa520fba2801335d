/*
 * Holds the values behind reference-counted PP_Vars. Each string, array, dictionary, array buffer,
 * object or resource is an Entry in entries_, under an id from next_id_ that the PP_Var carries in
 * value.as_id. Methods that touch entries_ lock mutex_ themselves, except Find, KeyText and
 * ReleaseLocked, which expect it to be held. Getters that hand out a stored value add a reference
 * that the caller must Release. mutex_ is a std::mutex, which a thread cannot lock twice, so
 * methods release replaced values or build new vars only after their own lock scope has ended.
 */
#include "VarTracker.h"

#include <cmath>
#include <limits>

namespace host {

namespace {

PP_Var RefVar(PP_VarType type, int64_t id) {
  PP_Var var = PP_MakeUndefined();
  var.type = type;
  var.value.as_id = id;
  return var;
}

// Strict UTF-8 check: stray continuation bytes, leads longer than four bytes, truncated sequences,
// overlong forms, surrogates and code points above 0x10FFFF all fail. For example, C0 80 decodes
// to 0, below kMin[1] = 0x80, so it is refused as overlong.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    uint32_t code = 0;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { extra = 1; code = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; code = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; code = c & 0x07; }
    else return false;
    // The sequence's last byte sits at i + extra and must lie inside the string, so a two-byte
    // lead as the final byte fails.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

VarTracker::~VarTracker() = default;

PP_Var VarTracker::Insert(std::unique_ptr<Entry> entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The id is taken under the lock, which keeps ids unique across threads; type is read before
  // entry is moved away.
  const int64_t id = next_id_++;
  const PP_VarType type = entry->type;
  entries_.emplace(id, std::move(entry));
  return RefVar(type, id);
}

PP_Var VarTracker::MakeString(std::string_view utf8) {
  // Invalid UTF-8 gives a null var, and no entry is made.
  if (!IsValidUtf8(utf8)) return PP_MakeNull();
  auto entry = std::make_unique<Entry>();
  entry->type = PP_VARTYPE_STRING;
  entry->text.assign(utf8);
  return Insert(std::move(entry));
}

PP_Var VarTracker::MakeArray() {
  auto entry = std::make_unique<Entry>();
  entry->type = PP_VARTYPE_ARRAY;
  return Insert(std::move(entry));
}

PP_Var VarTracker::MakeDictionary() {
  auto entry = std::make_unique<Entry>();
  entry->type = PP_VARTYPE_DICTIONARY;
  return Insert(std::move(entry));
}

PP_Var VarTracker::MakeArrayBuffer(std::vector<uint8_t> bytes) {
  auto entry = std::make_unique<Entry>();
  entry->type = PP_VARTYPE_ARRAY_BUFFER;
  entry->bytes = std::move(bytes);
  return Insert(std::move(entry));
}

PP_Var VarTracker::MakeObject() {
  auto entry = std::make_unique<Entry>();
  entry->type = PP_VARTYPE_OBJECT;
  return Insert(std::move(entry));
}

PP_Var VarTracker::MakeResource(PP_Resource resource) {
  auto entry = std::make_unique<Entry>();
  entry->type = PP_VARTYPE_RESOURCE;
  entry->resource = resource;
  return Insert(std::move(entry));
}

// Both the var's tag and the stored entry must match type, so an array var passed where a string
// is wanted gives nullptr. mutex_ must be held by the caller.
VarTracker::Entry* VarTracker::Find(PP_Var var, PP_VarType type) {
  if (var.type != type) return nullptr;
  auto found = entries_.find(var.value.as_id);
  return found == entries_.end() || found->second->type != type ? nullptr : found->second.get();
}

void VarTracker::AddRef(PP_Var var) {
  // Non-counted values such as ints and null, and vars with no live entry, are ignored.
  if (!PP_VarIsRefCounted(var)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (Entry* entry = Find(var, var.type)) ++entry->refs;
}

// Runs with mutex_ held. When the count reaches zero, the entry's counted elements and dictionary
// values are queued in pending rather than released here, and then the entry is erased.
void VarTracker::ReleaseLocked(PP_Var var, std::vector<PP_Var>& pending) {
  Entry* entry = Find(var, var.type);
  if (!entry || --entry->refs > 0) return;
  for (const PP_Var& element : entry->elements) {
    if (PP_VarIsRefCounted(element)) pending.push_back(element);
  }
  for (const auto& item : entry->items) {
    if (PP_VarIsRefCounted(item.second)) pending.push_back(item.second);
  }
  entries_.erase(var.value.as_id);
}

void VarTracker::Release(PP_Var var) {
  if (!PP_VarIsRefCounted(var)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // A worklist instead of recursion: a deeply nested value must not
  // exhaust the stack when it goes.
  std::vector<PP_Var> pending{var};
  while (!pending.empty()) {
    PP_Var next = pending.back();
    pending.pop_back();
    ReleaseLocked(next, pending);
  }
}

const char* VarTracker::StringData(PP_Var var, uint32_t* len) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry* entry = Find(var, PP_VARTYPE_STRING);
  if (!entry) {
    if (len) *len = 0;
    return nullptr;
  }
  if (len) *len = static_cast<uint32_t>(entry->text.size());
  // The pointer is into the entry's own text, so it stays valid only until the string's last
  // reference is released.
  return entry->text.c_str();
}

std::string VarTracker::StringValue(PP_Var var) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry* entry = Find(var, PP_VARTYPE_STRING);
  return entry ? entry->text : std::string();
}

PP_Var VarTracker::ArrayGet(PP_Var array, uint32_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry* entry = Find(array, PP_VARTYPE_ARRAY);
  if (!entry || index >= entry->elements.size()) return PP_MakeUndefined();
  PP_Var value = entry->elements[index];
  // The returned element carries an extra reference, which the caller must Release, as ToJson
  // does.
  if (PP_VarIsRefCounted(value)) {
    if (Entry* held = Find(value, value.type)) ++held->refs;
  }
  return value;
}

bool VarTracker::ArraySet(PP_Var array, uint32_t index, PP_Var value) {
  std::vector<PP_Var> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = Find(array, PP_VARTYPE_ARRAY);
    if (!entry) return false;
    // Setting past the end grows the array and fills the gap with undefined; setting index 5 of an
    // empty array makes its length 6.
    if (index >= entry->elements.size()) entry->elements.resize(static_cast<size_t>(index) + 1, PP_MakeUndefined());
    // The new value is counted before the old one is released, so storing a var back into its own
    // slot cannot drop its count to zero in between.
    if (PP_VarIsRefCounted(value)) {
      if (Entry* held = Find(value, value.type)) ++held->refs;
    }
    pending.push_back(entry->elements[index]);
    entry->elements[index] = value;
  }
  // Release locks mutex_ itself, so it runs only after the scope above has unlocked.
  for (const PP_Var& old : pending) Release(old);
  return true;
}

uint32_t VarTracker::ArrayLength(PP_Var array) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry* entry = Find(array, PP_VARTYPE_ARRAY);
  return entry ? static_cast<uint32_t>(entry->elements.size()) : 0;
}

bool VarTracker::ArraySetLength(PP_Var array, uint32_t length) {
  std::vector<PP_Var> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = Find(array, PP_VARTYPE_ARRAY);
    if (!entry) return false;
    // Only a shrink drops elements; growing pads with undefined and releases nothing.
    if (length < entry->elements.size()) {
      dropped.assign(entry->elements.begin() + length, entry->elements.end());
    }
    entry->elements.resize(length, PP_MakeUndefined());
  }
  for (const PP_Var& old : dropped) Release(old);
  return true;
}

std::string VarTracker::KeyText(PP_Var key) {
  Entry* entry = Find(key, PP_VARTYPE_STRING);
  return entry ? entry->text : std::string();
}

PP_Var VarTracker::DictionaryGet(PP_Var dict, PP_Var key) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry* entry = Find(dict, PP_VARTYPE_DICTIONARY);
  // Keys match by text, so two string vars with equal text find the same item; items is searched
  // in order, so a lookup is linear in the key count.
  if (!entry || key.type != PP_VARTYPE_STRING) return PP_MakeUndefined();
  const std::string name = KeyText(key);
  for (const auto& item : entry->items) {
    if (item.first != name) continue;
    if (PP_VarIsRefCounted(item.second)) {
      if (Entry* held = Find(item.second, item.second.type)) ++held->refs;
    }
    return item.second;
  }
  return PP_MakeUndefined();
}

bool VarTracker::DictionarySet(PP_Var dict, PP_Var key, PP_Var value) {
  PP_Var old = PP_MakeUndefined();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = Find(dict, PP_VARTYPE_DICTIONARY);
    // The key's text is copied into items, so the caller may release its key var afterwards, as
    // FromJson does.
    if (!entry || !Find(key, PP_VARTYPE_STRING)) return false;
    if (PP_VarIsRefCounted(value)) {
      if (Entry* held = Find(value, value.type)) ++held->refs;
    }
    const std::string name = KeyText(key);
    bool replaced = false;
    for (auto& item : entry->items) {
      if (item.first == name) {
        old = item.second;
        item.second = value;
        replaced = true;
        break;
      }
    }
    // A new key goes at the end, so items keeps insertion order, which DictionaryKeys and ToJson
    // follow.
    if (!replaced) entry->items.emplace_back(name, value);
  }
  // old is still undefined when the key was new, and Release ignores it.
  Release(old);
  return true;
}

void VarTracker::DictionaryDelete(PP_Var dict, PP_Var key) {
  PP_Var old = PP_MakeUndefined();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = Find(dict, PP_VARTYPE_DICTIONARY);
    if (!entry) return;
    const std::string name = KeyText(key);
    for (auto it = entry->items.begin(); it != entry->items.end(); ++it) {
      if (it->first == name) {
        old = it->second;
        entry->items.erase(it);
        break;
      }
    }
  }
  Release(old);
}

bool VarTracker::DictionaryHasKey(PP_Var dict, PP_Var key) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry* entry = Find(dict, PP_VARTYPE_DICTIONARY);
  if (!entry) return false;
  const std::string name = KeyText(key);
  for (const auto& item : entry->items) {
    if (item.first == name) return true;
  }
  return false;
}

PP_Var VarTracker::DictionaryKeys(PP_Var dict) {
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = Find(dict, PP_VARTYPE_DICTIONARY);
    if (!entry) return PP_MakeNull();
    for (const auto& item : entry->items) names.push_back(item.first);
  }
  // The array is built after the lock is dropped, since MakeArray, MakeString and ArraySet each
  // lock mutex_.
  PP_Var keys = MakeArray();
  for (uint32_t i = 0; i < names.size(); ++i) {
    PP_Var key = MakeString(names[i]);
    ArraySet(keys, i, key);
    // The array now holds the key, so releasing this reference leaves the string alive.
    Release(key);
  }
  return keys;
}

// Builds vars from JSON without recursion: a stack of frames walks the tree depth first, and each
// container is made when its parent reaches it, then filled once its own frame is on top.
PP_Var VarTracker::FromJson(const nlohmann::json& root) {
  // Each frame fills one container; scalars are made on the spot.
  struct Frame {
    const nlohmann::json* json;
    PP_Var container;
    nlohmann::json::const_iterator next;
  };
  auto scalar = [&](const nlohmann::json& j) -> PP_Var {
    switch (j.type()) {
      case nlohmann::json::value_t::boolean: return PP_MakeBool(PP_FromBool(j.get<bool>()));
      case nlohmann::json::value_t::number_integer: {
        const int64_t n = j.get<int64_t>();
        // Integers in the int32 range become Int32; others become Double, so 3000000000 comes back
        // as a double, and magnitudes past 2^53 can lose precision.
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
          return PP_MakeInt32(static_cast<int32_t>(n));
        }
        return PP_MakeDouble(static_cast<double>(n));
      }
      case nlohmann::json::value_t::number_unsigned: {
        const uint64_t n = j.get<uint64_t>();
        if (n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return PP_MakeInt32(static_cast<int32_t>(n));
        return PP_MakeDouble(static_cast<double>(n));
      }
      case nlohmann::json::value_t::number_float: return PP_MakeDouble(j.get<double>());
      case nlohmann::json::value_t::string: return MakeString(j.get_ref<const std::string&>());
      case nlohmann::json::value_t::null: return PP_MakeNull();
      // Other JSON types, such as binary, become undefined.
      default: return PP_MakeUndefined();
    }
  };
  auto open = [&](const nlohmann::json& j) -> PP_Var { return j.is_object() ? MakeDictionary() : MakeArray(); };

  if (!root.is_structured()) return scalar(root);
  PP_Var result = open(root);
  std::vector<Frame> stack{{&root, result, root.cbegin()}};
  while (!stack.empty()) {
    // This reference is not used after push_back below, which may move the stack's storage.
    Frame& frame = stack.back();
    if (frame.next == frame.json->cend()) {
      stack.pop_back();
      continue;
    }
    auto it = frame.next++;
    const nlohmann::json& child = *it;
    const PP_Var value = child.is_structured() ? open(child) : scalar(child);
    if (frame.json->is_object()) {
      PP_Var key = MakeString(it.key());
      DictionarySet(frame.container, key, value);
      Release(key);
    } else {
      // Appends at the current length, so elements keep their JSON order.
      ArraySet(frame.container, ArrayLength(frame.container), value);
    }
    if (child.is_structured()) stack.push_back(Frame{&child, value, child.cbegin()});
    // For a child container, the parent's reference keeps it alive while its own frame is filled.
    Release(value);  // the container holds it now
  }
  return result;
}

// Renders a var as JSON for display: non-container kinds become placeholder texts, and nesting
// stops at max_depth. For example, [1, [2]] with max_depth 1 gives [1, "<too deep>"], because
// scalars are converted before the depth test but the inner array is not.
nlohmann::json VarTracker::ToJson(PP_Var var, int max_depth) {
  switch (var.type) {
    case PP_VARTYPE_UNDEFINED: return "<undefined>";
    case PP_VARTYPE_NULL: return nullptr;
    case PP_VARTYPE_BOOL: return PP_ToBool(var.value.as_bool);
    case PP_VARTYPE_INT32: return var.value.as_int;
    case PP_VARTYPE_DOUBLE: return var.value.as_double;
    case PP_VARTYPE_STRING: return StringValue(var);
    case PP_VARTYPE_OBJECT: return "<object>";
    case PP_VARTYPE_ARRAY_BUFFER: return "<array buffer>";
    case PP_VARTYPE_RESOURCE: return "<resource>";
    default: break;
  }
  if (max_depth <= 0) return "<too deep>";
  nlohmann::json out = var.type == PP_VARTYPE_ARRAY ? nlohmann::json::array() : nlohmann::json::object();
  if (var.type == PP_VARTYPE_ARRAY) {
    // Each ArrayGet locks on its own, so no single lock is held across the loop.
    const uint32_t length = ArrayLength(var);
    for (uint32_t i = 0; i < length; ++i) {
      PP_Var element = ArrayGet(var, i);
      out.push_back(ToJson(element, max_depth - 1));
      Release(element);
    }
    return out;
  }
  std::vector<std::pair<std::string, PP_Var>> items;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Entry* entry = Find(var, PP_VARTYPE_DICTIONARY)) {
      // The items are copied and each value is referenced under the lock, then converted outside
      // it, because ToJson's calls lock mutex_; the extra references keep the values alive if the
      // dictionary changes in the meantime.
      items = entry->items;
      for (auto& item : items) {
        if (PP_VarIsRefCounted(item.second)) {
          if (Entry* held = Find(item.second, item.second.type)) ++held->refs;
        }
      }
    }
  }
  for (auto& item : items) {
    out[item.first] = ToJson(item.second, max_depth - 1);
    Release(item.second);
  }
  return out;
}

// Counts the entries still alive, whatever their reference counts.
size_t VarTracker::LiveCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

}  // namespace host
