#ifndef CEF_SRC_FRAMEWORK_BROWSER_H_
#define CEF_SRC_FRAMEWORK_BROWSER_H_

#include "include/internal/cef_types.h"
#include "src/framework/object.h"
#include "src/framework/process_message.h"

namespace cef_framework {

// A browser shown by the renderer. Render thread.
class Browser final : public Object {
 public:
  explicit Browser(int id) : id_(id) {}

  int id() const { return id_; }
  // Writes the message to the transcript; only the browser process is a
  // valid target from a renderer.
  bool SendProcessMessage(cef_process_id_t target, const ProcessMessage& message);

 private:
  const int id_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_BROWSER_H_
