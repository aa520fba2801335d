#ifndef APPKIT_WORKSPACE_H_
#define APPKIT_WORKSPACE_H_

#include <string>

namespace ns {

class Workspace {
 public:
  static Workspace& sharedWorkspace();
  // Hands the URL to the application that handles its scheme; false when
  // the URL is malformed or nothing handles it.
  bool openURL(const std::string& url);
};

}  // namespace ns

#endif
