#ifndef PPAPI_MESSAGE_KEYS_H_
#define PPAPI_MESSAGE_KEYS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "ppapi/cpp/var_dictionary.h"

// How the keys of a page message read. A missing key or a value of another
// kind never fails: it reads as 0, false or the empty text.

// An integer unchanged; a floating-point value truncated toward zero. A
// double within the 32-bit range, signed or unsigned, keeps its low 32
// bits (so user ids of 2^31 and above survive the page's number form);
// beyond it the value saturates, and NaN reads 0.
int32_t MessageInt(const pp::VarDictionary& message, const char* key);
// A boolean unchanged.
bool MessageFlag(const pp::VarDictionary& message, const char* key);
// A text unchanged.
std::string MessageText(const pp::VarDictionary& message, const char* key);
// A text read as a device id: unchanged, or nullopt when it holds a NUL,
// which names no device (the id travels on as NUL-terminated text, so the
// engine would see a shorter id the page never named).
std::optional<std::string> MessageDeviceId(const pp::VarDictionary& message, const char* key);

#endif
