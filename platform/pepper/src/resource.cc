/*
 * Counts browser references for Resource. Copying and the PP_Resource constructor add a reference,
 * destruction and Clear release one, and detach hands the held reference to the caller. A handle
 * of 0, or a missing core interface, skips the browser call.
 */
#include "ppapi/cpp/resource.h"

#include "interfaces.h"
#include "ppapi/c/ppb_core.h"

namespace pp {

namespace {

void AddRef(PP_Resource resource) {
  if (!resource) return;
  if (auto* core = internal::Get<PPB_Core>(PPB_CORE_INTERFACE)) core->AddRefResource(resource);
}

void ReleaseRef(PP_Resource resource) {
  if (!resource) return;
  if (auto* core = internal::Get<PPB_Core>(PPB_CORE_INTERFACE)) core->ReleaseResource(resource);
}

}  // namespace

Resource::Resource(const Resource& other) : pp_resource_(other.pp_resource_) { AddRef(pp_resource_); }

Resource::Resource(PP_Resource resource) : pp_resource_(resource) { AddRef(pp_resource_); }

Resource::~Resource() { ReleaseRef(pp_resource_); }

Resource& Resource::operator=(const Resource& other) {
  // Adds before releasing, so assigning a resource to itself never drops its count to zero in
  // between.
  AddRef(other.pp_resource_);
  ReleaseRef(pp_resource_);
  pp_resource_ = other.pp_resource_;
  return *this;
}

PP_Resource Resource::detach() {
  PP_Resource resource = pp_resource_;
  pp_resource_ = 0;
  return resource;
}

void Resource::PassRefFromConstructor(PP_Resource resource) {
  ReleaseRef(pp_resource_);
  pp_resource_ = resource;
}

void Resource::Clear() {
  ReleaseRef(pp_resource_);
  pp_resource_ = 0;
}

}  // namespace pp
