#ifndef RENDERER_PERFORMANCE_TEST_SETUP_H_
#define RENDERER_PERFORMANCE_TEST_SETUP_H_

#include <cstdint>

#include "include/internal/cef_time.h"

namespace client::performance_test {

// A timed test: runs its body |iterations| times and answers the elapsed
// milliseconds.
using PerfTestFunction = int64_t (*)(int iterations);

struct PerfTestEntry {
  const char* name;
  PerfTestFunction function;
  int iterations;
};

constexpr int kDefaultIterations = 10000;
constexpr int kPerfTestsCount = 23;

// Constant-initialised, so complete before any code runs.
extern const PerfTestEntry kPerfTests[kPerfTestsCount];

// What a test answers when the framework refused what it needs to run
// (no current context, a value not made): nothing was timed.
constexpr int64_t kNothingTimed = 0;

// Runs |body| |iterations| times (not at all for 0 or less) between two
// readings of the framework's clock and answers their distance in
// milliseconds; 0 when the framework cannot tell it.
template <class Body>
int64_t TimeIterations(int iterations, Body&& body) {
  CefTime start;
  CefTime end;
  cef_time_now(&start);
  for (int i = 0; i < iterations; ++i)
    body();
  cef_time_now(&end);
  long long elapsed = 0;
  cef_time_delta(&start, &end, &elapsed);
  return elapsed;
}

}  // namespace client::performance_test

#endif  // RENDERER_PERFORMANCE_TEST_SETUP_H_
