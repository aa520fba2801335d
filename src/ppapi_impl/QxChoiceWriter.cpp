#include "QxChoiceWriter.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/UserDefaults.h"

namespace {
constexpr const char* kQueueLabel = "com.brindle.qxrtc.saved-choices";
}  // namespace

void QxChoiceWriter::Write() {
  pp::AutoLock lock(mutex_);
  if (!queue_) queue_ = dispatch::queue_create(kQueueLabel);
  retryAfter_ = kFirstRetry;
  queue_->async([this] { Attempt(); });
}

bool QxChoiceWriter::Attempt() {
  const bool written = defaults_.synchronize(std::chrono::milliseconds::zero());
  pp::AutoLock lock(mutex_);
  if (written) {
    if (retry_) retry_->cancel();
    retry_.reset();
    retryAfter_ = kFirstRetry;
    return true;
  }
  if (queue_) RetryLaterLocked();  // else stopped
  return false;
}

void QxChoiceWriter::RetryLaterLocked() {
  if (!retry_) {
    retry_ = dispatch::TimerSource::create(queue_, false);
    retry_->setEventHandler([this] { Attempt(); });
    retry_->resume();
  }
  // Counted from now: the firings of an earlier interval are dropped.
  retry_->setTimer(retryAfter_, retryAfter_, std::chrono::nanoseconds::zero());
  retryAfter_ = std::min(retryAfter_ * 2, kLongestRetry);
}

void QxChoiceWriter::Finish(std::chrono::milliseconds longestWait) {
  std::shared_ptr<dispatch::Queue> queue;
  {
    pp::AutoLock lock(mutex_);
    queue = queue_;
  }
  if (!queue) return;
  const auto deadline = std::chrono::steady_clock::now() + longestWait;
  for (;;) {
    // Queued behind an attempt under way, so what that one wrote is seen,
    // and only the queue ever takes the lock.
    bool written = false;
    dispatch::sync(queue, [this, &written] { written = Attempt(); });
    if (written || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kFirstRetry);
  }
  LogUnwritten(When::kEnd);
}

void QxChoiceWriter::Stop() {
  std::shared_ptr<dispatch::Queue> queue;
  std::shared_ptr<dispatch::TimerSource> retry;
  {
    pp::AutoLock lock(mutex_);
    queue = std::move(queue_);
    retry = std::move(retry_);
    retryAfter_ = kFirstRetry;
  }
  if (retry) retry->cancel();
  retry.reset();
  if (!queue) return;
  // The last attempt, behind one under way; with the queue gone it arms no
  // retry, so nothing of the writer runs after it.
  dispatch::sync(queue, [this] { Attempt(); });
  queue.reset();
  LogUnwritten(When::kUnload);
}

void QxChoiceWriter::LogUnwritten(When when) {
  const std::vector<std::string> pending = defaults_.unsynchronizedKeys();
  std::vector<std::string> fresh;
  {
    pp::AutoLock lock(mutex_);
    std::set<std::string>& logged = when == When::kEnd ? loggedAtEnd_ : loggedAtUnload_;
    // A pick written since is said again when a later one of its key is not.
    std::erase_if(logged, [&](const std::string& key) {
      return std::find(pending.begin(), pending.end(), key) == pending.end();
    });
    for (const std::string& key : pending) {
      if (logged.insert(key).second) fresh.push_back(key);
    }
  }
  for (const std::string& key : fresh) {
    if (when == When::kEnd) {
      ns::Log("QxRTC: the pick of %s made here could not be saved before the end; it is written once it can be",
              key.c_str());
    } else {
      ns::Log("QxRTC: the pick of %s made here is left unsaved: the module unloads", key.c_str());
    }
  }
}
