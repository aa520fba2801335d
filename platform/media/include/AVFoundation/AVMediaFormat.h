#ifndef AVFOUNDATION_AV_MEDIA_FORMAT_H_
#define AVFOUNDATION_AV_MEDIA_FORMAT_H_

#include <string>

namespace av {

// A kind of media, compared as text.
using AVMediaType = std::string;

inline const AVMediaType AVMediaTypeVideo = "vide";
inline const AVMediaType AVMediaTypeAudio = "soun";

}  // namespace av

#endif
