#ifndef ZELTMAC_ZELT_LOCAL_VIDEO_STATS_H_
#define ZELTMAC_ZELT_LOCAL_VIDEO_STATS_H_

#include <cstdint>

// The local camera stream's report: kbit/s, frames per second, and the
// packets lost since it was published (a running count). Immutable.
class ZeltLocalVideoStats {
 public:
  ZeltLocalVideoStats(uint64_t sentBitrate, uint64_t sentFrameRate, uint64_t packetsLost)
      : sentBitrate_(sentBitrate), sentFrameRate_(sentFrameRate), packetsLost_(packetsLost) {}

  uint64_t sentBitrate() const { return sentBitrate_; }
  uint64_t sentFrameRate() const { return sentFrameRate_; }
  uint64_t packetsLost() const { return packetsLost_; }

 private:
  uint64_t sentBitrate_;
  uint64_t sentFrameRate_;
  uint64_t packetsLost_;
};

#endif
