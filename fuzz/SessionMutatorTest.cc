// The session-level mutations stay within the bytes-to-session mapping: a
// mutated or spliced seed is written as bytes that read back as that very
// session, so libFuzzer plays what the mutator made.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "PageSession.h"
#include "SessionMutator.h"

namespace {

std::vector<fuzz::Session> Seeds() {
  std::vector<fuzz::Session> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(SEED_SESSIONS_DIR)) {
    std::ifstream in(entry.path());
    seeds.push_back(fuzz::SessionFromJson(nlohmann::ordered_json::parse(in)));
  }
  return seeds;
}

void ExpectReadsBack(const fuzz::Session& session) {
  const std::vector<uint8_t> bytes = fuzz::WriteSession(session);
  EXPECT_TRUE(fuzz::ReadSession(bytes.data(), bytes.size()) == session);
  EXPECT_LE(session.steps.size(), fuzz::kMaxSteps);
}

TEST(SessionMutatorTest, MutatedAndSplicedSessionsReadBackFromTheirBytes) {
  const std::vector<fuzz::Session> seeds = Seeds();
  ASSERT_GT(seeds.size(), 1u);
  size_t changed = 0;
  size_t made = 0;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    fuzz::SessionMutator mutator(seed);
    // As libFuzzer does: mutations one after another on what came before.
    fuzz::Session session = seeds[seed % seeds.size()];
    for (int depth = 0; depth < 5; ++depth) {
      const fuzz::Session before = session;
      mutator.Mutate(session);
      ASSERT_NO_THROW(ExpectReadsBack(session));
      changed += !(session == before);
      ++made;
    }
    const fuzz::Session spliced = mutator.CrossOver(session, seeds[(seed + 1) % seeds.size()]);
    ASSERT_NO_THROW(ExpectReadsBack(spliced));
  }
  // A mutation that finds nothing to change (a swap of equal steps) is rare.
  EXPECT_GT(changed, made * 9 / 10);
}

// libFuzzer hands the mutator seeds that follow one another; each must be
// as likely as any other to begin with any mutation. Of 400 seeds' first
// mutations of one session, some lengthen it, some shorten it and some
// change it in place, none of them in nearly every seed.
TEST(SessionMutatorTest, TheFirstMutationDependsOnTheSeed) {
  std::ifstream in(std::filesystem::path(SEED_SESSIONS_DIR) / "zelt_lesson.json");
  const fuzz::Session lesson = fuzz::SessionFromJson(nlohmann::ordered_json::parse(in));
  constexpr uint32_t kSeeds = 400;
  size_t longer = 0;
  size_t shorter = 0;
  size_t in_place = 0;
  for (uint32_t seed = 0; seed < kSeeds; ++seed) {
    fuzz::Session session = lesson;
    fuzz::SessionMutator(seed).Mutate(session);
    if (session.steps.size() > lesson.steps.size()) {
      ++longer;
    } else if (session.steps.size() < lesson.steps.size()) {
      ++shorter;
    } else {
      ++in_place;
    }
  }
  for (const size_t kind : {longer, shorter, in_place}) {
    EXPECT_GT(kind, 0u);
    EXPECT_LT(kind, kSeeds * 3 / 4);
  }
}

}  // namespace
