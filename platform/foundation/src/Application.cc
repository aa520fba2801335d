/*
 * Keeps the key window's number, set from any thread through the control hook, and answers it from
 * the shared application as a Window; one mutex guards the number between setter and reader.
 */
#include "AppKit/Application.h"

#include <mutex>

#include "foundation_control.h"

namespace ns {

namespace {
std::mutex g_application_mutex;
std::optional<long> g_key_window_number;  // guarded by g_application_mutex
}  // namespace

namespace control {
void SetKeyWindowNumber(std::optional<long> window_number) {
  std::lock_guard<std::mutex> lock(g_application_mutex);
  g_key_window_number = window_number;
}
}  // namespace control

Application& Application::sharedApplication() {
  static Application application;
  return application;
}

std::optional<Window> Application::keyWindow() const {
  std::lock_guard<std::mutex> lock(g_application_mutex);
  // With no number set there is no key window.
  if (!g_key_window_number) return std::nullopt;
  return Window(*g_key_window_number);
}

}  // namespace ns
