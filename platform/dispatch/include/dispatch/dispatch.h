#ifndef DISPATCH_DISPATCH_H_
#define DISPATCH_DISPATCH_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Queues of work, as the platform's dispatch library offers them: the main
// queue (run by the main thread's run loop), a concurrent global queue,
// private serial queues, one-time initialisation and timer sources.
namespace dispatch {

using Block = std::function<void()>;

class Queue {
 public:
  virtual ~Queue() = default;
  // Runs the block later, never inside this call. Callable from any thread.
  virtual void async(Block block) = 0;
  virtual const std::string& label() const = 0;
};

// Blocks run on the main thread, in order, when its run loop turns.
std::shared_ptr<Queue> get_main_queue();
// Blocks run on a pool of threads, concurrently.
std::shared_ptr<Queue> get_global_queue();
// Blocks run one at a time, in order, on a thread of the queue's own. The
// queue finishes what it holds before it goes.
std::shared_ptr<Queue> queue_create(const std::string& label);

inline void async(const std::shared_ptr<Queue>& queue, Block block) { queue->async(std::move(block)); }
// Runs the block on the queue, after what it holds, and returns once the
// block has run. Never from a block on that queue, nor for the main queue
// on the main thread: it would wait for itself.
void sync(const std::shared_ptr<Queue>& queue, Block block);

using once_t = std::once_flag;
inline void once(once_t& flag, const Block& block) { std::call_once(flag, block); }

// A repeating timer whose handler runs on a queue. A firing that comes
// while the previous one is still waiting to run merges with it. Strict
// timers keep their schedule exactly (no coalescing with other timers).
class TimerSource {
 public:
  static std::shared_ptr<TimerSource> create(std::shared_ptr<Queue> queue, bool strict);
  virtual ~TimerSource() = default;

  // First firing start_delay from now, then every interval.
  virtual void setTimer(std::chrono::nanoseconds start_delay, std::chrono::nanoseconds interval,
                        std::chrono::nanoseconds leeway) = 0;
  virtual void setEventHandler(Block handler) = 0;
  // Starts firing; a timer is created suspended.
  virtual void resume() = 0;
  // No firing starts after cancel returns; a handler already running goes
  // on to its end. Callable from any thread, the handler's own included.
  virtual void cancel() = 0;
  virtual bool isCancelled() const = 0;
};

}  // namespace dispatch

#endif
