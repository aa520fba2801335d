#ifndef COREGRAPHICS_CGCOLORSPACE_H_
#define COREGRAPHICS_CGCOLORSPACE_H_

// Colour spaces, counted references. Callable from any thread.
struct CGColorSpace;
typedef struct CGColorSpace* CGColorSpaceRef;

// Names of colour spaces.
inline constexpr char kCGColorSpaceGenericRGB[] = "kCGColorSpaceGenericRGB";

// A new reference to the named colour space, or null for an unknown name.
CGColorSpaceRef CGColorSpaceCreateWithName(const char* name);
// Drops a reference; null is ignored.
void CGColorSpaceRelease(CGColorSpaceRef space);

#endif
