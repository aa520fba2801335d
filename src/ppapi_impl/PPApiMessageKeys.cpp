/*
 * Reads typed values out of a page message by key. Each reader fetches the key's value and
 * converts it. The integer reader clamps or wraps doubles as the header describes, and the
 * device-id reader also refuses text that holds a NUL.
 */
#include "PPApiMessageKeys.h"

#include <cmath>
#include <limits>

int32_t MessageInt(const pp::VarDictionary& message, const char* key) {
  const pp::Var value = message.Get(pp::Var(key));
  if (value.is_int()) return value.AsInt();
  if (!value.is_double()) return 0;
  // Truncation happens before the range checks, so 2147483647.9 becomes 2147483647 and passes
  // unchanged.
  const double d = std::trunc(value.AsDouble());
  if (std::isnan(d)) return 0;
  if (d < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  // Worked values: 3000000000.0 passes both bounds and keeps its low 32 bits, reading -1294967296;
  // 5e9 reads INT32_MAX; -3e9 reads INT32_MIN; -5.7 truncates to -5 and survives the two casts as
  // -5.
  if (d > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d)));
}

bool MessageFlag(const pp::VarDictionary& message, const char* key) {
  return message.Get(pp::Var(key)).AsBool();
}

std::string MessageText(const pp::VarDictionary& message, const char* key) {
  return message.Get(pp::Var(key)).AsString();
}

std::optional<std::string> MessageDeviceId(const pp::VarDictionary& message, const char* key) {
  std::string id = MessageText(message, key);
  if (id.find('\0') != std::string::npos) return std::nullopt;
  return id;
}
