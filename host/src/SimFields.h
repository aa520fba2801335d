#ifndef HOST_SIM_FIELDS_H_
#define HOST_SIM_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace host {

// Readers of a sim step's fields, shared by every verb so that the same
// field is read by the same rule. Each answers nullopt when the field is
// missing or wrong, with *error naming the field and what it must be.

// An integer within [low, high].
std::optional<int64_t> IntegerField(const nlohmann::json& step, const char* key, int64_t low, int64_t high,
                                    std::string* error);
// A user id, 0 to 4294967295 (0 where a verb lets it mean the local user).
std::optional<uint32_t> UidField(const nlohmann::json& step, std::string* error);
// A non-empty text.
std::optional<std::string> TextField(const nlohmann::json& step, const char* key, std::string* error);

}  // namespace host

#endif
