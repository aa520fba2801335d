#ifndef VIDEO_ENGINE_AGORA_H_
#define VIDEO_ENGINE_AGORA_H_

#include <memory>

#include "PPApiRTCEngineDefaults.h"

// The engine adapter over the Agora RTC SDK (every engine type but 2).
class VideoEngineAgora : public PPApiRTCEngineDefaults, public std::enable_shared_from_this<VideoEngineAgora> {
 public:
  VideoEngineAgora() = default;
  ~VideoEngineAgora() override = default;
};

#endif
