#ifndef APPKIT_SCREEN_H_
#define APPKIT_SCREEN_H_

#include <optional>

namespace ns {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// A display. Callable from any thread.
class Screen {
 public:
  // The screen with the key window, or nullopt when there is no screen.
  static std::optional<Screen> mainScreen();

  double backingScaleFactor() const { return backing_scale_factor_; }
  // In points.
  Rect frame() const { return frame_; }

  Screen(double backing_scale_factor, Rect frame) : backing_scale_factor_(backing_scale_factor), frame_(frame) {}

 private:
  double backing_scale_factor_;
  Rect frame_;
};

}  // namespace ns

#endif
