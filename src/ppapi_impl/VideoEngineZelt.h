#ifndef VIDEO_ENGINE_ZELT_H_
#define VIDEO_ENGINE_ZELT_H_

#include <memory>

#include "PPApiRTCEngineDefaults.h"

// The engine adapter over the Zelt SDK (engine type 2).
class VideoEngineZelt : public PPApiRTCEngineDefaults, public std::enable_shared_from_this<VideoEngineZelt> {
 public:
  VideoEngineZelt() = default;
  ~VideoEngineZelt() override = default;
};

#endif
