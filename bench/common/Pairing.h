#ifndef BENCH_COMMON_PAIRING_H_
#define BENCH_COMMON_PAIRING_H_

// A hot path and its baseline timed alternately, in blocks: ours, baseline,
// ours, baseline, ..., as many blocks of each. A drift of the shared
// machine then lands on both sides of a pair, and each pair gives a ratio
// of its own; the figures are the median ratio and its spread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace bench {

using Clock = std::chrono::steady_clock;

// One side of a pair: runs its hot path `repetitions` times and answers the
// seconds they took, leaving out whatever it does untimed around them.
using Side = std::function<double(int64_t repetitions)>;

// Seconds for `repetitions` calls of `body`, all of them timed.
template <typename Body>
double TimeLoop(int64_t repetitions, Body&& body) {
  const Clock::time_point start = Clock::now();
  for (int64_t i = 0; i < repetitions; ++i) body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Repetitions in each block; 0 sizes each side's blocks to the block time.
struct PairPlan {
  int64_t repetitions = 0;
};

struct PairFigures {
  double ours = 0;      // seconds per repetition, median over the blocks
  double baseline = 0;  // the same
  double ratio = 0;     // median of the pairs' ratios, ours / baseline
  double ratio_q1 = 0;  // the middle half of the pairs' ratios
  double ratio_q3 = 0;
  double ratio_min = 0;
  double ratio_max = 0;
  int pairs = 0;
};

// Blocks of BRINDLE_BENCH_BLOCK_MS (20 ms) each, BRINDLE_BENCH_PAIRS (31)
// pairs of them, after a block of each side to warm up.
PairFigures RunPairs(const Side& ours, const Side& baseline, const PairPlan& plan = {});

// Runs the pair as the benchmark's one iteration; its figures become the
// counters that the ratio table reads.
void MeasurePair(benchmark::State& state, const Side& ours, const Side& baseline, const PairPlan& plan = {});

// The figures a paired benchmark reported, or nullopt for a benchmark of
// another kind.
std::optional<PairFigures> PairFiguresOf(const benchmark::UserCounters& counters);

// For BENCHMARK(...)->Apply(): a paired benchmark runs once, its pairs are
// its repetitions.
void Paired(benchmark::internal::Benchmark* benchmark);

}  // namespace bench

#endif
