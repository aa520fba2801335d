#ifndef ZELTMAC_ZELT_AUDIO_VOLUME_INFO_H_
#define ZELTMAC_ZELT_AUDIO_VOLUME_INFO_H_

#include <cstdint>
#include <memory>
#include <utility>

#include "ZeltMac/ZeltStream.h"

// One entry of a volume indication: the stream measured and its level
// (0..255). Immutable.
class ZeltAudioVolumeInfo {
 public:
  ZeltAudioVolumeInfo(std::shared_ptr<ZeltStream> stream, uint32_t volume)
      : stream_(std::move(stream)), volume_(volume) {}

  const std::shared_ptr<ZeltStream>& stream() const { return stream_; }
  uint32_t volume() const { return volume_; }

 private:
  std::shared_ptr<ZeltStream> stream_;
  uint32_t volume_;
};

#endif
