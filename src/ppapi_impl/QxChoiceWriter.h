#ifndef QX_CHOICE_WRITER_H_
#define QX_CHOICE_WRITER_H_

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "QxThreadAnnotations.h"
#include "dispatch/dispatch.h"
#include "ppapi/utility/threading/lock.h"

namespace ns {
class UserDefaults;
}

// Writes the picks kept in the user defaults off the main thread, on a
// private serial queue, so that no page command waits for another process:
// a pick is written as soon as the folder's lock is free, and tried again on
// a timer while it cannot be (another process holds the lock, the folder
// cannot be written), so no pick gives up while the process lives. While a
// save keeps failing the retries come less and less often, up to one a
// second; a new pick or a success starts them afresh.
//
// The end of an engine element waits a bounded time for what is pending,
// and says which picks are not written yet; the writer goes on in the
// background until they are, or until the module unloads, which says which
// picks it leaves unwritten. Only the writer's queue saves, so neither end
// ever waits for a lock this process holds itself.
class QxChoiceWriter {
 public:
  // The first retry after a failed save, doubled at each failure up to the
  // longest.
  static constexpr std::chrono::milliseconds kFirstRetry{20};
  static constexpr std::chrono::milliseconds kLongestRetry{1000};

  explicit QxChoiceWriter(ns::UserDefaults& defaults) : defaults_(defaults) {}
  ~QxChoiceWriter() { Stop(); }
  QxChoiceWriter(const QxChoiceWriter&) = delete;
  QxChoiceWriter& operator=(const QxChoiceWriter&) = delete;

  // After a pick: writes it soon. Any thread.
  void Write() QX_EXCLUDES(mutex_);
  // An engine element's end: waits at most longestWait for the pending
  // picks to be written, and for an attempt under way to finish, then logs
  // each pick still unwritten, once. Not from the writer's queue.
  void Finish(std::chrono::milliseconds longestWait) QX_EXCLUDES(mutex_);
  // The module unloads: after an attempt under way and a last one, nothing
  // of the writer runs any more; logs each pick left unwritten, once. A
  // later Write starts afresh. Not from the writer's queue.
  void Stop() QX_EXCLUDES(mutex_);

 private:
  // On the queue: one save; true when nothing is left to write.
  bool Attempt() QX_EXCLUDES(mutex_);
  void RetryLaterLocked() QX_REQUIRES(mutex_);
  // Logs each pick still unwritten that was not logged so before.
  enum class When { kEnd, kUnload };
  void LogUnwritten(When when) QX_EXCLUDES(mutex_);

  ns::UserDefaults& defaults_;
  pp::Lock mutex_;
  // Made by the first write after an unload.
  std::shared_ptr<dispatch::Queue> queue_ QX_GUARDED_BY(mutex_);
  // Set while a save could not be done.
  std::shared_ptr<dispatch::TimerSource> retry_ QX_GUARDED_BY(mutex_);
  std::chrono::milliseconds retryAfter_ QX_GUARDED_BY(mutex_) = kFirstRetry;
  // The picks logged as unwritten at an end, and at an unload.
  std::set<std::string> loggedAtEnd_ QX_GUARDED_BY(mutex_);
  std::set<std::string> loggedAtUnload_ QX_GUARDED_BY(mutex_);
};

#endif
