// A counted reference to an object that counts its own references.
#ifndef CEF_INCLUDE_BASE_CEF_SCOPED_REFPTR_H_
#define CEF_INCLUDE_BASE_CEF_SCOPED_REFPTR_H_

#include <cstddef>
#include <functional>
#include <utility>

// Takes a reference on construction from a non-null pointer and drops it in the destructor, so
// each non-empty scoped_refptr holds exactly one count on its object.
template <class T>
class scoped_refptr {
 public:
  scoped_refptr() = default;
  scoped_refptr(std::nullptr_t) {}
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_)
      ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr& r) : scoped_refptr(r.ptr_) {}
  template <class U>
  scoped_refptr(const scoped_refptr<U>& r) : scoped_refptr(r.get()) {}
  // Moving hands the pointer over and empties the source, so the object's count does not change.
  scoped_refptr(scoped_refptr&& r) noexcept : ptr_(std::exchange(r.ptr_, nullptr)) {}
  template <class U>
  scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release()) {}
  ~scoped_refptr() {
    if (ptr_)
      ptr_->Release();
  }

  // The argument is taken by value, so copying and moving share this body: r already holds its own
  // reference, the swap gives r the old pointer, and r's destructor releases it. Self-assignment
  // is harmless because the copy adds its reference before the old one is dropped.
  scoped_refptr& operator=(scoped_refptr r) noexcept {
    std::swap(ptr_, r.ptr_);
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // Gives up the reference without releasing it.
  T* release() { return std::exchange(ptr_, nullptr); }

 private:
  T* ptr_ = nullptr;
};

template <class T, class U>
bool operator==(const scoped_refptr<T>& a, const scoped_refptr<U>& b) {
  return a.get() == b.get();
}
template <class T>
bool operator==(const scoped_refptr<T>& a, std::nullptr_t) {
  return a.get() == nullptr;
}
template <class T>
bool operator<(const scoped_refptr<T>& a, const scoped_refptr<T>& b) {
  // std::less gives a total order even for unrelated pointers, so these references can key ordered
  // containers.
  return std::less<T*>()(a.get(), b.get());
}

#endif  // CEF_INCLUDE_BASE_CEF_SCOPED_REFPTR_H_
