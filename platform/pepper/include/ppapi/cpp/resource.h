#ifndef PPAPI_CPP_RESOURCE_H_
#define PPAPI_CPP_RESOURCE_H_

#include "ppapi/c/pp_resource.h"

namespace pp {

struct PassRef {};

// Holds one reference to a browser resource.
class Resource {
 public:
  Resource() = default;
  Resource(const Resource& other);
  Resource(PassRef, PP_Resource resource) : pp_resource_(resource) {}
  explicit Resource(PP_Resource resource);  // takes a new reference
  virtual ~Resource();
  Resource& operator=(const Resource& other);

  bool is_null() const { return pp_resource_ == 0; }
  PP_Resource pp_resource() const { return pp_resource_; }
  // Gives up the reference without releasing it.
  PP_Resource detach();

 protected:
  void PassRefFromConstructor(PP_Resource resource);
  void Clear();

 private:
  PP_Resource pp_resource_ = 0;
};

}  // namespace pp

#endif
