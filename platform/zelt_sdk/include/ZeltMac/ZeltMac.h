#ifndef ZELTMAC_ZELTMAC_H_
#define ZELTMAC_ZELTMAC_H_

// The Zelt SDK.
#include "ZeltMac/ZeltAudioVolumeInfo.h"
#include "ZeltMac/ZeltDelegate.h"
#include "ZeltMac/ZeltDeviceInfo.h"
#include "ZeltMac/ZeltEngineKit.h"
#include "ZeltMac/ZeltEngineKitFactory.h"
#include "ZeltMac/ZeltI420Buffer.h"
#include "ZeltMac/ZeltLocalVideoStats.h"
#include "ZeltMac/ZeltLog.h"
#include "ZeltMac/ZeltRecvStream.h"
#include "ZeltMac/ZeltRemoteVideoStats.h"
#include "ZeltMac/ZeltSendStream.h"
#include "ZeltMac/ZeltStats.h"
#include "ZeltMac/ZeltStream.h"
#include "ZeltMac/ZeltStreamConfig.h"
#include "ZeltMac/ZeltTypes.h"
#include "ZeltMac/ZeltVideoFrame.h"
#include "ZeltMac/ZeltVideoSinkProtocol.h"

#endif
