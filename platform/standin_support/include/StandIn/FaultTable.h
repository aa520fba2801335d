#ifndef STAND_IN_FAULT_TABLE_H_
#define STAND_IN_FAULT_TABLE_H_

#include <map>
#include <mutex>
#include <optional>

namespace standin {

// The SDK calls a test or a page scenario has made fail, and what each
// answers meanwhile. Process-wide in each stand-in, so a call can be made
// to fail before any engine exists. Any thread; its lock is taken last.
template <typename Call>
class FaultTable {
 public:
  // From now on the call answers `result`; 0 lets it succeed again.
  void Set(Call call, int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (result == 0) {
      results_.erase(call);
    } else {
      results_[call] = result;
    }
  }
  // What the failing call answers; nullopt while it succeeds.
  std::optional<int> Result(Call call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = results_.find(call);
    if (found == results_.end()) return std::nullopt;
    return found->second;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<Call, int> results_;  // guarded by mutex_
};

}  // namespace standin

#endif
