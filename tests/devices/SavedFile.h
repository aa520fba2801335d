#ifndef TESTS_DEVICES_SAVED_FILE_H_
#define TESTS_DEVICES_SAVED_FILE_H_

// What a user-defaults file holds, read as the tests look at it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

// The file's bytes; empty when it cannot be read.
inline std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The values in the file, without the pick times kept beside them;
// discarded when the file is no JSON.
inline nlohmann::json FileJson(const std::filesystem::path& path) {
  nlohmann::json file = nlohmann::json::parse(Contents(path), nullptr, false);
  if (file.is_object()) file.erase("UserDefaults.pickTimes");
  return file;
}

#endif
