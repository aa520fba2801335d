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
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string name = run.benchmark_name();
      // Google Benchmark appends the timing mode ("/real_time").
      for (const std::string suffix : {"/real_time", "/process_time"}) {
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
          name.resize(name.size() - suffix.size());
        }
      }
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) {
        if (!run.counters.empty()) figures_[name] = run.counters;
        continue;
      }
      times_[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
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
