#ifndef HOST_RESOURCE_TRACKER_H_
#define HOST_RESOURCE_TRACKER_H_

#include <map>
#include <memory>

#include "Resource.h"
#include "ppapi/c/pp_resource.h"

namespace host {

// Resources by id with their plug-in reference counts. Main thread only.
class ResourceTracker {
 public:
  PP_Resource Add(std::unique_ptr<Resource> resource);  // one reference
  void AddRef(PP_Resource id);
  void Release(PP_Resource id);
  // Null for an unknown id or one of another type.
  Resource* Get(PP_Resource id, Resource::Type type) const;
  template <typename T>
  T* GetAs(PP_Resource id, Resource::Type type) const {
    return static_cast<T*>(Get(id, type));
  }
  size_t LiveCount() const { return entries_.size(); }

 private:
  struct Entry {
    std::unique_ptr<Resource> resource;
    int refs = 1;
  };
  PP_Resource next_id_ = 1;
  std::map<PP_Resource, Entry> entries_;
};

}  // namespace host

#endif
