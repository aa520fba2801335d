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

// The process's notification centre: observers run synchronously on the
// posting thread.
class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // An empty name observes every notification.
  ObserverToken addObserver(const std::string& name, Observer observer);
  void removeObserver(const ObserverToken& token);
  void postNotification(const Notification& notification);

 private:
  struct Entry {
    ObserverToken token;
    std::string name;
    Observer observer;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;  // guarded by mutex_
};

// Notifications between applications. Observers hear them on the main
// thread's run loop, so they run only while that loop turns.
class DistributedNotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  static DistributedNotificationCenter& defaultCenter();

  ObserverToken addObserver(const std::string& name, Observer observer);
  void removeObserver(const ObserverToken& token);
  // Callable from any thread.
  void postNotificationName(const std::string& name, const std::string& object = std::string(),
                            const std::optional<Value>& userInfo = std::nullopt, bool deliverImmediately = false);

 private:
  struct Entry {
    ObserverToken token;
    std::string name;
    Observer observer;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;  // guarded by mutex_
};

}  // namespace ns

#endif
