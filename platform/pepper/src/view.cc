/*
 * Reads a view resource's rectangles and visibility through the PPB_View interface, looked up on
 * each call; a missing interface, a missing read function or a failed read gives an empty Rect or
 * false.
 */
#include "ppapi/cpp/view.h"

#include "interfaces.h"
#include "ppapi/c/ppb_view.h"

namespace pp {

namespace {

Rect ReadRect(PP_Resource view, PP_Bool (*read)(PP_Resource, PP_Rect*)) {
  PP_Rect rect = {{0, 0}, {0, 0}};
  if (!read || !read(view, &rect)) return Rect();
  return Rect(rect);
}

}  // namespace

Rect View::GetRect() const {
  auto* view = internal::Get<PPB_View>(PPB_VIEW_INTERFACE);
  return view ? ReadRect(pp_resource(), view->GetRect) : Rect();
}

Rect View::GetClipRect() const {
  auto* view = internal::Get<PPB_View>(PPB_VIEW_INTERFACE);
  return view ? ReadRect(pp_resource(), view->GetClipRect) : Rect();
}

bool View::IsVisible() const {
  auto* view = internal::Get<PPB_View>(PPB_VIEW_INTERFACE);
  return view && PP_ToBool(view->IsVisible(pp_resource()));
}

}  // namespace pp
