#ifndef ZELTMAC_ZELT_TYPES_H_
#define ZELTMAC_ZELT_TYPES_H_

#include <cstdint>

// Statuses of the SDK's operations: 0 success, else one of these.
enum ZeltErrorCode : int {
  kZeltOk = 0,
  kZeltErrorInvalidArgument = -2,
  kZeltErrorNotInitialized = -7,  // the engine has ended (destory)
  kZeltErrorNotInRoom = -8,
  kZeltErrorAlreadyInRoom = -17,
  kZeltErrorNoDevice = -30,
  kZeltErrorInvalidCertificate = -101,
};

// The state numbers of the stream-state callbacks.
enum ZeltStreamState : int {
  kZeltStreamStateConnecting = 1,
  kZeltStreamStateReconnecting = 2,
  kZeltStreamStateConnected = 3,
  kZeltStreamStateFailed = 4,
  kZeltStreamStateStopped = 5,
};

// Device kinds of the device operations.
enum ZeltDeviceKind : int {
  kZeltDeviceCamera = 1,
  kZeltDeviceMicrophone = 2,
  kZeltDeviceSpeaker = 3,
};

// Device volumes run from 0 to this.
inline constexpr int kZeltMaxDeviceVolume = 255;

// setTransportType: values.
enum ZeltTransportType : int {
  kZeltTransportUdp = 1,
  kZeltTransportTcp = 2,
};

#endif
