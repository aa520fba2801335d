#include "SimRouter.h"

namespace host {

void RegisterSimVerbs(SimRouter& router) {
  (void)router;
}

}  // namespace host
