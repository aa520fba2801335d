#ifndef HOST_PNG_FILE_H_
#define HOST_PNG_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Writes 8-bit RGBA pixels, top row first, as a PNG file. Answers an error
// text, or the empty text on success.
std::string WriteRgbaPng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba);
// Reads a PNG file as 8-bit RGBA pixels, top row first; false when it
// cannot.
bool ReadRgbaPng(const std::string& path, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba);

}  // namespace host

#endif
