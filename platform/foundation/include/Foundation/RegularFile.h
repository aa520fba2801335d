#ifndef FOUNDATION_REGULAR_FILE_H_
#define FOUNDATION_REGULAR_FILE_H_

#include <string>

namespace ns {

// What reading a file whole gave.
struct RegularFileContents {
  enum class Status {
    kRead,        // the whole file, in bytes
    kMissing,     // no file there (nor can there be one: a file stands where a folder should)
    kUnreadable,  // there, but not a regular file, or a read failed
  };
  Status status = Status::kMissing;
  std::string bytes;
  // Why it is unreadable: "is not a regular file", "cannot be read
  // (Input/output error)".
  std::string problem;
};

// Reads the file at path whole. Only a regular file (or a link to one) is
// read, and opening never waits for a writer, so a pipe, a device or a
// folder can neither block the caller nor feed it without end; a failed
// read is an answer, never an exception. Any thread.
RegularFileContents ReadRegularFile(const std::string& path);

}  // namespace ns

#endif
