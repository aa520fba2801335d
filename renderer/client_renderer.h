#ifndef RENDERER_CLIENT_RENDERER_H_
#define RENDERER_CLIENT_RENDERER_H_

#include "shared/renderer/client_app_renderer.h"

namespace client::renderer {

// Adds the delegate that sets the crash keys, runs the query router's page
// functions and reports focused-node changes to the browser process.
void CreateDelegates(ClientAppRenderer::DelegateSet& delegates);

}  // namespace client::renderer

#endif  // RENDERER_CLIENT_RENDERER_H_
