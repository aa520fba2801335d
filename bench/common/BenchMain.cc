// Runs every benchmark, then prints each hot path against its physical
// baseline: the median of the ratios of pairs timed alternately, and their
// spread. A benchmark that is not a pair reports its figures as counters,
// listed after the table.
//
// The plug-in writes lines of its own to standard output; they go to
// /dev/null, and the results to where standard output pointed.

#include <benchmark/benchmark.h>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "Pairing.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> others;
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      const std::optional<bench::PairFigures> pair =
          run.error_occurred ? std::nullopt : bench::PairFiguresOf(run.counters);
      if (pair) {
        pairs_[name] = *pair;
        // Progress, on the error stream: the table comes at the end.
        GetErrorStream() << Row(name, *pair) << std::flush;
        continue;
      }
      others.push_back(run);
      if (!run.error_occurred && !run.counters.empty()) figures_[name] = run.counters;
    }
    if (!others.empty()) ConsoleReporter::ReportRuns(others);
  }

  void PrintRatios() {
    std::ostream& out = GetOutputStream();
    out << Format("\n%-44s %10s %10s %6s %11s %11s %5s\n", "hot path", "ours", "baseline", "ratio", "middle half",
                  "all pairs", "pairs");
    for (const auto& [path, pair] : pairs_) out << Row(path, pair);
    for (const auto& [name, counters] : figures_) {
      out << "\n" << name << ":";
      for (const auto& [key, counter] : counters) out << Format("  %s %.2f", key.c_str(), counter.value);
      out << "\n";
    }
    out.flush();
  }

 private:
  template <typename... Args>
  static std::string Format(const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    return line;
  }

  static std::string Row(const std::string& path, const bench::PairFigures& pair) {
    return Format("%-44s %10s %10s %6.2f %5.2f-%-5.2f %5.2f-%-5.2f %5d\n", path.c_str(), Time(pair.ours).c_str(),
                  Time(pair.baseline).c_str(), pair.ratio, pair.ratio_q1, pair.ratio_q3, pair.ratio_min,
                  pair.ratio_max, pair.pairs);
  }

  // In the unit that leaves one to three digits before the point.
  static std::string Time(double seconds) {
    if (seconds < 1e-6) return Format("%.1f ns", seconds * 1e9);
    if (seconds < 1e-3) return Format("%.1f us", seconds * 1e6);
    return Format("%.1f ms", seconds * 1e3);
  }

  std::map<std::string, bench::PairFigures> pairs_;
  std::map<std::string, benchmark::UserCounters> figures_;
};

// Points standard output at /dev/null and answers a descriptor for where
// it pointed before.
int SetStandardOutputAside() {
  std::fflush(stdout);
  const int results = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int results_fd = SetStandardOutputAside();
  __gnu_cxx::stdio_filebuf<char> results(results_fd, std::ios::out);
  std::ostream out(&results);
  // Colours only for a terminal, where standard output pointed.
  RatioReporter reporter(isatty(results_fd) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
  reporter.SetOutputStream(&out);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
