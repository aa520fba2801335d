#include "PPApiRTCDeviceManager.h"

PPApiRTCDeviceManager& PPApiRTCDeviceManager::sharedInstance() {
  static PPApiRTCDeviceManager* manager = new PPApiRTCDeviceManager();
  return *manager;
}

void PPApiRTCDeviceManager::setRTCInstance(PPApiRTCInstanceInterface* rtcInstance) {
  _pRTCInstance = rtcInstance;
  if (!rtcInstance) stopMonitoring();
}

void PPApiRTCDeviceManager::setRTCEngine(std::shared_ptr<PPApiRTCEngineInterface> rtcEngine) {
  _rtcEngine = std::move(rtcEngine);
}

void PPApiRTCDeviceManager::stopMonitoring() {
  if (!_isMonitoring) return;
  _isMonitoring = false;
}
