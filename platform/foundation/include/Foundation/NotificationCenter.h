#ifndef FOUNDATION_NOTIFICATION_CENTER_H_
#define FOUNDATION_NOTIFICATION_CENTER_H_

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Value.h"

namespace ns {

struct Notification {
  std::string name;
  std::any object;                    // the sender, kind by notification
  std::optional<Value> userInfo;
};

// Names one registration; removing it stops every later delivery.
using ObserverToken = std::shared_ptr<struct ObserverRegistration>;

// Observers by notification name. Thread-safe.
class ObserverList {
 public:
  using Observer = std::function<void(const Notification&)>;
  struct Entry {
    ObserverToken token;
    std::string name;  // empty: every notification
    Observer observer;
  };

  ObserverToken add(const std::string& name, Observer observer);
  // Later deliveries, queued ones included, find the registration gone.
  void remove(const ObserverToken& token);
  // The observers of name, in registration order.
  std::vector<Entry> matching(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;  // guarded by mutex_
};

// The process's notification centre: observers run synchronously on the
// posting thread.
class NotificationCenter {
 public:
  using Observer = ObserverList::Observer;

  static NotificationCenter& defaultCenter();

  // An empty name observes every notification.
  ObserverToken addObserver(const std::string& name, Observer observer) { return observers_.add(name, std::move(observer)); }
  void removeObserver(const ObserverToken& token) { observers_.remove(token); }
  void postNotification(const Notification& notification);

 private:
  ObserverList observers_;
};

// Notifications between applications. Observers hear them on the main
// thread's run loop, so they run only while that loop turns.
class DistributedNotificationCenter {
 public:
  using Observer = ObserverList::Observer;

  static DistributedNotificationCenter& defaultCenter();

  ObserverToken addObserver(const std::string& name, Observer observer) { return observers_.add(name, std::move(observer)); }
  void removeObserver(const ObserverToken& token) { observers_.remove(token); }
  // Callable from any thread.
  void postNotificationName(const std::string& name, const std::string& object = std::string(),
                            const std::optional<Value>& userInfo = std::nullopt, bool deliverImmediately = false);

 private:
  ObserverList observers_;
};

}  // namespace ns

#endif
