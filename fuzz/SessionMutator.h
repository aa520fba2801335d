#ifndef FUZZ_SESSION_MUTATOR_H_
#define FUZZ_SESSION_MUTATOR_H_

// Mutations of a page session as a session, not as bytes: a step put in,
// taken out, played twice or moved; two sessions spliced; a value replaced
// by one that tells (the local user's own id, -1, 0, 2^31, an empty or
// unknown mark, a camera that was unplugged, ...). A byte flip mostly moves
// a table index or cuts the session short; these keep what made a session
// interesting and change one thing a page could really do.

#include <cstdint>
#include <random>

#include "PageSession.h"

namespace fuzz {

class SessionMutator {
 public:
  // Nearby seeds (libFuzzer's) start unlike each other: the seed is mixed
  // before the first draw.
  explicit SessionMutator(uint32_t seed);

  // One change to the session; the steps stay at most kMaxSteps.
  void Mutate(Session& session);
  // The steps of `into` with a run of `from`'s put in at a random place,
  // or `into`'s head followed by `from`'s tail; then mutated once.
  Session CrossOver(const Session& into, const Session& from);

 private:
  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  bool OneIn(size_t n) { return Below(n) == 0; }

  void InsertTellingSteps(Session& session);
  void InsertTellingStep(Session& session);
  void CopyStep(Session& session);
  void DeleteSteps(Session& session);
  void RepeatSteps(Session& session);
  void SwapSteps(Session& session);
  void ReplaceValue(Session& session);
  void ChangeElement(Session& session);
  void ChangeEngineOrTeardown(Session& session);

  std::minstd_rand random_;
};

}  // namespace fuzz

#endif
