/*
 * Maps ids to owned Resource objects, each with a plug-in reference count that starts at one. Ids
 * are handed out counting up from 1 and are not given out again. Get checks the type, so GetAs
 * only casts a resource whose type matches.
 */
#include "ResourceTracker.h"

namespace host {

PP_Resource ResourceTracker::Add(std::unique_ptr<Resource> resource) {
  const PP_Resource id = next_id_++;
  entries_.emplace(id, Entry{std::move(resource), 1});
  return id;
}

void ResourceTracker::AddRef(PP_Resource id) {
  auto found = entries_.find(id);
  // An unknown id is ignored here, as it is in Release.
  if (found != entries_.end()) ++found->second.refs;
}

void ResourceTracker::Release(PP_Resource id) {
  auto found = entries_.find(id);
  if (found == entries_.end() || --found->second.refs > 0) return;
  // Destroying a resource may release others; take it out first.
  std::unique_ptr<Resource> resource = std::move(found->second.resource);
  entries_.erase(found);
}

Resource* ResourceTracker::Get(PP_Resource id, Resource::Type type) const {
  auto found = entries_.find(id);
  if (found == entries_.end() || found->second.resource->type() != type) return nullptr;
  return found->second.resource.get();
}

}  // namespace host
