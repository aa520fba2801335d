#include "CallbackQueue.h"

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

namespace zelt {

CallbackQueue::CallbackQueue() {
  thread_ = std::thread([this] { Run(); });
  thread_id_ = thread_.get_id();
}

CallbackQueue::~CallbackQueue() { Stop(); }

void CallbackQueue::Post(std::chrono::milliseconds delay, Task task, bool periodic) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    tasks_.emplace(Key{ns::control::Now() + delay, next_sequence_++}, Entry{std::move(task), periodic});
  }
  wake_.notify_one();
}

void CallbackQueue::Flush() { WaitForBarrier(/*behind_every_task=*/true); }

void CallbackQueue::FlushDue() {
  // Twice: a task due now may post another for now.
  WaitForBarrier(/*behind_every_task=*/false);
  WaitForBarrier(/*behind_every_task=*/false);
}

void CallbackQueue::WaitForBarrier(bool behind_every_task) {
  std::future<void> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    Clock::time_point due = ns::control::Now();
    for (const auto& [key, entry] : tasks_) {
      if (behind_every_task && !entry.periodic) due = std::max(due, key.first);
    }
    // A stopped queue drops the barrier, which breaks the promise and ends
    // the wait as well.
    auto barrier = std::make_shared<std::promise<void>>();
    done = barrier->get_future();
    tasks_.emplace(Key{due, next_sequence_++}, Entry{[barrier] { barrier->set_value(); }, false});
  }
  wake_.notify_one();
  done.wait();
}

void CallbackQueue::Stop() {
  std::map<Key, Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_one();
  dropped.clear();
  if (!thread_.joinable()) return;
  // A queue stopped by one of its own tasks cannot wait for itself.
  if (IsCurrent()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void CallbackQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = tasks_.begin();
    // A copy: the entry may go while the lock is released.
    const Clock::time_point due = first->first.first;
    if (due > ns::control::Now()) {
      waiter_.WaitUntil(lock, due);
      continue;
    }
    Task task = std::move(first->second.task);
    tasks_.erase(first);
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
}

}  // namespace zelt
