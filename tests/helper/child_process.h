// Runs a program to its end and keeps what it wrote and its exit status.
#ifndef TESTS_HELPER_CHILD_PROCESS_H_
#define TESTS_HELPER_CHILD_PROCESS_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace helper_test {

struct ChildResult {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string out;
  std::string err;

  // Every line of |out|, parsed; lines that are not JSON become null.
  std::vector<nlohmann::json> Lines() const;
};

// Test thread only.
class ChildProcess {
 public:
  // Runs |program| with |args| (argv[0] is |program|) and waits for it.
  static ChildResult Run(const std::string& program,
                         const std::vector<std::string>& args);
};

}  // namespace helper_test

#endif  // TESTS_HELPER_CHILD_PROCESS_H_
