#ifndef AGORARTCKIT_AGORA_TYPES_H_
#define AGORARTCKIT_AGORA_TYPES_H_

#include <cstdint>

// The kit's enumerations and codes. Results of kit calls are 0 for success
// or a negative error code.

enum AgoraChannelProfile : int64_t {
  AgoraChannelProfileCommunication = 0,
  AgoraChannelProfileLiveBroadcasting = 1,
  AgoraChannelProfileGame = 2,
};

enum AgoraClientRole : int64_t {
  AgoraClientRoleBroadcaster = 1,
  AgoraClientRoleAudience = 2,
};

// Camera profiles by picture height: 120 (160 x 120), 180 (320 x 180),
// 240 (320 x 240), 360 (640 x 360), 480 (640 x 480), 720 (1280 x 720).
enum AgoraVideoProfile : int64_t {
  AgoraVideoProfileLandscape120P = 0,
  AgoraVideoProfileLandscape180P = 10,
  AgoraVideoProfileLandscape240P = 20,
  AgoraVideoProfileLandscape360P = 30,
  AgoraVideoProfileLandscape480P = 40,
  AgoraVideoProfileLandscape720P = 50,
};

enum AgoraMediaDeviceType : int64_t {
  AgoraMediaDeviceTypeUnknown = -1,
  AgoraMediaDeviceTypeAudioRecording = 0,
  AgoraMediaDeviceTypeAudioPlayout = 1,
  AgoraMediaDeviceTypeVideoRender = 2,
  AgoraMediaDeviceTypeVideoCapture = 3,
};

enum AgoraVideoRenderMode : int64_t {
  AgoraVideoRenderModeHidden = 1,
  AgoraVideoRenderModeFit = 2,
};

enum AgoraUserOfflineReason : int64_t {
  AgoraUserOfflineReasonQuit = 0,
  AgoraUserOfflineReasonDropped = 1,
};

enum AgoraNetworkQuality : int64_t {
  AgoraNetworkQualityUnknown = 0,
  AgoraNetworkQualityExcellent = 1,
  AgoraNetworkQualityGood = 2,
  AgoraNetworkQualityPoor = 3,
  AgoraNetworkQualityBad = 4,
  AgoraNetworkQualityVBad = 5,
  AgoraNetworkQualityDown = 6,
};

// Warnings and errors arrive as codes; these are the ones the kit itself
// answers calls with (negated).
using AgoraWarningCode = int64_t;
using AgoraErrorCode = int64_t;
inline constexpr int AgoraErrorCodeInvalidArgument = 2;
inline constexpr int AgoraErrorCodeJoinChannelRejected = 17;

#endif
