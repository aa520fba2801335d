/*
 * Exposes a client CefV8ArrayBufferReleaseCallback to the library as a C struct whose
 * release_buffer slot calls that client with the buffer pointer.
 */
#include "src/wrapper/release_callback_bridge.h"

namespace cef_wrapper {
namespace {

void ReleaseBuffer(cef_v8array_buffer_release_callback_t* self, void* buffer) {
  ReleaseCallbackBridge::ClientOf(self)->ReleaseBuffer(buffer);
}

}  // namespace

ReleaseCallbackBridge::ReleaseCallbackBridge(
    CefRefPtr<CefV8ArrayBufferReleaseCallback> callback)
    : ClientBridge(std::move(callback)) {
  c().release_buffer = &ReleaseBuffer;
}

}  // namespace cef_wrapper
