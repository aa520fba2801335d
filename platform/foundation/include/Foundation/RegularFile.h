#ifndef FOUNDATION_REGULAR_FILE_H_
#define FOUNDATION_REGULAR_FILE_H_

#include <cstddef>
#include <string>

namespace ns {

// What reading a file whole gave.
struct RegularFileContents {
  enum class Status {
    kRead,        // the whole file, in bytes
    kMissing,     // no file there (nor can there be one: a file stands where a folder should)
    kUnreadable,  // there, but not a regular file, or a read failed
    kTooLarge,    // larger than the caller reads; nothing of it is read
  };
  Status status = Status::kMissing;
  std::string bytes;
  // Why it is unreadable or too large: "is not a regular file", "cannot be
  // read (Input/output error)", "is larger than 1048576 bytes".
  std::string problem;
};

// A limit far above any settings file a person or a program keeps.
constexpr size_t kLargestSettingsFile = size_t{1} << 20;

// Reads the file at path whole, when it holds at most largest bytes. Only a
// regular file (or a link to one) is read, and opening never waits for a
// writer, so a pipe, a device or a folder can neither block the caller nor
// feed it without end; a file beyond the limit (or growing past it while
// read) is never taken into memory; a failed read is an answer, never an
// exception. Any thread.
RegularFileContents ReadRegularFile(const std::string& path, size_t largest);

}  // namespace ns

#endif
