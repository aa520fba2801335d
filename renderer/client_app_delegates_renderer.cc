/*
 * Registers the renderer-process delegates: the general client delegate first, then the
 * performance-test one.
 */
#include "renderer/client_renderer.h"
#include "renderer/performance_test.h"
#include "shared/renderer/client_app_renderer.h"

namespace client {

// static
void ClientAppRenderer::CreateDelegates(DelegateSet& delegates) {
  renderer::CreateDelegates(delegates);
  performance_test::CreateDelegates(delegates);
}

}  // namespace client
