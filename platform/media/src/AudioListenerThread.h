#ifndef MEDIA_AUDIO_LISTENER_THREAD_H_
#define MEDIA_AUDIO_LISTENER_THREAD_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "CoreAudio/AudioHardware.h"

namespace media {

// The audio system's property listeners and the thread of its own that
// calls them. Registration and notify: any thread. Listener calls: the
// listener thread only, one at a time, in the order the changes happened.
class AudioListenerThread {
 public:
  static AudioListenerThread& shared();

  void add(AudioObjectID object, const AudioObjectPropertyAddress& address, AudioObjectPropertyListenerProc proc,
           void* clientData);
  // Removes one matching registration; false when there is none. Waits
  // for a call of it in progress, unless called from the listener thread.
  bool remove(AudioObjectID object, const AudioObjectPropertyAddress& address, AudioObjectPropertyListenerProc proc,
              void* clientData);
  size_t count() const;

  // The value at address changed: the listeners registered now are called
  // soon, each if still registered then.
  void notify(const AudioObjectPropertyAddress& address);
  // Waits until every call due so far has returned. Not from the listener
  // thread.
  void drain();

 private:
  struct Registration {
    uint64_t serial;
    AudioObjectID object;
    AudioObjectPropertyAddress address;
    AudioObjectPropertyListenerProc proc;
    void* clientData;
  };

  struct Change {
    AudioObjectPropertyAddress address;
    std::vector<Registration> listeners;  // registered when it happened
  };

  AudioListenerThread() = default;
  void run();
  // Calls each listener of the change that is still registered.
  void deliver(const Change& change);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Registration> registrations_;        // guarded by mutex_
  std::deque<Change> pending_;                      // guarded by mutex_
  uint64_t next_serial_ = 1;                       // guarded by mutex_
  uint64_t calling_ = 0;                           // guarded by mutex_: the registration being called
  bool delivering_ = false;                        // guarded by mutex_
  bool started_ = false;                           // guarded by mutex_
  std::thread::id thread_id_;                      // guarded by mutex_
};

}  // namespace media

#endif
