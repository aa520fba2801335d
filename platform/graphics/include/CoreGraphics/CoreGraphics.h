#ifndef COREGRAPHICS_COREGRAPHICS_H_
#define COREGRAPHICS_COREGRAPHICS_H_

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGColorSpace.h"
#include "CoreGraphics/CGGeometry.h"

#endif
