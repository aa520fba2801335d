// How long a stress test runs and which schedule it plays, from the
// environment: BRINDLE_STRESS_SECONDS (per case) and BRINDLE_STRESS_SEED.
#ifndef TESTS_STRESS_STRESS_SETTINGS_H_
#define TESTS_STRESS_STRESS_SETTINGS_H_

#include <cstdlib>
#include <random>

namespace stress {

inline int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : fallback;
}

inline int StressSeconds(int fallback) { return EnvInt("BRINDLE_STRESS_SECONDS", fallback); }

// The given seed, else a fresh one; a test names it so a run can be repeated.
inline unsigned StressSeed() {
  return static_cast<unsigned>(EnvInt("BRINDLE_STRESS_SEED", static_cast<int>(std::random_device()())));
}

}  // namespace stress

#endif  // TESTS_STRESS_STRESS_SETTINGS_H_
