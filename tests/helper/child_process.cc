/*
 * Runs a program through posix_spawn with its stdout and stderr sent to temporary files, waits for
 * it, reads both files into a ChildResult and deletes them. Lines then splits the captured stdout
 * and parses each line as JSON.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace helper_test {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::filesystem::path OutputPath(const char* stream) {
  // The names depend only on the test process's pid and the stream, so every Run in one process
  // reuses them; O_TRUNC empties them each time.
  return std::filesystem::temp_directory_path() /
         ("helper_child_" + std::to_string(getpid()) + "_" + stream);
}

}  // namespace

std::vector<nlohmann::json> ChildResult::Lines() const {
  std::vector<nlohmann::json> lines;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);)
    lines.push_back(nlohmann::json::parse(line, nullptr, false));
  return lines;
}

ChildResult ChildProcess::Run(const std::string& program,
                              const std::vector<std::string>& args) {
  const std::filesystem::path out_path = OutputPath("out");
  const std::filesystem::path err_path = OutputPath("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv[0] is the program itself and the list ends with nullptr; the casts exist only because
  // posix_spawn takes char pointers.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  ChildResult result;
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int wait_status = 0;
  // status stays -1 if the spawn or the wait fails, or if the child ended without exiting, for
  // example by a signal.
  if (spawned == 0 && waitpid(pid, &wait_status, 0) == pid &&
      WIFEXITED(wait_status))
    result.status = WEXITSTATUS(wait_status);
  // Read even when the spawn failed; an output file that was never opened reads as an empty
  // string.
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

}  // namespace helper_test
