// Runs every benchmark, then prints each hot path's time against its
// physical baseline measured in the same run. Benchmarks come in pairs
// named "<path>/ours" and "<path>/baseline"; a benchmark outside a pair
// reports its figures as counters, listed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the median, reported after the runs, is the figure.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
      const std::string& name = run.run_name.function_name;
      const size_t slash = name.rfind('/');
      const std::string side = slash == std::string::npos ? "" : name.substr(slash + 1);
      if (side != "ours" && side != "baseline") {
        if (!run.counters.empty()) figures_[name] = run.counters;
        continue;
      }
      times_[name.substr(0, slash)][side] = run.GetAdjustedRealTime();
      units_[name.substr(0, slash)] = benchmark::GetTimeUnitString(run.time_unit);
    }
  }

  void PrintRatios() const {
    std::printf("\n%-44s %14s %14s %8s\n", "hot path", "ours", "baseline", "ratio");
    for (const auto& [path, sides] : times_) {
      auto ours = sides.find("ours");
      auto baseline = sides.find("baseline");
      if (ours == sides.end() || baseline == sides.end() || baseline->second <= 0) continue;
      const std::string& unit = units_.at(path);
      std::printf("%-44s %11.1f %-2s %11.1f %-2s %8.2f\n", path.c_str(), ours->second, unit.c_str(),
                  baseline->second, unit.c_str(), ours->second / baseline->second);
    }
    for (const auto& [name, counters] : figures_) {
      std::printf("\n%s:", name.c_str());
      for (const auto& [key, counter] : counters) std::printf("  %s %.2f", key.c_str(), counter.value);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
  std::map<std::string, std::string> units_;
  std::map<std::string, benchmark::UserCounters> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
