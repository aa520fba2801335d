#ifndef PPAPI_RTC_DEVICE_MANAGER_H_
#define PPAPI_RTC_DEVICE_MANAGER_H_

#include <memory>

#include "PPApiRTCEngineInterface.h"

class PPApiRTCInstanceInterface;

// The process's one device manager: lists and selects devices through the
// registered adapter and reports plugged devices to the engine element.
// Lives on the Pepper main thread.
class PPApiRTCDeviceManager {
 public:
  // Made on first use, from any thread; never destroyed.
  static PPApiRTCDeviceManager& sharedInstance();

  // Null also stops monitoring.
  void setRTCInstance(PPApiRTCInstanceInterface* rtcInstance);
  void setRTCEngine(std::shared_ptr<PPApiRTCEngineInterface> rtcEngine);
  void stopMonitoring();

  PPApiRTCInstanceInterface* rtcInstance() const { return _pRTCInstance; }
  const std::shared_ptr<PPApiRTCEngineInterface>& rtcEngine() const { return _rtcEngine; }

 private:
  PPApiRTCDeviceManager() = default;

  bool _isMonitoring = false;
  std::shared_ptr<PPApiRTCEngineInterface> _rtcEngine;
  PPApiRTCInstanceInterface* _pRTCInstance = nullptr;
};

#endif
