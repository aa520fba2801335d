#ifndef COREVIDEO_COREVIDEO_H_
#define COREVIDEO_COREVIDEO_H_

#include "CoreVideo/CVPixelBuffer.h"

#endif
