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

template <typename Entries>
std::vector<typename Entries::value_type> Matching(std::mutex& mutex, const Entries& entries, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<typename Entries::value_type> matching;
  for (const auto& entry : entries) {
    if (entry.name.empty() || entry.name == name) matching.push_back(entry);
  }
  return matching;
}

}  // namespace

namespace control {
void SetDistributedNotificationTap(std::function<void(const Notification&)> tap) {
  std::lock_guard<std::mutex> lock(g_tap_mutex);
  g_distributed_tap = std::move(tap);
}
}  // namespace control

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter();
  return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, Observer observer) {
  auto token = std::make_shared<ObserverRegistration>();
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(Entry{token, name, std::move(observer)});
  return token;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
  if (!token) return;
  token->active = false;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::postNotification(const Notification& notification) {
  for (const Entry& entry : Matching(mutex_, entries_, notification.name)) {
    if (entry.token->active) entry.observer(notification);
  }
}

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  static DistributedNotificationCenter* center = new DistributedNotificationCenter();
  return *center;
}

ObserverToken DistributedNotificationCenter::addObserver(const std::string& name, Observer observer) {
  auto token = std::make_shared<ObserverRegistration>();
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(Entry{token, name, std::move(observer)});
  return token;
}

void DistributedNotificationCenter::removeObserver(const ObserverToken& token) {
  if (!token) return;
  token->active = false;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void DistributedNotificationCenter::postNotificationName(const std::string& name, const std::string& object,
                                                         const std::optional<Value>& userInfo, bool) {
  Notification notification{name, object, userInfo};
  {
    std::lock_guard<std::mutex> lock(g_tap_mutex);
    if (g_distributed_tap) g_distributed_tap(notification);
  }
  for (const Entry& entry : Matching(mutex_, entries_, name)) {
    RunLoop::main().performBlock([entry, notification] {
      if (entry.token->active) entry.observer(notification);
    });
  }
}

}  // namespace ns
