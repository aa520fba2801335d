#include "SimRouter.h"

namespace host {

void RegisterSimVerbs(SimRouter& router) {
  RegisterMediaVerbs(router);
}

}  // namespace host
