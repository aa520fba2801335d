#ifndef PPAPI_RTC_MODULE_H_
#define PPAPI_RTC_MODULE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "ppapi/cpp/module.h"

class PPApiRTCInstance;
class PPApiRTCVideoInstance;

// The plug-in module: creates the one engine element and the video
// elements from their attributes, and destroys them. Main thread only.
class PPApiRTCModule : public pp::Module {
 public:
  PPApiRTCModule();
  ~PPApiRTCModule() override;

  pp::Instance* CreateInstance(PP_Instance instance, uint32_t argc, const char* argn[], const char* argv[]) override;
  int32_t DestroyInstance(pp::Instance* instance) override;

  // The first video element of the pair, or null.
  PPApiRTCVideoInstance* FindVideoInstanceByUId(uint32_t uid, const char* streamMark);

 private:
  pp::Instance* CreateEngineInstance(PP_Instance instance, int engineType);
  pp::Instance* CreateVideoInstance(PP_Instance instance, int32_t uid, const char* streamMark);
  // Unbinds the element from its sinker and destroys it; the glue no longer
  // reaches it.
  void DisposeVideoInstance(std::unique_ptr<PPApiRTCVideoInstance> video);
  // Every video element in creation order, then the engine element.
  void DisposeEngineInstance();

  std::unique_ptr<PPApiRTCInstance> rtc_instance_;
  std::vector<std::unique_ptr<PPApiRTCVideoInstance>> video_instances_;
};

#endif
