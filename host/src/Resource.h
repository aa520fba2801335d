#ifndef HOST_RESOURCE_H_
#define HOST_RESOURCE_H_

#include "ppapi/c/pp_instance.h"

namespace host {

// A browser object handed to the plug-in by id. Main thread only.
class Resource {
 public:
  enum class Type { kView, kGraphics3D };

  Resource(Type type, PP_Instance instance) : type_(type), instance_(instance) {}
  virtual ~Resource() = default;

  Type type() const { return type_; }
  PP_Instance instance() const { return instance_; }

 private:
  Type type_;
  PP_Instance instance_;
};

}  // namespace host

#endif
