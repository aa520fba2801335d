/*
 * Defines the default constructor of the application for non-renderer sub-processes.
 */
#include "shared/common/client_app_other.h"

namespace client {

ClientAppOther::ClientAppOther() = default;

}  // namespace client
