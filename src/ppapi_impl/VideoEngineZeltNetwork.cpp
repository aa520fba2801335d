// The Zelt adapter's transport, network test and line choice, and the
// network-operator look-up.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "QxNetworkOperator.h"
#include "VideoEngineZelt.h"
#include "ZeltMac/ZeltTypes.h"
#include "dispatch/dispatch.h"

namespace {

// The finished test reports at most this many lines.
constexpr size_t kReportedLines = 3;

}  // namespace

// ---------------------------------------------------------------------------
// Transport and line

void VideoEngineZelt::setTransportType(uint8_t isTcp) {
  const bool tcp = isTcp != 0;
  if (tcp == _isTcp) return;
  _isTcp = tcp;
  _unionRTCKit->setTransportType(tcp ? kZeltTransportTcp : kZeltTransportUdp);
}

void VideoEngineZelt::setNetworkLine(const char* line) {
  if (!line) return;
  const std::string server(line);
  pp::AutoLock lock(_lock);
  // Every entry of that name, not only the first.
  for (const NetworkServer& entry : _networkServers) {
    if (entry.server == server) _unionRTCKit->updateNetworkNodeWithIndex(entry.index);
  }
}

// ---------------------------------------------------------------------------
// Network test

void VideoEngineZelt::InsertNetworkServerLocked(NetworkServer entry) {
  auto at = _networkServers.begin();
  if (!entry.isCur) {
    // After the current nodes, before the first with a round-trip time as
    // long or longer; a time that compares with nothing (NaN) goes last.
    while (at != _networkServers.end() && (at->isCur || !(at->rtt >= entry.rtt))) ++at;
  }
  _networkServers.insert(at, std::move(entry));
}

void VideoEngineZelt::didNetworkTestGetServerName(ZeltEngineKit*, const std::string& serverName, uint32_t index,
                                                  float rtt, bool isCurrentWorkNode) {
  pp::AutoLock lock(_lock);
  InsertNetworkServerLocked({serverName, rtt, index, isCurrentWorkNode});
}

void VideoEngineZelt::didNetworkTestFailWithError(ZeltEngineKit*, int) {}

void VideoEngineZelt::rtcEngineDidNetworkTestFinished(ZeltEngineKit*) {
  std::vector<NetworkServer> best;
  {
    pp::AutoLock lock(_lock);
    best.assign(_networkServers.begin(), _networkServers.begin() + std::min(_networkServers.size(), kReportedLines));
  }
  ns::Value allLines = ns::Value::Array();
  std::optional<std::string> curLine;
  for (const NetworkServer& entry : best) {
    allLines.append(ns::Value::String(entry.server));
    if (entry.isCur) curLine = entry.server;
  }
  ns::Value data = ns::Value::Dictionary();
  data.set("allLines", std::move(allLines));
  if (curLine) data.set("curLine", ns::Value::String(*curLine));
  ns::Value event = NotifyEvent("onGetNetworkLineResult");
  event.set("data", std::move(data));
  PostEvent(event);
}

// ---------------------------------------------------------------------------
// Network operator

void VideoEngineZelt::getNetworkOperator(const QxConstConfig& config) {
  std::optional<std::string> host = QxNetworkOperator::ConfiguredHost(config);
  if (!host) return;
  // The look-up keeps nothing alive: teardown goes on while it runs, and
  // its text reaches the adapter on the main thread, if the adapter is
  // still there.
  dispatch::async(dispatch::get_global_queue(), [weak = weak_from_this(), host = std::move(*host)] {
    std::optional<std::string> text = QxNetworkOperator::Fetch(host);
    if (!text) return;
    dispatch::async(dispatch::get_main_queue(), [weak, text = std::move(*text)]() mutable {
      if (std::shared_ptr<VideoEngineZelt> self = weak.lock()) self->SetNetworkOperator(std::move(text));
    });
  });
}

void VideoEngineZelt::SetNetworkOperator(std::string text) {
  pp::AutoLock lock(_lock);
  _networkOperator = std::move(text);
}
