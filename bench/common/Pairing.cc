/*
 * Times a hot path against its baseline in alternating blocks and reduces the blocks to
 * per-repetition medians and the spread of their ratios. RunPairs reads the pair count and block
 * time from the environment, sizes each side's block either from the plan's fixed count, after one
 * untimed warm-up block each, or from growing trial blocks, then runs ours and baseline once per
 * pair. MeasurePair makes that the benchmark's only iteration and stores the figures as named
 * counters, which PairFiguresOf reads back. Paired sets the registration that MeasurePair's single
 * loop pass relies on.
 */
#include "Pairing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace bench {

namespace {

constexpr const char* kPairsVariable = "BRINDLE_BENCH_PAIRS";
constexpr const char* kBlockVariable = "BRINDLE_BENCH_BLOCK_MS";
// An odd count: the median is one pair's own ratio.
constexpr int kDefaultPairs = 31;
constexpr int kDefaultBlockMs = 20;
// Trial blocks grow tenfold until they last a tenth of a block.
constexpr int64_t kTrialGrowth = 10;
constexpr double kTrialShare = 0.1;

// The counters a paired benchmark reports.
constexpr const char* kOurs = "ours_s";
constexpr const char* kBaseline = "baseline_s";
constexpr const char* kRatio = "ratio";
constexpr const char* kRatioQ1 = "ratio_q1";
constexpr const char* kRatioQ3 = "ratio_q3";
constexpr const char* kRatioMin = "ratio_min";
constexpr const char* kRatioMax = "ratio_max";
constexpr const char* kPairs = "pairs";

// Unset, unreadable, zero or negative text all give the fallback, since atoi answers 0 for text it
// cannot read: "abc" gives 0, then the fallback.
int PositiveFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// Times the whole side call, untimed parts included, so the block size follows the wall time a
// block really occupies.
double WallSeconds(const Side& side, int64_t repetitions) {
  return TimeLoop(1, [&] { side(repetitions); });
}

// The repetitions that fill a block of wall time, untimed parts included;
// the trials warm the side up.
int64_t BlockRepetitions(const Side& side, double block_s) {
  // With 20 ms blocks a trial must last at least 2 ms; if 1000 repetitions take 4 ms, the answer
  // is llround(1000 * 0.02 / 0.004) = 5000.
  for (int64_t repetitions = 1;; repetitions *= kTrialGrowth) {
    const double wall = WallSeconds(side, repetitions);
    if (wall >= block_s * kTrialShare) {
      return std::max<int64_t>(1, std::llround(double(repetitions) * block_s / wall));
    }
  }
}

// Linear between the two nearest of the sorted values.
double Quantile(const std::vector<double>& sorted, double fraction) {
  // Needs at least one value. For 31 sorted ratios and 0.25, the position is 7.5: halfway between
  // sorted[7] and sorted[8].
  const double position = fraction * double(sorted.size() - 1);
  const size_t below = size_t(position);
  const size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (position - double(below)) * (sorted[above] - sorted[below]);
}

// Takes a copy, so sorting leaves the caller's order alone.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return Quantile(values, 0.5);
}

}  // namespace

PairFigures RunPairs(const Side& ours, const Side& baseline, const PairPlan& plan) {
  const int pairs = PositiveFromEnvironment(kPairsVariable, kDefaultPairs);
  // An integer count of milliseconds turned into seconds: 20 gives 0.02.
  const double block_s = PositiveFromEnvironment(kBlockVariable, kDefaultBlockMs) / 1000.0;
  int64_t ours_repetitions = plan.repetitions;
  int64_t baseline_repetitions = plan.repetitions;
  if (plan.repetitions > 0) {
    WallSeconds(ours, plan.repetitions);
    WallSeconds(baseline, plan.repetitions);
  } else {
    ours_repetitions = BlockRepetitions(ours, block_s);
    baseline_repetitions = BlockRepetitions(baseline, block_s);
  }

  std::vector<double> ours_times;
  std::vector<double> baseline_times;
  std::vector<double> ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    const double ours_time = ours(ours_repetitions) / double(ours_repetitions);
    const double baseline_time = baseline(baseline_repetitions) / double(baseline_repetitions);
    ours_times.push_back(ours_time);
    baseline_times.push_back(baseline_time);
    // A baseline block that took no time gives no ratio, so the reported pair count can fall below
    // the pairs run.
    if (baseline_time > 0) ratios.push_back(ours_time / baseline_time);
  }
  // Every baseline took no time: pairs stays 0, which MeasurePair reports as an error.
  if (ratios.empty()) return {};
  std::sort(ratios.begin(), ratios.end());
  // The two time medians are taken separately over their own blocks, so ratio need not equal ours
  // divided by baseline.
  return {Median(ours_times), Median(baseline_times), Quantile(ratios, 0.5), Quantile(ratios, 0.25),
          Quantile(ratios, 0.75), ratios.front(), ratios.back(), int(ratios.size())};
}

void MeasurePair(benchmark::State& state, const Side& ours, const Side& baseline, const PairPlan& plan) {
  PairFigures figures;
  // Paired sets one iteration, so the pairs run once.
  for (auto _ : state) figures = RunPairs(ours, baseline, plan);
  if (figures.pairs == 0) return state.SkipWithError("the baseline took no time");
  state.counters[kOurs] = figures.ours;
  state.counters[kBaseline] = figures.baseline;
  state.counters[kRatio] = figures.ratio;
  state.counters[kRatioQ1] = figures.ratio_q1;
  state.counters[kRatioQ3] = figures.ratio_q3;
  state.counters[kRatioMin] = figures.ratio_min;
  state.counters[kRatioMax] = figures.ratio_max;
  state.counters[kPairs] = figures.pairs;
}

std::optional<PairFigures> PairFiguresOf(const benchmark::UserCounters& counters) {
  // The ratio counter marks a paired benchmark; any other counter that is absent reads as 0.
  if (!counters.count(kRatio)) return std::nullopt;
  const auto value = [&](const char* name) { return counters.count(name) ? counters.at(name).value : 0.0; };
  return PairFigures{value(kOurs),     value(kBaseline), value(kRatio),          value(kRatioQ1),
                     value(kRatioQ3),  value(kRatioMin), value(kRatioMax), int(value(kPairs))};
}

void Paired(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace bench
