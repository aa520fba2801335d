// What the simulated process does that the outside may see, one JSON
// object per line on stdout, in the order it happened. Render thread.
#ifndef CEF_SRC_FRAMEWORK_TRANSCRIPT_H_
#define CEF_SRC_FRAMEWORK_TRANSCRIPT_H_

#include <nlohmann/json.hpp>

namespace cef_framework {

using Json = nlohmann::ordered_json;

class Transcript {
 public:
  static void Write(const Json& line);
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_TRANSCRIPT_H_
