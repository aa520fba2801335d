// Moving texts across the boundary as cef_string_t.
#ifndef CEF_SRC_COMMON_C_STRING_H_
#define CEF_SRC_COMMON_C_STRING_H_

#include <string>

#include "include/capi/cef_boundary.h"

namespace cef_common {

// A borrowed view of |text|, valid while |text| is.
cef_string_t ViewOf(const std::u16string& text);

// A copy of |text|; empty for null.
std::u16string CopyOf(const cef_string_t* text);

// Fills |out| with an owned copy of |text| that the receiver frees through
// its dtor. Any text |out| owned before is freed first.
void SetOwned(cef_string_t* out, const std::u16string& text);

// Takes the text out of |text| and frees what it owned.
std::u16string Take(cef_string_t* text);

}  // namespace cef_common

#endif  // CEF_SRC_COMMON_C_STRING_H_
