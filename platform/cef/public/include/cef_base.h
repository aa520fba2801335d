// The reference-counting base of every framework object and client object.
#ifndef CEF_INCLUDE_CEF_BASE_H_
#define CEF_INCLUDE_CEF_BASE_H_

#include <atomic>

#include "include/base/cef_scoped_refptr.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"

template <class T>
using CefRefPtr = scoped_refptr<T>;

// A pointer the callee must not keep beyond the call.
template <class T>
using CefRawPtr = T*;

class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  // Returns true when this call destroyed the object.
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() = default;
};

// A thread-safe reference count, 0 after construction. Decrements and reads
// are fully ordered, so whoever sees the count reach 0 sees every write made
// through the other references.
class CefRefCount {
 public:
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // Returns true when the count reached 0.
  bool Release() const { return count_.fetch_sub(1) == 1; }
  bool HasOneRef() const { return count_.load() == 1; }
  bool HasAtLeastOneRef() const { return count_.load() != 0; }

 private:
  mutable std::atomic<int> count_{0};
};

// Implements the four counting operations for |ClassName|, which destroys
// itself when its last reference goes.
#define IMPLEMENT_REFCOUNTING(ClassName)                           \
 public:                                                           \
  void AddRef() const override { ref_count_.AddRef(); }            \
  bool Release() const override {                                  \
    if (ref_count_.Release()) {                                    \
      delete static_cast<const ClassName*>(this);                  \
      return true;                                                 \
    }                                                              \
    return false;                                                  \
  }                                                                \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); } \
  bool HasAtLeastOneRef() const override {                         \
    return ref_count_.HasAtLeastOneRef();                          \
  }                                                                \
                                                                   \
 private:                                                          \
  CefRefCount ref_count_

#endif  // CEF_INCLUDE_CEF_BASE_H_
