/*
 * Reads the steady clock as a double count of seconds since its epoch.
 */
#include <chrono>

#include "QuartzCore/QuartzCore.h"

CFTimeInterval CACurrentMediaTime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
