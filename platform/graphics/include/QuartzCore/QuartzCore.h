#ifndef QUARTZCORE_QUARTZCORE_H_
#define QUARTZCORE_QUARTZCORE_H_

#include "CoreFoundation/CFBase.h"

// Seconds on a clock that never goes back, from an arbitrary start.
// Callable from any thread.
CFTimeInterval CACurrentMediaTime();

#endif
