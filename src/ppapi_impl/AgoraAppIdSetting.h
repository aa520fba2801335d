#ifndef AGORA_APP_ID_SETTING_H_
#define AGORA_APP_ID_SETTING_H_

#include <string>

// The application id the Agora adapter names to the kit. It is a setting of
// the host application, not of the plug-in: the text under kConfigKey in the
// host application's "ConstConfig" resource (the bundle three folders above
// the main bundle), else the built-in id. Any thread; reads the file each
// time.
class AgoraAppIdSetting {
 public:
  static constexpr const char* kConfigKey = "agoraAppId";
  static constexpr const char* kBuiltInAppId = "5f1c7a0e93d24b8c8e6a2d41b07f3c95";

  // An id that is there but not 32 lowercase hexadecimal digits is logged.
  static std::string Read();
};

#endif
