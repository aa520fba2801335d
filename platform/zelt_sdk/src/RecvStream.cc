/*
 * Implements the receive-side stream calls. Each call takes the engine-wide lock before it touches
 * the public fields that the engine reads. Subscribing hands the stream itself to a live engine,
 * and unsubscribing only clears the flag.
 */
#include "RecvStream.h"

#include <mutex>
#include <utility>

#include "Engine.h"

namespace zelt {

RecvStream::RecvStream(std::weak_ptr<Engine> engine, uint64_t uid, std::string streamName, std::string userData)
    : engine_(std::move(engine)), uid_(uid), stream_name_(std::move(streamName)), user_data_(std::move(userData)) {}

void RecvStream::subscribeStream() {
  // Taken before the lock: the engine's last reference goes after it.
  std::shared_ptr<Engine> engine = engine_.lock();
  std::lock_guard<std::mutex> lock(Engine::Mutex());
  if (!engine || engine->EndedLocked()) return;
  engine->SubscribeLocked(shared_from_this());
}

void RecvStream::unsubscribeStream() {
  std::lock_guard<std::mutex> lock(Engine::Mutex());
  subscribed = false;
}

void RecvStream::setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol> next) {
  std::shared_ptr<ZeltVideoSinkProtocol> previous;
  {
    std::lock_guard<std::mutex> lock(Engine::Mutex());
    // The old renderer is moved into a local that outlives the lock guard's block, so a last
    // reference to it is dropped only after the lock is released.
    previous = std::move(renderer);
    renderer = std::move(next);
  }
}

}  // namespace zelt
