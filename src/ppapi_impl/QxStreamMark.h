#ifndef QX_STREAM_MARK_H_
#define QX_STREAM_MARK_H_

#include <cstddef>
#include <string>
#include <string_view>

// A stream mark ("Cam", "Rec", ...) holds at most this many bytes. Every
// place that takes a mark from outside (element attributes, page commands,
// sinkers) cuts it with QxCutStreamMark, so the same outside text always
// becomes the same mark.
inline constexpr size_t kQxStreamMarkMaxBytes = 31;

// The marks of a user's camera stream and screen stream.
inline constexpr const char* kQxCameraStreamMark = "Cam";
inline constexpr const char* kQxScreenStreamMark = "Rec";

// The longest prefix of at most kQxStreamMarkMaxBytes bytes that does not
// end inside a UTF-8 sequence.
std::string_view QxCutStreamMark(std::string_view mark);

// Copies the cut mark into a fixed field of kQxStreamMarkMaxBytes + 1 chars,
// NUL-filled.
void QxCopyStreamMark(char (&field)[kQxStreamMarkMaxBytes + 1], std::string_view mark);

#endif
