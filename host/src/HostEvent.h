#ifndef HOST_HOST_EVENT_H_
#define HOST_HOST_EVENT_H_

#include <string>

#include <nlohmann/json.hpp>

#include "ppapi/c/pp_instance.h"

namespace host {

// Something the plug-in sent out of its process or to the page.
struct HostEvent {
  enum class Kind { kPage, kConsole, kNotification, kOpenUrl };

  Kind kind = Kind::kPage;
  double t_ms = 0;            // since the host started
  PP_Instance instance = 0;   // kPage, kConsole
  std::string text;           // the posted text, console text, notification name or URL
  bool is_text = true;        // kPage: false when a non-text value was posted
  nlohmann::json value;       // kPage: the posted value when it is not text
  std::string level;          // kConsole: "tip", "log", "warning" or "error"
};

}  // namespace host

#endif
