// A renderer script in a temporary file, for the helper's command line.
#ifndef TESTS_HELPER_SCRIPT_FILE_H_
#define TESTS_HELPER_SCRIPT_FILE_H_

#include <filesystem>
#include <string>

namespace helper_test {

// Test thread only.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text);
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  ~ScriptFile();

  // "--renderer-script=PATH".
  std::string Switch() const;

 private:
  std::filesystem::path path_;
};

}  // namespace helper_test

#endif  // TESTS_HELPER_SCRIPT_FILE_H_
