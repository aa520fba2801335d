/*
 * Holds a process-wide main screen: a 1440 by 900 frame at scale 1.0 until SetMainScreen replaces
 * it. An empty value makes mainScreen report no screen.
 */
#include "AppKit/Screen.h"

#include <mutex>

#include "foundation_control.h"

namespace ns {

namespace {
std::mutex g_screen_mutex;
std::optional<Screen> g_main_screen = Screen(1.0, Rect{0, 0, 1440, 900});  // guarded by g_screen_mutex
}  // namespace

namespace control {
void SetMainScreen(std::optional<Screen> screen) {
  std::lock_guard<std::mutex> lock(g_screen_mutex);
  g_main_screen = screen;
}
}  // namespace control

std::optional<Screen> Screen::mainScreen() {
  std::lock_guard<std::mutex> lock(g_screen_mutex);
  return g_main_screen;
}

}  // namespace ns
