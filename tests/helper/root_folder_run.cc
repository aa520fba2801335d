/*
 * Runs a program as "/<name>" in a root of its own, built under a temporary folder, and returns
 * its exit status, stdout and stderr. Run builds a Plan in the parent: the machine's top-level
 * folders and links, the path for the program's copy, extra links and user-namespace maps. It then
 * forks. The child enters a private mount namespace, mounts a tmpfs as the new root, binds or
 * relinks each entry, copies the program, places the links, chroots and execs, making only system
 * calls. A failed step writes "step: reason" to a close-on-exec pipe; a successful exec closes the
 * pipe with nothing written, so the parent treats any text from it as failure.
 */
#include "root_folder_run.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace helper_test {
namespace {

// What the child does before the program runs, all made ready before the
// fork: the child only makes system calls.
struct Entry {
  std::string source;  // "/usr"
  std::string dest;    // "<new root>/usr"
  std::string target;  // a symbolic link's text; empty for a folder
};

struct Plan {
  std::string new_root;
  std::vector<Entry> entries;
  std::string program;
  std::string copy;  // "<new root>/<name>"
  std::string path;  // "/<name>"
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> links;  // dest, target
  std::string uid_map;
  std::string gid_map;
};

// Symlinks are tested first because is_directory follows links, so a link to a folder would
// otherwise be bound as a folder. Plain files and other kinds of entry are skipped.
std::vector<Entry> MachineRoot(const std::string& new_root) {
  std::vector<Entry> entries;
  for (const std::filesystem::directory_entry& item : std::filesystem::directory_iterator("/")) {
    const std::string name = item.path().filename().string();
    Entry entry{"/" + name, new_root + "/" + name, ""};
    if (item.is_symlink()) {
      entry.target = std::filesystem::read_symlink(item.path()).string();
    } else if (!item.is_directory()) {
      continue;
    }
    entries.push_back(entry);
  }
  return entries;
}

// In the child: says which step failed, through the pipe, and ends.
[[noreturn]] void Fail(int report, const char* step) {
  // errno is saved at once, because the writes and strerror below may change it.
  const int error = errno;
  (void)!write(report, step, std::strlen(step));
  (void)!write(report, ": ", 2);
  const char* reason = std::strerror(error);
  (void)!write(report, reason, std::strlen(reason));
  // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent. The
  // parent goes by the pipe text, not by the status 127.
  _exit(127);
}

bool WriteText(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0)
    return false;
  // A short write counts as failure, just like an error.
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// A mount namespace: the machine's own when root may make one, else one
// inside a user namespace where this user is root.
void EnterMountNamespace(const Plan& plan, int report) {
  // CLONE_NEWNS alone succeeds only with the privilege to make mount namespaces. Otherwise a user
  // namespace supplies root inside it. Linux requires "deny" in setgroups before an unprivileged
  // process may write gid_map.
  if (unshare(CLONE_NEWNS) == 0)
    return;
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    Fail(report, "unshare");
  if (!WriteText("/proc/self/setgroups", "deny") || !WriteText("/proc/self/uid_map", plan.uid_map) ||
      !WriteText("/proc/self/gid_map", plan.gid_map))
    Fail(report, "user namespace maps");
}

void CopyProgram(const Plan& plan, int report) {
  const int from = open(plan.program.c_str(), O_RDONLY);
  // O_EXCL refuses an existing file; the new root is a fresh tmpfs, so the name is free.
  const int to = open(plan.copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
  if (from < 0 || to < 0)
    Fail(report, "open the program and its copy");
  char buffer[65536];
  // read returns 0 at end of file. An error, or a write shorter than what was read, ends the
  // child.
  for (ssize_t got; (got = read(from, buffer, sizeof buffer)) != 0;) {
    if (got < 0 || write(to, buffer, static_cast<size_t>(got)) != got)
      Fail(report, "copy the program");
  }
  close(from);
  close(to);
}

[[noreturn]] void RunChild(const Plan& plan, int out, int err, int report) {
  EnterMountNamespace(plan, report);
  // Nothing made from here on reaches the machine's own mounts.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    Fail(report, "make the mounts private");
  // The tmpfs exists only in the child's namespace, so everything created under it vanishes when
  // the child ends.
  if (mount("tmpfs", plan.new_root.c_str(), "tmpfs", 0, "mode=0755") != 0)
    Fail(report, "mount the new root");
  for (const Entry& entry : plan.entries) {
    if (!entry.target.empty()) {
      if (symlink(entry.target.c_str(), entry.dest.c_str()) != 0)
        Fail(report, "link a root entry");
      continue;
    }
    // MS_REC brings the mounts beneath each folder along with it.
    if (mkdir(entry.dest.c_str(), 0755) != 0 ||
        mount(entry.source.c_str(), entry.dest.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
      Fail(report, "bind a root folder");
  }
  CopyProgram(plan, report);
  for (const auto& [dest, target] : plan.links) {
    if (symlink(target.c_str(), dest.c_str()) != 0)
      Fail(report, "place a link");
  }
  // chdir("/") moves the working folder inside the new root, which chroot alone leaves unchanged.
  if (chroot(plan.new_root.c_str()) != 0 || chdir("/") != 0)
    Fail(report, "chroot");
  // Copies made by dup2 do not carry O_CLOEXEC, so stdout and stderr survive execv while the
  // report pipe closes.
  if (dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
    Fail(report, "dup2");
  // argv[0] is the program's path inside the new root.
  std::vector<char*> argv{const_cast<char*>(plan.path.c_str())};
  for (const std::string& arg : plan.args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(plan.path.c_str(), argv.data());
  // This step is reached only when execv has failed.
  Fail(report, "execv");
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  return text;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::optional<ChildResult> RootFolderRun::Run(const std::filesystem::path& program,
                                              const std::string& name,
                                              const std::vector<std::string>& args,
                                              const std::vector<RootFolderLink>& links,
                                              std::string* why) {
  // mkdtemp fills in the X's in place, so the pattern must be a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "root_folder_XXXXXX").string();
  const std::filesystem::path work = mkdtemp(pattern.data());
  const std::filesystem::path new_root = work / "root";
  std::filesystem::create_directory(new_root);

  Plan plan;
  plan.new_root = new_root.string();
  plan.entries = MachineRoot(plan.new_root);
  plan.program = program.string();
  plan.copy = plan.new_root + "/" + name;
  plan.path = "/" + name;
  plan.args = args;
  for (const RootFolderLink& link : links)
    plan.links.emplace_back(plan.new_root + "/" + link.name, link.target.string());
  // Inside the namespace, root is mapped to this user alone; for example, euid 1000 gives "0 1000
  // 1\n".
  plan.uid_map = "0 " + std::to_string(geteuid()) + " 1\n";
  plan.gid_map = "0 " + std::to_string(getegid()) + " 1\n";

  const std::filesystem::path out_path = work / "out";
  const std::filesystem::path err_path = work / "err";
  // Both files are close-on-exec, so only their dup2 copies reach the program.
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int report[2];
  if (out < 0 || err < 0 || pipe2(report, O_CLOEXEC) != 0) {
    *why = "cannot prepare the child's output";
    return std::nullopt;
  }

  const pid_t pid = fork();
  if (pid == 0) {
    // The parent must also close its write end, or ReadAll would never see end of file.
    close(report[0]);
    RunChild(plan, out, err, report[1]);
  }
  close(report[1]);
  close(out);
  close(err);
  // A failed fork is reported with its own text, so the result below is not returned.
  const std::string failure = pid > 0 ? ReadAll(report[0]) : "fork failed";
  close(report[0]);
  int wait_status = 0;
  ChildResult result;
  // The status is set only when the child exits normally; a killed child leaves ChildResult's own
  // value.
  if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
    result.status = WEXITSTATUS(wait_status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);

  // Only this process's own files: the new root's mounts lived and died in
  // the child's namespace, so each folder here is empty and removed alone.
  std::error_code ignored;
  std::filesystem::remove(out_path, ignored);
  std::filesystem::remove(err_path, ignored);
  std::filesystem::remove(new_root, ignored);
  std::filesystem::remove(work, ignored);
  if (!failure.empty()) {
    *why = "no root of its own for the child (" + failure + ")";
    return std::nullopt;
  }
  return result;
}

}  // namespace helper_test
