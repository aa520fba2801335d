/*
 * Reads typed, range-checked fields from a sim step's JSON, setting *error to a message naming the
 * field on failure and leaving *error untouched on success. UidField is IntegerField with fixed
 * bounds, so every integer field follows one range rule.
 */
#include "SimFields.h"

#include <limits>

namespace host {

std::optional<int64_t> IntegerField(const nlohmann::json& step, const char* key, int64_t low, int64_t high,
                                    std::string* error) {
  const std::string name = std::string("\"") + key + "\"";
  if (!step.contains(key) || !step[key].is_number_integer()) {
    *error = name + " must be an integer";
    return std::nullopt;
  }
  const nlohmann::json& value = step[key];
  // A big unsigned number is out of range, not negative.
  const bool too_big = value.is_number_unsigned() && (high < 0 || value.get<uint64_t>() > uint64_t(high));
  if (too_big || value.get<int64_t>() < low || value.get<int64_t>() > high) {
    *error = name + " must be " + std::to_string(low) + " to " + std::to_string(high);
    return std::nullopt;
  }
  return value.get<int64_t>();
}

std::optional<uint32_t> UidField(const nlohmann::json& step, std::string* error) {
  // For example, 4294967296 fails with "\"uid\" must be 0 to 4294967295".
  const std::optional<int64_t> uid = IntegerField(step, "uid", 0, std::numeric_limits<uint32_t>::max(), error);
  if (!uid) return std::nullopt;
  return static_cast<uint32_t>(*uid);
}

std::optional<std::string> TextField(const nlohmann::json& step, const char* key, std::string* error) {
  // A string that is present but empty counts as missing.
  if (!step.contains(key) || !step[key].is_string() || step[key].get<std::string>().empty()) {
    *error = std::string("\"") + key + "\" must be a non-empty text";
    return std::nullopt;
  }
  return step[key].get<std::string>();
}

}  // namespace host
