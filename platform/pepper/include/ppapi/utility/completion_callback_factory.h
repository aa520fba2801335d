#ifndef PPAPI_UTILITY_COMPLETION_CALLBACK_FACTORY_H_
#define PPAPI_UTILITY_COMPLETION_CALLBACK_FACTORY_H_

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "ppapi/cpp/completion_callback.h"
#include "ppapi/utility/completion_callback_factory_thread_traits.h"

namespace pp {

// Makes completion callbacks that call a method of one object, and revokes
// them all when the factory goes: once the factory is destroyed (or
// CancelAll has run) no callback it made runs its method, whichever thread
// made the callback. A revoked callback still frees what it holds when the
// browser runs it.
//
// The owner must not be destroyed while another thread is inside
// NewCallback; with ThreadSafeThreadTraits, callbacks may otherwise be made
// on any thread.
template <typename T, typename ThreadTraits = NonThreadSafeThreadTraits>
class CompletionCallbackFactory {
  // Holds one of the traits' locks for a scope.
  struct Guard {
    explicit Guard(typename ThreadTraits::Lock& lock) : lock_(lock) { lock_.Acquire(); }
    ~Guard() { lock_.Release(); }
    typename ThreadTraits::Lock& lock_;
  };

 public:
  explicit CompletionCallbackFactory(T* object = nullptr) : back_pointer_(std::make_shared<BackPointer>(object)) {}
  ~CompletionCallbackFactory() { CurrentBackPointer()->Revoke(); }

  CompletionCallbackFactory(const CompletionCallbackFactory&) = delete;
  CompletionCallbackFactory& operator=(const CompletionCallbackFactory&) = delete;

  void Initialize(T* object) { back_pointer_->Reset(object); }
  T* GetObject() { return back_pointer_->Get(); }

  // Revokes every callback made so far; later ones work again.
  void CancelAll() {
    Guard guard(lock_);
    std::shared_ptr<BackPointer> fresh = std::make_shared<BackPointer>(back_pointer_->Get());
    back_pointer_->Revoke();
    back_pointer_ = std::move(fresh);
  }

  // method(int32_t result, extra...) is called with the result and copies of
  // the extra arguments.
  template <typename Method, typename... Args>
  CompletionCallback NewCallback(Method method, const Args&... args) {
    std::shared_ptr<BackPointer> back_pointer = CurrentBackPointer();
    auto* data = new CallbackData{std::move(back_pointer),
                                  [method, bound = std::make_tuple(args...)](T* object, int32_t result) {
                                    std::apply([&](const auto&... a) { (object->*method)(result, a...); }, bound);
                                  }};
    return CompletionCallback(&CallbackData::Thunk, data);
  }

 private:
  class BackPointer {
   public:
    explicit BackPointer(T* object) : object_(object) {}
    T* Get() {
      Guard guard(lock_);
      return object_;
    }
    void Reset(T* object) {
      Guard guard(lock_);
      object_ = object;
    }
    void Revoke() { Reset(nullptr); }

   private:
    typename ThreadTraits::Lock lock_;
    T* object_;
  };

  struct CallbackData {
    std::shared_ptr<BackPointer> back_pointer;
    std::function<void(T*, int32_t)> call;

    static void Thunk(void* user_data, int32_t result) {
      std::unique_ptr<CallbackData> data(static_cast<CallbackData*>(user_data));
      if (T* object = data->back_pointer->Get()) data->call(object, result);
    }
  };

  std::shared_ptr<BackPointer> CurrentBackPointer() {
    Guard guard(lock_);
    return back_pointer_;
  }

  typename ThreadTraits::Lock lock_;
  std::shared_ptr<BackPointer> back_pointer_;
};

}  // namespace pp

#endif
