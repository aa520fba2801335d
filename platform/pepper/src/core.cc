/*
 * Forwards each Core call unchanged to the browser's core interface held in interface_.
 * IsMainThread converts the PP_Bool to bool, and CallOnMainThread passes the callback as its C
 * struct.
 */
#include "ppapi/cpp/core.h"

namespace pp {

PP_Time Core::GetTime() { return interface_->GetTime(); }

PP_TimeTicks Core::GetTimeTicks() { return interface_->GetTimeTicks(); }

void Core::CallOnMainThread(int32_t delay_in_milliseconds, const CompletionCallback& callback, int32_t result) {
  interface_->CallOnMainThread(delay_in_milliseconds, callback.pp_completion_callback(), result);
}

bool Core::IsMainThread() { return PP_ToBool(interface_->IsMainThread()); }

void Core::AddRefResource(PP_Resource resource) { interface_->AddRefResource(resource); }

void Core::ReleaseResource(PP_Resource resource) { interface_->ReleaseResource(resource); }

}  // namespace pp
