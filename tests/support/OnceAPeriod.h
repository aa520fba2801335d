#ifndef TESTS_SUPPORT_ONCE_A_PERIOD_H_
#define TESTS_SUPPORT_ONCE_A_PERIOD_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "Host.h"
#include "simulated_clock.h"

// Whether what the count counts happens once a period of the stand-ins'
// clock: moves the clock on by the period, `periods` times, each time running
// the host until the count has grown; by then it may have grown by no more
// than one a period of the clock since the first move. Judged on the clock,
// which real time moves too, so a stalled machine cannot fail it. Main
// thread.
inline ::testing::AssertionResult HappensOnceAPeriod(host::Host& host, const std::function<int64_t()>& count,
                                                     std::chrono::nanoseconds period, int periods) {
  const auto start = ns::control::Now();
  const int64_t first = count();
  for (int i = 0; i < periods; ++i) {
    const int64_t before = count();
    ns::control::AdvanceClock(period);
    if (!host.RunUntil([&] { return count() > before; }, std::chrono::seconds(30))) {
      return ::testing::AssertionFailure() << "nothing after " << i + 1 << " periods of the clock";
    }
  }
  const int64_t most = (ns::control::Now() - start) / period + 1;
  if (count() - first > most) {
    return ::testing::AssertionFailure() << count() - first << " in " << most - 1 << " periods of the clock";
  }
  return ::testing::AssertionSuccess();
}

#endif
