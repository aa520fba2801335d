/*
 * Carries one receive stream's statistics as a fixed value. The constructor takes the stream
 * handle and both rates, and the getters only read them back. A held report keeps its stream alive
 * through the shared_ptr.
 */
#ifndef ZELTMAC_ZELT_REMOTE_VIDEO_STATS_H_
#define ZELTMAC_ZELT_REMOTE_VIDEO_STATS_H_

#include <cstdint>
#include <memory>
#include <utility>

// A declaration is enough here because the class only stores and hands back a shared_ptr to it.
class ZeltRecvStream;

// One receive stream's report: kbit/s and frames per second. Immutable.
class ZeltRemoteVideoStats {
 public:
  ZeltRemoteVideoStats(std::shared_ptr<ZeltRecvStream> stream, uint64_t receivedBitrate, uint64_t receivedFrameRate)
      : stream_(std::move(stream)), receivedBitrate_(receivedBitrate), receivedFrameRate_(receivedFrameRate) {}

  const std::shared_ptr<ZeltRecvStream>& stream() const { return stream_; }
  uint64_t receivedBitrate() const { return receivedBitrate_; }
  uint64_t receivedFrameRate() const { return receivedFrameRate_; }

 private:
  std::shared_ptr<ZeltRecvStream> stream_;
  uint64_t receivedBitrate_;
  uint64_t receivedFrameRate_;
};

#endif
