#ifndef APPKIT_APPLICATION_H_
#define APPKIT_APPLICATION_H_

#include <optional>

#include "AppKit/Window.h"

namespace ns {

// The running application. Callable from any thread.
class Application {
 public:
  static Application& sharedApplication();
  // The window that takes keyboard input, or nullopt when there is none.
  std::optional<Window> keyWindow() const;
};

}  // namespace ns

#endif
