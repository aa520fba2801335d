#ifndef LIVE_OBJECTS_H_
#define LIVE_OBJECTS_H_

// The objects of a kind that a stand-in made and that still live, without
// keeping them alive, for steering surfaces that count them. Any thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace standin {

template <typename T>
class LiveObjects {
 public:
  void Add(const std::shared_ptr<T>& object) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(objects_, [](const std::weak_ptr<T>& o) { return o.expired(); });
    objects_.push_back(object);
  }

  // Those alive for which the test holds; it runs outside the lock.
  template <typename Test>
  size_t Count(Test test) const {
    std::vector<std::weak_ptr<T>> objects;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      objects = objects_;
    }
    size_t count = 0;
    for (const std::weak_ptr<T>& weak : objects) {
      if (std::shared_ptr<T> object = weak.lock(); object && test(*object)) ++count;
    }
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<T>> objects_;  // guarded by mutex_
};

}  // namespace standin

#endif  // LIVE_OBJECTS_H_
