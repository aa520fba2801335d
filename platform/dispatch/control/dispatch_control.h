#ifndef DISPATCH_CONTROL_H_
#define DISPATCH_CONTROL_H_

// A look at the simulated dispatch library, for the page host and the
// tests. Any thread.

#include <cstddef>

namespace dispatch::control {

// Timer sources that may still fire: resumed, not cancelled and not yet
// freed.
size_t LiveTimerSources();

// Callers waiting in sync for their block to run, now.
size_t SyncWaiters();

}  // namespace dispatch::control

#endif
