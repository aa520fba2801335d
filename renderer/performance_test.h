#ifndef RENDERER_PERFORMANCE_TEST_H_
#define RENDERER_PERFORMANCE_TEST_H_

#include "shared/renderer/client_app_renderer.h"

namespace client::performance_test {

// Adds the delegate that gives every script context the page functions
// "GetPerfTests", "RunPerfTest" and "PerfTestReturnValue".
void CreateDelegates(ClientAppRenderer::DelegateSet& delegates);

}  // namespace client::performance_test

#endif  // RENDERER_PERFORMANCE_TEST_H_
