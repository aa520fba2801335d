/*
 * Keeps a queue of tasks ordered by due time and then by posting order, filled from any thread
 * under mutex_ and drained by RunUntilTime on the thread that runs the loop. Post stamps each task
 * with a due time read from ns::control::Now and wakes any waiter. TakeDue pops the earliest task
 * once it is due, or sleeps until it could be. RunUntil wraps short RunUntilTime slices in a
 * predicate check. AbortPending empties the queue at teardown and runs only the plug-in completion
 * callbacks, each with PP_ERROR_ABORTED.
 */
#include "MainLoop.h"

#include <algorithm>

#include "ppapi/c/pp_errors.h"

namespace host {

namespace {
// RunUntil asks its predicate between slices of at most this length.
constexpr auto kPredicatePoll = std::chrono::milliseconds(5);
}  // namespace

MainLoop::MainLoop() : main_thread_(std::this_thread::get_id()) {}

void MainLoop::Post(int32_t delay_ms, Task task) {
  // A negative delay is clamped to zero, so that task is due at once.
  const auto due = ns::control::Now() + std::chrono::milliseconds(std::max(delay_ms, 0));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The map orders by (due, sequence), so two tasks due at the same moment run in the order they
    // were posted.
    tasks_.emplace(Key{due, sequence_++}, std::move(task));
  }
  // Wakes a TakeDue that is sleeping toward a later deadline, so it checks the new front task.
  wake_.notify_one();
}

void MainLoop::PostCallback(int32_t delay_ms, PP_CompletionCallback callback, int32_t result) {
  Post(delay_ms, Task{callback, result, nullptr});
}

void MainLoop::PostTask(int32_t delay_ms, std::function<void()> task) {
  Post(delay_ms, Task{PP_CompletionCallback{nullptr, nullptr, 0}, 0, std::move(task)});
}

// When nothing is due, waits until the earlier of the front task's due time and limit, then checks
// once more. A false answer only means the caller must loop and try again.
bool MainLoop::TakeDue(Clock::time_point limit, Task* task, Clock::time_point* next_due) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto now = ns::control::Now();
  if (tasks_.empty() || std::get<0>(tasks_.begin()->first) > now) {
    *next_due = tasks_.empty() ? limit : std::min(limit, std::get<0>(tasks_.begin()->first));
    waiter_.WaitUntil(lock, std::min(*next_due, limit));
    if (tasks_.empty() || std::get<0>(tasks_.begin()->first) > ns::control::Now()) return false;
  }
  auto first = tasks_.begin();
  *task = std::move(first->second);
  tasks_.erase(first);
  return true;
}

void MainLoop::RunUntilTime(Clock::time_point limit) {
  while (ns::control::Now() < limit) {
    Task task;
    Clock::time_point next_due;
    // Nothing was due yet; the while condition checks the clock against limit again.
    if (!TakeDue(limit, &task, &next_due)) continue;
    if (task.task) {
      task.task();
    } else {
      // A callback task has no std::function, so it runs through PP_RunCompletionCallback with the
      // result it was posted with.
      PP_RunCompletionCallback(&task.callback, task.result);
    }
  }
}

bool MainLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = ns::control::Now() + timeout;
  while (!done()) {
    // At the deadline the predicate is asked one last time, so a condition met during the final
    // slice still counts as success.
    if (ns::control::Now() >= deadline) return done();
    RunUntilTime(std::min(deadline, ns::control::Now() + kPredicatePoll));
  }
  return true;
}

// Swaps the queue out under the lock and runs the callbacks without holding it, so a callback that
// posts again can take mutex_. Whatever it posts stays in tasks_.
void MainLoop::AbortPending() {
  std::map<Key, Task> tasks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& [key, task] : tasks) {
    // Browser tasks, the ones that carry a std::function, are dropped without running.
    if (!task.task) PP_RunCompletionCallback(&task.callback, PP_ERROR_ABORTED);
  }
}

size_t MainLoop::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

}  // namespace host
