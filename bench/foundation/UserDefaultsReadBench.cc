// A page command's read of the saved choices: objectForKey on a defaults
// object that exists already reads the file again, whole, and answers the
// key from it. The file holds 80,000 small keys in just under the largest
// settings file; the baseline parses the same bytes with the JSON library's
// plain (std::map) dictionary and finds the same key.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/RegularFile.h"
#include "Foundation/UserDefaults.h"
#include "Pairing.h"

namespace {

constexpr int kKeys = 80000;
constexpr const char* kAskedKey = "k40000";

// One key a line, as compact as another program may write it.
std::string SavedChoices() {
  std::string text = "{\n";
  for (int i = 0; i < kKeys; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "\"k%05d\":%d%s\n", i, i % 10, i + 1 < kKeys ? "," : "");
    text += line;
  }
  return text + "}\n";
}

class SavedChoicesFile {
 public:
  SavedChoicesFile() {
    char folder[] = "/tmp/brindle-read-bench-XXXXXX";
    folder_ = ::mkdtemp(folder) ? folder : std::string();
    path_ = folder_ + "/UserDefaults.json";
    std::ofstream(path_, std::ios::binary) << text_;
  }
  ~SavedChoicesFile() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  SavedChoicesFile(const SavedChoicesFile&) = delete;
  SavedChoicesFile& operator=(const SavedChoicesFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }

 private:
  std::string folder_;
  std::string path_;
  const std::string text_ = SavedChoices();
};

void SavedChoicesRead(benchmark::State& state) {
  const SavedChoicesFile file;
  if (file.text().size() > ns::kLargestSettingsFile) return state.SkipWithError("the file is too large to read");
  const ns::UserDefaults defaults(file.path());
  if (!defaults.objectForKey(kAskedKey)) return state.SkipWithError("the key is not read");
  bench::MeasurePair(
      state,
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          std::optional<ns::Value> value = defaults.objectForKey(kAskedKey);
          benchmark::DoNotOptimize(value);
        });
      },
      [&](int64_t repetitions) {
        return bench::TimeLoop(repetitions, [&] {
          const nlohmann::json parsed = nlohmann::json::parse(file.text());
          auto found = parsed.find(kAskedKey);
          benchmark::DoNotOptimize(found);
        });
      });
}
BENCHMARK(SavedChoicesRead)->Name("saved choices read, 80,000 keys")->Apply(bench::Paired);

}  // namespace
