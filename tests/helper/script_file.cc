/*
 * Writes the given text to a fresh mkstemp-named file under the temporary folder, hands its path
 * out as a command-line switch, and removes the file on destruction.
 */
#include "script_file.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace helper_test {

ScriptFile::ScriptFile(const std::string& text) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "helper_script_XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd >= 0)
    close(fd);
  path_ = pattern;
  std::ofstream(path_) << text;
}

ScriptFile::~ScriptFile() { std::filesystem::remove(path_); }

std::string ScriptFile::Switch() const { return "--renderer-script=" + path_.string(); }

}  // namespace helper_test
