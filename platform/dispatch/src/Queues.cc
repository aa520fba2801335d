#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "Foundation/RunLoop.h"
#include "dispatch/dispatch.h"

namespace dispatch {

namespace {

class MainQueue : public Queue {
 public:
  void async(Block block) override { ns::RunLoop::main().performBlock(std::move(block)); }
  const std::string& label() const override { return label_; }

 private:
  const std::string label_ = "main";
};

// Worker threads taking blocks from one list.
class WorkerPool {
 public:
  explicit WorkerPool(size_t threads) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
      // A pool dropped by one of its own blocks cannot wait for itself.
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }

  void Add(Block block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
  }

 private:
  void Work() {
    for (;;) {
      Block block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
        if (blocks_.empty()) return;  // stopping, and everything ran
        block = std::move(blocks_.front());
        blocks_.pop_front();
      }
      block();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Block> blocks_;  // guarded by mutex_
  bool stopping_ = false;     // guarded by mutex_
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

}  // namespace dispatch
