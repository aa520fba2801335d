#ifndef FOUNDATION_LOG_H_
#define FOUNDATION_LOG_H_

namespace ns {

// Writes one line to the system log. Callable from any thread.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ns

#endif
