// Runs a copy of a program that lies directly in "/", without touching the
// machine's own root: the child gets a mount namespace whose root is a
// fresh, empty file system holding the copy, with every folder of the
// machine's root bound in, so libraries, /proc and the build tree are where
// they always are. The namespace, and all it holds, ends with the child.
#ifndef TESTS_HELPER_ROOT_FOLDER_RUN_H_
#define TESTS_HELPER_ROOT_FOLDER_RUN_H_

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace helper_test {

struct RootFolderLink {
  std::string name;               // in the new root
  std::filesystem::path target;   // a path of the machine
};

// Test thread only; the process must have no other threads.
class RootFolderRun {
 public:
  // Runs the copy "/|name| |args|" with |links| beside it. nullopt, with
  // the reason in |why|, when this machine offers no mount namespace.
  static std::optional<ChildResult> Run(const std::filesystem::path& program,
                                        const std::string& name,
                                        const std::vector<std::string>& args,
                                        const std::vector<RootFolderLink>& links,
                                        std::string* why);
};

}  // namespace helper_test

#endif  // TESTS_HELPER_ROOT_FOLDER_RUN_H_
