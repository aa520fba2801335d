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
// Where a test may hold a use between reading the epoch and counting
// itself, the window that decides the gate's correctness. Empty here.
struct QxBindingGateNoPause {
  static void AfterEpochRead() {}
};

template <typename T, typename Pause = QxBindingGateNoPause>
class QxBindingGate {
 public:
  QxBindingGate() = default;
  QxBindingGate(const QxBindingGate&) = delete;
  QxBindingGate& operator=(const QxBindingGate&) = delete;

  // Calls use(pointer) with the bound pointer; nothing while unbound. Any
  // thread; never blocks.
  template <typename UseFunction>
  void Use(UseFunction&& use) {
    const unsigned slot = Register();
    if (T* pointer = pointer_.load()) use(pointer);
    Leave(slot);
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
  // Counts a use in the epoch that is current once it is counted: a use
  // counted under an epoch that a Set has meanwhile closed would read the
  // new pointer while that Set's successor waits on the other count.
  unsigned Register() {
    for (;;) {
      const unsigned epoch = epoch_.load();
      const unsigned slot = epoch & 1u;
      Pause::AfterEpochRead();
      users_[slot].fetch_add(1);
      if (epoch_.load() == epoch) return slot;
      Leave(slot);
    }
  }

  void Leave(unsigned slot) {
    if (users_[slot].fetch_sub(1) == 1) users_[slot].notify_all();
  }

  std::atomic<T*> pointer_{nullptr};
  std::atomic<unsigned> epoch_{0};
  std::atomic<int> users_[2] = {0, 0};
  std::mutex setter_mutex_;
};

#endif
