#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "Foundation/RunLoop.h"
#include "dispatch/dispatch.h"
#include "dispatch_control.h"

namespace dispatch {

namespace {

class MainQueue : public Queue {
 public:
  void async(Block block) override { ns::RunLoop::main().performBlock(std::move(block)); }
  const std::string& label() const override { return label_; }

 private:
  const std::string label_ = "main";
};

// Worker threads taking blocks from one list. The threads share the list
// with the pool, so a pool dropped by one of its own blocks (the last
// reference to a queue going inside a block on that queue) leaves that
// thread working on state that is still alive; it finishes what is queued
// and ends.
class WorkerPool {
 public:
  explicit WorkerPool(size_t threads) : state_(std::make_shared<State>()) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([state = state_] { Work(*state); });
  }

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->stopping = true;
    }
    state_->wake.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }

  void Add(Block block) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->blocks.push_back(std::move(block));
    }
    state_->wake.notify_one();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Block> blocks;  // guarded by mutex
    bool stopping = false;     // guarded by mutex
  };

  static void Work(State& state) {
    for (;;) {
      Block block;
      {
        std::unique_lock<std::mutex> lock(state.mutex);
        state.wake.wait(lock, [&] { return state.stopping || !state.blocks.empty(); });
        if (state.blocks.empty()) return;  // stopping, and everything ran
        block = std::move(state.blocks.front());
        state.blocks.pop_front();
      }
      block();
    }
  }

  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

class GlobalQueue : public Queue {
 public:
  GlobalQueue() : pool_(4) {}
  void async(Block block) override { pool_.Add(std::move(block)); }
  const std::string& label() const override { return label_; }

 private:
  const std::string label_ = "global";
  WorkerPool pool_;
};

class SerialQueue : public Queue {
 public:
  explicit SerialQueue(std::string label) : label_(std::move(label)), pool_(1) {}
  void async(Block block) override { pool_.Add(std::move(block)); }
  const std::string& label() const override { return label_; }

 private:
  const std::string label_;
  WorkerPool pool_;
};

std::atomic<size_t> g_sync_waiters{0};

}  // namespace

std::shared_ptr<Queue> get_main_queue() {
  static std::shared_ptr<Queue>* queue = new std::shared_ptr<Queue>(std::make_shared<MainQueue>());
  return *queue;
}

std::shared_ptr<Queue> get_global_queue() {
  // Lives as long as the process: blocks may still be queued at exit.
  static std::shared_ptr<Queue>* queue = new std::shared_ptr<Queue>(std::make_shared<GlobalQueue>());
  return *queue;
}

std::shared_ptr<Queue> queue_create(const std::string& label) { return std::make_shared<SerialQueue>(label); }

void sync(const std::shared_ptr<Queue>& queue, Block block) {
  struct Done {
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;  // guarded by mutex
  };
  // Shared with the block, which may still be signalling when the wait ends.
  auto done = std::make_shared<Done>();
  ++g_sync_waiters;
  queue->async([done, block = std::move(block)] {
    block();
    std::lock_guard<std::mutex> lock(done->mutex);
    done->done = true;
    done->ran.notify_one();
  });
  std::unique_lock<std::mutex> lock(done->mutex);
  done->ran.wait(lock, [&] { return done->done; });
  --g_sync_waiters;
}

namespace control {
size_t SyncWaiters() { return g_sync_waiters.load(); }
}  // namespace control

}  // namespace dispatch
