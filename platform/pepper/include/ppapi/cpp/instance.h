#ifndef PPAPI_CPP_INSTANCE_H_
#define PPAPI_CPP_INSTANCE_H_

#include <map>
#include <string>

#include "ppapi/c/pp_instance.h"
#include "ppapi/c/pp_resource.h"
#include "ppapi/c/ppb_console.h"
#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"

namespace pp {

class Graphics3D;

// Input events and document loads reach elements as resources; neither
// kind of element here takes them.
class InputEvent : public Resource {
 public:
  explicit InputEvent(PP_Resource event) : Resource(event) {}
};

// One plug-in element. Lives on the main thread; PostMessage and
// LogToConsole may be called from any thread.
class Instance {
 public:
  explicit Instance(PP_Instance instance);
  virtual ~Instance();

  PP_Instance pp_instance() const { return pp_instance_; }

  virtual bool Init(uint32_t argc, const char* argn[], const char* argv[]) { return true; }
  // The default hands the view's position and clip to the older overload.
  virtual void DidChangeView(const View& view);
  virtual void DidChangeView(const Rect& position, const Rect& clip) {}
  virtual void DidChangeFocus(bool has_focus) {}
  virtual bool HandleInputEvent(const InputEvent& event) { return false; }
  virtual bool HandleDocumentLoad(PP_Resource url_loader) { return false; }
  virtual void HandleMessage(const Var& message) {}

  bool BindGraphics(const Graphics3D& graphics);
  void PostMessage(const Var& message);
  void LogToConsole(PP_LogLevel level, const Var& value);

  // Per-element objects that plug-in interfaces look up by name (the 3D
  // client registers itself here).
  void AddPerInstanceObject(const std::string& interface_name, void* object);
  void RemovePerInstanceObject(const std::string& interface_name, void* object);
  static void* GetPerInstanceObject(PP_Instance instance, const std::string& interface_name);

 private:
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  PP_Instance pp_instance_;
  std::map<std::string, void*> interface_name_to_objects_;
};

}  // namespace pp

#endif
