/*
 * Wraps std::mutex in a Lock with explicit Acquire and Release, and AutoLock holds a Lock for the
 * length of a scope. Under clang both carry thread-safety annotations, so the analysis can check
 * how locks are used; with other compilers PP_LOCK_ATTRIBUTE expands to nothing.
 */
#ifndef PPAPI_UTILITY_THREADING_LOCK_H_
#define PPAPI_UTILITY_THREADING_LOCK_H_

#include <mutex>

#if defined(__clang__)
#define PP_LOCK_ATTRIBUTE(x) __attribute__((x))
#else
#define PP_LOCK_ATTRIBUTE(x)
#endif

namespace pp {

// A plain, non-recursive mutex.
class PP_LOCK_ATTRIBUTE(capability("mutex")) Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // The mutex is not recursive, so the thread that holds it must not call Acquire again before
  // Release.
  void Acquire() PP_LOCK_ATTRIBUTE(acquire_capability()) { mutex_.lock(); }
  void Release() PP_LOCK_ATTRIBUTE(release_capability()) { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class PP_LOCK_ATTRIBUTE(scoped_lockable) AutoLock {
 public:
  explicit AutoLock(Lock& lock) PP_LOCK_ATTRIBUTE(acquire_capability(lock)) : lock_(lock) { lock_.Acquire(); }
  ~AutoLock() PP_LOCK_ATTRIBUTE(release_capability()) { lock_.Release(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  Lock& lock_;
};

}  // namespace pp

#endif
