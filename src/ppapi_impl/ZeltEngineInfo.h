#ifndef ZELT_ENGINE_INFO_H_
#define ZELT_ENGINE_INFO_H_

#include <cstdint>
#include <map>
#include <string>

// One statistics window of the Zelt adapter: what the SDK's statistics
// reports left between two "onNetworkStatsChanged" events, in the SDK's own
// units. A plain value; not thread-safe (the adapter guards it).
class ZeltEngineInfo {
 public:
  using RecvBitrates = std::map<std::string, uint64_t>;

  uint64_t userSentBitrate() const { return userSentBitrate_; }
  void setUserSentBitrate(uint64_t value) { userSentBitrate_ = value; }
  uint64_t userSentFrameRate() const { return userSentFrameRate_; }
  void setUserSentFrameRate(uint64_t value) { userSentFrameRate_ = value; }
  // Packets lost between the window's last two local reports.
  uint64_t userSentPackLost() const { return userSentPackLost_; }
  void setUserSentPackLost(uint64_t value) { userSentPackLost_ = value; }
  // 0 until the window closes; then the sum of recvBitrates.
  uint64_t userRecvBitrate() const { return userRecvBitrate_; }
  void setUserRecvBitrate(uint64_t value) { userRecvBitrate_ = value; }
  // The highest any remote stream reported in the window.
  uint64_t userRecvFrameRate() const { return userRecvFrameRate_; }
  void setUserRecvFrameRate(uint64_t value) { userRecvFrameRate_ = value; }
  double userCPUrate() const { return userCPUrate_; }
  void setUserCPUrate(double value) { userCPUrate_ = value; }
  double systemCPUrate() const { return systemCPUrate_; }
  void setSystemCPUrate(double value) { systemCPUrate_ = value; }
  // The SDK's running count of the last local report: the base of the
  // next difference. Never sent.
  uint64_t packetsLost() const { return packetsLost_; }
  void setPacketsLost(uint64_t value) { packetsLost_ = value; }
  // The last receive bitrate of each remote stream, by the SDK's name.
  const RecvBitrates& recvBitrates() const { return recvBitrates_; }
  RecvBitrates& recvBitrates() { return recvBitrates_; }

 private:
  uint64_t userSentBitrate_ = 0;
  uint64_t userSentFrameRate_ = 0;
  uint64_t userSentPackLost_ = 0;
  uint64_t userRecvBitrate_ = 0;
  uint64_t userRecvFrameRate_ = 0;
  double userCPUrate_ = 0;
  double systemCPUrate_ = 0;
  uint64_t packetsLost_ = 0;
  RecvBitrates recvBitrates_;
};

#endif
