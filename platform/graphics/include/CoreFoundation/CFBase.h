#ifndef COREFOUNDATION_CFBASE_H_
#define COREFOUNDATION_CFBASE_H_

// Memory allocators: only the default one exists here.
struct CFAllocator;
typedef const struct CFAllocator* CFAllocatorRef;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

// Seconds.
typedef double CFTimeInterval;

#endif
