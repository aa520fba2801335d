// The gate between a sinker's engine threads and the main thread's
// rebinding: no use of the old element after the rebinding returns, and
// rebinding is never held off by a busy stream.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "QxBindingGate.h"

namespace {

struct Target {
  std::atomic<bool> alive{true};
};

TEST(BindingGateTest, NoUseOfTheOldPointerAfterSetReturnsUnderContinuousUse) {
  QxBindingGate<Target> gate;
  std::vector<Target> targets(500);
  gate.Set(&targets[0]);
  std::atomic<bool> stop{false};
  std::atomic<int> dead_uses{0};
  std::atomic<uint64_t> uses{0};
  std::atomic<uint64_t> rounds{0};
  std::vector<std::thread> users;
  for (int t = 0; t < 4; ++t) {
    users.emplace_back([&] {
      while (!stop.load()) {
        gate.Use([&](Target* target) {
          // A use spans some work, as a frame copy does.
          for (int i = 0; i < 2000; ++i) {
            if (!target->alive.load()) ++dead_uses;
          }
          ++uses;
        });
        ++rounds;
      }
    });
  }
  for (size_t i = 1; i < targets.size(); ++i) {
    // Rebind only while users are at work.
    for (const uint64_t seen = rounds.load(); rounds.load() < seen + 4;) std::this_thread::yield();
    gate.Set(i % 3 == 0 ? nullptr : &targets[i]);
    // The old target may go now.
    targets[i - 1].alive = false;
  }
  stop = true;
  for (auto& user : users) user.join();
  EXPECT_EQ(dead_uses.load(), 0);
  EXPECT_GT(uses.load(), 0u);
}

// Holds the first use of a test between reading the epoch and counting
// itself, until the test lets it go.
struct HeldUse {
  static inline std::atomic<bool> hold{false};
  static inline std::atomic<bool> held{false};
  static void AfterEpochRead() {
    if (!hold.exchange(false)) return;
    held = true;
    held.notify_all();
    while (held.load()) std::this_thread::yield();
  }
};

// A use that read the epoch before two rebindings and counted itself after
// the first: the second rebinding must still wait for it.
TEST(BindingGateTest, AUseDelayedAcrossRebindingsIsStillWaitedFor) {
  QxBindingGate<Target, HeldUse> gate;
  Target a, b, c;
  gate.Set(&a);
  std::atomic<Target*> used{nullptr};
  std::atomic<bool> finish{false};
  HeldUse::hold = true;
  std::thread user([&] {
    gate.Use([&](Target* target) {
      used = target;
      while (!finish.load()) std::this_thread::yield();
    });
  });
  HeldUse::held.wait(false);
  gate.Set(&b);  // the held use has not counted itself: nothing to wait for
  HeldUse::held = false;
  while (!used.load()) std::this_thread::yield();
  EXPECT_EQ(used.load(), &b);

  std::atomic<bool> rebound{false};
  std::thread setter([&] {
    gate.Set(&c);
    rebound = true;
  });
  // The use of b is running: the rebinding may not have returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(rebound.load()) << "rebinding returned while the old element was in use";
  finish = true;
  setter.join();
  user.join();
  EXPECT_TRUE(rebound.load());
}

TEST(BindingGateTest, UsesWhileUnboundDoNothing) {
  QxBindingGate<Target> gate;
  int calls = 0;
  gate.Use([&](Target*) { ++calls; });
  Target target;
  gate.Set(&target);
  gate.Use([&](Target* t) { calls += t == &target ? 1 : 100; });
  gate.Set(nullptr);
  gate.Use([&](Target*) { ++calls; });
  EXPECT_EQ(calls, 1);
}

}  // namespace
