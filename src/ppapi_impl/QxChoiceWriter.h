#ifndef QX_CHOICE_WRITER_H_
#define QX_CHOICE_WRITER_H_

#include <chrono>
#include <memory>

#include "QxThreadAnnotations.h"
#include "dispatch/dispatch.h"
#include "ppapi/utility/threading/lock.h"

namespace ns {
class UserDefaults;
}

// Writes the picks kept in the user defaults off the main thread, on a
// private serial queue, so that no page command waits for another process:
// a pick is written as soon as the folder's lock is free, and tried again on
// a timer while another process holds it (or the folder cannot be written),
// so no pick gives up while the process lives. At an orderly end what is
// still pending is written with a bounded wait, and what cannot be is
// logged by key.
class QxChoiceWriter {
 public:
  // How often a pick is tried again while it cannot be written.
  static constexpr std::chrono::milliseconds kRetryInterval{20};

  explicit QxChoiceWriter(ns::UserDefaults& defaults) : defaults_(defaults) {}
  QxChoiceWriter(const QxChoiceWriter&) = delete;
  QxChoiceWriter& operator=(const QxChoiceWriter&) = delete;

  // After a pick: writes it soon. Any thread.
  void Write() QX_EXCLUDES(mutex_);
  // The end: stops trying in the background, writes what is pending,
  // waiting for another holder of the lock at most longestWait, and logs
  // each key that is still unwritten. Not from the writer's queue.
  void Finish(std::chrono::milliseconds longestWait) QX_EXCLUDES(mutex_);

 private:
  void Attempt() QX_EXCLUDES(mutex_);  // on the queue

  ns::UserDefaults& defaults_;
  pp::Lock mutex_;
  // Made by the first write after an end; gone at the end.
  std::shared_ptr<dispatch::Queue> queue_ QX_GUARDED_BY(mutex_);
  // Set while a write could not be done.
  std::shared_ptr<dispatch::TimerSource> retry_ QX_GUARDED_BY(mutex_);
};

#endif
