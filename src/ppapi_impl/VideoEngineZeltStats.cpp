// The Zelt adapter's statistics window: the SDK's statistics reports
// gathered between two "onNetworkStatsChanged" events.

#include <algorithm>
#include <utility>

#include "VideoEngineZelt.h"
#include "ZeltEngineInfo.h"
#include "ZeltMac/ZeltRecvStream.h"

void VideoEngineZelt::onLocalVideoStats(ZeltEngineKit*, const ZeltLocalVideoStats& stats) {
  pp::AutoLock lock(_lock);
  ZeltEngineInfo& window = *_engineInfo;
  window.setUserSentBitrate(stats.sentBitrate());
  window.setUserSentFrameRate(stats.sentFrameRate());
  // The first report of a window only sets the base. A count that went
  // back (the SDK started it again) is no loss: it becomes the new base.
  if (window.packetsLost() != 0) {
    const bool grew = stats.packetsLost() >= window.packetsLost();
    window.setUserSentPackLost(grew ? stats.packetsLost() - window.packetsLost() : 0);
  }
  window.setPacketsLost(stats.packetsLost());
}

void VideoEngineZelt::onRemoteVideoStats(ZeltEngineKit*, const ZeltRemoteVideoStats& stats) {
  // A stream without a name cannot be told from the others: skipped.
  const std::string name = stats.stream() ? stats.stream()->getStreamName() : std::string();
  if (name.empty()) return;
  pp::AutoLock lock(_lock);
  ZeltEngineInfo& window = *_engineInfo;
  window.recvBitrates()[name] = stats.receivedBitrate();
  window.setUserRecvFrameRate(std::max(window.userRecvFrameRate(), stats.receivedFrameRate()));
}

void VideoEngineZelt::onRtcStats(ZeltEngineKit*, const ZeltStats& stats) {
  pp::AutoLock lock(_lock);
  _engineInfo->setUserCPUrate(stats.cpuAppUsage());
  _engineInfo->setSystemCPUrate(stats.cpuTotalUsage());
}

void VideoEngineZelt::onNotifyVideoStats() {
  std::shared_ptr<ZeltEngineInfo> closed;
  std::optional<std::string> networkOperator;
  {
    pp::AutoLock lock(_lock);
    // The next window starts empty; the callbacks write only to it.
    closed = std::exchange(_engineInfo, std::make_shared<ZeltEngineInfo>());
    networkOperator = _networkOperator;
  }
  ZeltEngineInfo& window = *closed;
  ns::Value event = NotifyEvent("onNetworkStatsChanged");
  event.set("userSentBitrate", ns::Value::Number(window.userSentBitrate()));
  event.set("userSentFrameRate", ns::Value::Number(window.userSentFrameRate()));
  event.set("userSentPackLost", ns::Value::Number(window.userSentPackLost()));
  uint64_t recvBitrate = 0;
  for (const auto& [stream, bitrate] : window.recvBitrates()) recvBitrate += bitrate;
  window.setUserRecvBitrate(recvBitrate);
  event.set("userRecvBitrate", ns::Value::Number(window.userRecvBitrate()));
  event.set("userRecvFrameRate", ns::Value::Number(window.userRecvFrameRate()));
  event.set("userCPUrate", ns::Value::Number(window.userCPUrate()));
  event.set("systemCPUrate", ns::Value::Number(window.systemCPUrate()));
  if (networkOperator) event.set("userOperator", ns::Value::String(*networkOperator));
  PostEvent(event);
}
