#ifndef GRAPHICS_REF_COUNT_H_
#define GRAPHICS_REF_COUNT_H_

#include <atomic>
#include <cstdint>

namespace graphics {

// The reference count of a platform object; starts with the creator's
// reference. Any thread.
class RefCount {
 public:
  void Retain() { count_.fetch_add(1, std::memory_order_relaxed); }
  // True when the last reference went: the caller then destroys the object.
  bool Release() { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

 private:
  std::atomic<int32_t> count_{1};
};

}  // namespace graphics

#endif
