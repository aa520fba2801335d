/*
 * Keeps the property listener registrations and one detached worker thread that calls them. notify
 * copies the matching registrations into a Change, queues it under the lock and starts the worker
 * the first time one is needed. run pops changes in order and hands each to deliver outside the
 * lock. deliver rechecks each registration by serial just before calling it and records it in
 * calling_, which remove waits on. drain waits until the queue is empty and no change is being
 * delivered.
 */
#include "AudioListenerThread.h"

#include <algorithm>

namespace media {

namespace {

// Only the three address fields are compared; the registered object plays no part.
bool SameAddress(const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b) {
  return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}

}  // namespace

AudioListenerThread& AudioListenerThread::shared() {
  // Never destroyed: its thread waits for work as long as the process lives.
  static AudioListenerThread* listeners = new AudioListenerThread();
  return *listeners;
}

void AudioListenerThread::add(AudioObjectID object, const AudioObjectPropertyAddress& address,
                              AudioObjectPropertyListenerProc proc, void* clientData) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Serials start at 1 and only grow, so 0 in calling_ means no call is running. A listener that
  // is removed and added again gets a new serial, which older queued copies do not match.
  registrations_.push_back(Registration{next_serial_++, object, address, proc, clientData});
}

bool AudioListenerThread::remove(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 AudioObjectPropertyListenerProc proc, void* clientData) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto found = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
    return r.object == object && SameAddress(r.address, address) && r.proc == proc && r.clientData == clientData;
  });
  if (found == registrations_.end()) return false;
  const uint64_t serial = found->serial;
  registrations_.erase(found);
  // On the listener thread, a listener removing itself would wait on its own serial forever, so
  // the wait is skipped there.
  if (std::this_thread::get_id() != thread_id_) {
    changed_.wait(lock, [&] { return calling_ != serial; });
  }
  return true;
}

size_t AudioListenerThread::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registrations_.size();
}

void AudioListenerThread::notify(const AudioObjectPropertyAddress& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  Change change{address, {}};
  for (const Registration& r : registrations_) {
    // Matching is by address alone, not by the registered object.
    if (SameAddress(r.address, address)) change.listeners.push_back(r);
  }
  // With no listener, nothing is queued and the worker is not started.
  if (change.listeners.empty()) return;
  pending_.push_back(std::move(change));
  if (!started_) {
    started_ = true;
    // thread_id_ is stored while the lock is still held. The worker's run must take that lock
    // before it does anything, so remove never compares against an unset id once calls can happen.
    std::thread thread([this] { run(); });
    thread_id_ = thread.get_id();
    thread.detach();
  }
  changed_.notify_all();
}

void AudioListenerThread::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  // delivering_ covers the gap after a change is popped: pending_ is already empty but its
  // listeners may still be running.
  changed_.wait(lock, [&] { return pending_.empty() && !delivering_; });
}

void AudioListenerThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !pending_.empty(); });
    // The change is moved out before popping, because deliver works on it without the lock while
    // notify may push new ones.
    const Change change = std::move(pending_.front());
    pending_.pop_front();
    delivering_ = true;
    lock.unlock();
    deliver(change);
    lock.lock();
    delivering_ = false;
    changed_.notify_all();
  }
}

void AudioListenerThread::deliver(const Change& change) {
  for (const Registration& r : change.listeners) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const bool registered = std::any_of(registrations_.begin(), registrations_.end(),
                                          [&](const Registration& live) { return live.serial == r.serial; });
      // The registration is skipped if it was removed after the change was queued.
      if (!registered) continue;
      calling_ = r.serial;
    }
    // The call is made without the lock, so a listener can add, remove or use the property calls
    // without deadlocking.
    r.proc(r.object, 1, &change.address, r.clientData);
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing and notifying wakes any remove call that is waiting on this serial.
    calling_ = 0;
    changed_.notify_all();
  }
}

}  // namespace media
