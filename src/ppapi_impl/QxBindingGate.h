#ifndef QX_BINDING_GATE_H_
#define QX_BINDING_GATE_H_

#include <atomic>
#include <mutex>

// A pointer that one thread rebinds while others use it, where rebinding
// must not return while a use of the old pointer is still running, and
// users never wait for the rebinding thread.
//
// Uses register in the current epoch before they read the pointer; Set
// stores the new pointer, opens a new epoch and waits only for the uses of
// the old one. Uses that start meanwhile see the new pointer and count in
// the new epoch, so however busy the users are, Set waits for a bounded
// time — unlike a mutex, which a stream of users may hold off forever.
template <typename T>
class QxBindingGate {
 public:
  QxBindingGate() = default;
  QxBindingGate(const QxBindingGate&) = delete;
  QxBindingGate& operator=(const QxBindingGate&) = delete;

  // Calls use(pointer) with the bound pointer; nothing while unbound. Any
  // thread; never blocks.
  template <typename UseFunction>
  void Use(UseFunction&& use) {
    const unsigned epoch = epoch_.load() & 1u;
    users_[epoch].fetch_add(1);
    if (T* pointer = pointer_.load()) use(pointer);
    if (users_[epoch].fetch_sub(1) == 1) users_[epoch].notify_all();
  }

  // Binds the pointer (null unbinds). Returns once no use of the old
  // pointer is running.
  void Set(T* pointer) {
    std::lock_guard<std::mutex> one_setter(setter_mutex_);
    pointer_.store(pointer);
    const unsigned old_epoch = epoch_.fetch_add(1) & 1u;
    for (int users = users_[old_epoch].load(); users != 0; users = users_[old_epoch].load()) {
      users_[old_epoch].wait(users);
    }
  }

  T* Get() const { return pointer_.load(); }

 private:
  std::atomic<T*> pointer_{nullptr};
  std::atomic<unsigned> epoch_{0};
  std::atomic<int> users_[2] = {0, 0};
  std::mutex setter_mutex_;
};

#endif
