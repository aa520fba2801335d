#ifndef PPAPI_CPP_VIEW_H_
#define PPAPI_CPP_VIEW_H_

#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/resource.h"

namespace pp {

// The element's geometry as of one view change.
class View : public Resource {
 public:
  View() = default;
  explicit View(PP_Resource view_resource) : Resource(view_resource) {}

  Rect GetRect() const;
  Rect GetClipRect() const;
  bool IsVisible() const;
};

}  // namespace pp

#endif
