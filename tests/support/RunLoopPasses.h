#ifndef TESTS_SUPPORT_RUN_LOOP_PASSES_H_
#define TESTS_SUPPORT_RUN_LOOP_PASSES_H_

#include <functional>
#include <memory>

#include "Foundation/RunLoop.h"

// Counts the passes of the main run loop: a block that queues itself again
// runs once per pass. Main thread only.
class RunLoopPasses {
 public:
  RunLoopPasses() : alive_(std::make_shared<bool>(true)) {
    count_ = [this, weak = std::weak_ptr<bool>(alive_)] {
      if (weak.expired()) return;
      ++passes_;
      ns::RunLoop::main().performBlock(count_);
    };
    ns::RunLoop::main().performBlock(count_);
  }
  ~RunLoopPasses() {
    alive_.reset();
    ns::RunLoop::main().runOnce();  // lets the queued block find itself stopped
  }

  int count() const { return passes_; }

 private:
  int passes_ = 0;
  std::shared_ptr<bool> alive_;
  std::function<void()> count_;
};

#endif
