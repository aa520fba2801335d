// The engine element's commands for devices, volumes, streams and network.

#include "PPApiRTCInstance.h"

void PPApiRTCInstance::HandleCmdDeviceChanged(const pp::VarDictionary&) {}
void PPApiRTCInstance::HandleCmdGetDeviceList() {}
void PPApiRTCInstance::HandleCmdSetMicrophoneVolume(const pp::VarDictionary&) {}
void PPApiRTCInstance::HandleCmdSetSpeakerVolume(const pp::VarDictionary&) {}
void PPApiRTCInstance::HandleCmdSetVideoEnable(const pp::VarDictionary&) {}
void PPApiRTCInstance::HandleCmdSetTransportType(const pp::VarDictionary&) {}
void PPApiRTCInstance::HandleCmdSetNetworkLine(const pp::VarDictionary&) {}
void PPApiRTCInstance::HandleCmdConfirmStopRecStream(const pp::VarDictionary&) {}
void PPApiRTCInstance::HandleCmdSetRecStreamConfig(const pp::VarDictionary&) {}
