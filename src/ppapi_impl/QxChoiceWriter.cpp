#include "QxChoiceWriter.h"

#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/UserDefaults.h"

namespace {
constexpr const char* kQueueLabel = "com.brindle.qxrtc.saved-choices";
}  // namespace

void QxChoiceWriter::Write() {
  pp::AutoLock lock(mutex_);
  if (!queue_) queue_ = dispatch::queue_create(kQueueLabel);
  queue_->async([this] { Attempt(); });
}

void QxChoiceWriter::Attempt() {
  const bool written = defaults_.synchronize(std::chrono::milliseconds::zero());
  pp::AutoLock lock(mutex_);
  if (written) {
    if (retry_) retry_->cancel();
    retry_.reset();
    return;
  }
  if (retry_ || !queue_) return;  // trying already, or ended
  retry_ = dispatch::TimerSource::create(queue_, false);
  retry_->setTimer(kRetryInterval, kRetryInterval, std::chrono::nanoseconds::zero());
  retry_->setEventHandler([this] { Attempt(); });
  retry_->resume();
}

void QxChoiceWriter::Finish(std::chrono::milliseconds longestWait) {
  std::shared_ptr<dispatch::Queue> queue;
  std::shared_ptr<dispatch::TimerSource> retry;
  {
    pp::AutoLock lock(mutex_);
    queue = std::move(queue_);
    retry = std::move(retry_);
  }
  if (retry) retry->cancel();
  retry.reset();
  queue.reset();  // runs what it holds, then goes: no attempt overlaps what follows
  if (defaults_.synchronize(longestWait)) return;
  for (const std::string& key : defaults_.unsynchronizedKeys()) {
    ns::Log("QxRTC: the pick of %s made here could not be saved before the end", key.c_str());
  }
}
