/*
 * Keeps named observers and delivers notifications to them. The plain center calls them at once on
 * the posting thread; the distributed center queues each delivery as a block on the main run loop.
 * ObserverList copies the matching entries under its lock and callers invoke them after releasing
 * it, so an observer may add or remove observers while it is being called. Each entry shares an
 * ObserverRegistration whose flag remove clears before erasing, and each delivery checks that flag
 * just before calling. The distributed center also hands each post to a tap, except posts made
 * through PostDistributedNotificationFromElsewhere.
 */
#include "Foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "Foundation/RunLoop.h"
#include "foundation_control.h"

namespace ns {

// Lives as long as the observer is registered; deliveries already queued
// check it, so none runs after removal.
struct ObserverRegistration {
  std::atomic<bool> active{true};
};

namespace {

std::mutex g_tap_mutex;
std::function<void(const Notification&)> g_distributed_tap;  // guarded by g_tap_mutex
// Set while this thread posts for another application: the tap sees only
// what leaves this process.
thread_local bool t_posting_from_elsewhere = false;

}  // namespace

namespace control {
void SetDistributedNotificationTap(std::function<void(const Notification&)> tap) {
  std::lock_guard<std::mutex> lock(g_tap_mutex);
  g_distributed_tap = std::move(tap);
}

void PostDistributedNotificationFromElsewhere(const std::string& name) {
  // The flag is thread_local, so only this thread's post skips the tap; posts from other threads
  // meanwhile still reach it.
  t_posting_from_elsewhere = true;
  DistributedNotificationCenter::defaultCenter().postNotificationName(name);
  t_posting_from_elsewhere = false;
}
}  // namespace control

ObserverToken ObserverList::add(const std::string& name, Observer observer) {
  auto token = std::make_shared<ObserverRegistration>();
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(Entry{token, name, std::move(observer)});
  return token;
}

void ObserverList::remove(const ObserverToken& token) {
  if (!token) return;
  token->active = false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Tokens compare by pointer, so only the entry this token came from is erased. A null token does
  // nothing.
  std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

std::vector<ObserverList::Entry> ObserverList::matching(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Entry> matching;
  for (const Entry& entry : entries_) {
    // An empty name observes every notification.
    if (entry.name.empty() || entry.name == name) matching.push_back(entry);
  }
  return matching;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  // Created once and never deleted, so it outlives static destruction.
  static NotificationCenter* center = new NotificationCenter();
  return *center;
}

void NotificationCenter::postNotification(const Notification& notification) {
  for (const ObserverList::Entry& entry : observers_.matching(notification.name)) {
    if (entry.token->active) entry.observer(notification);
  }
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  static DistributedNotificationCenter* center = new DistributedNotificationCenter();
  return *center;
}

void DistributedNotificationCenter::postNotificationName(const std::string& name, const std::string& object,
                                                         const std::optional<Value>& userInfo, bool) {
  Notification notification{name, object, userInfo};
  if (!t_posting_from_elsewhere) {
    std::lock_guard<std::mutex> lock(g_tap_mutex);
    // The tap runs under g_tap_mutex, so it must not post distributed notifications or replace the
    // tap.
    if (g_distributed_tap) g_distributed_tap(notification);
  }
  for (const ObserverList::Entry& entry : observers_.matching(name)) {
    // entry and notification are captured by value, so the queued delivery keeps the observer and
    // its data alive after this call returns. The unnamed bool parameter changes nothing.
    RunLoop::main().performBlock([entry, notification] {
      if (entry.token->active) entry.observer(notification);
    });
  }
}

}  // namespace ns
