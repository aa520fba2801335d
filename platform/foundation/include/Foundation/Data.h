#ifndef FOUNDATION_DATA_H_
#define FOUNDATION_DATA_H_

#include <cstdint>
#include <vector>

namespace ns {

// A run of bytes, as the platform's data objects hold them.
using Data = std::vector<uint8_t>;

}  // namespace ns

#endif
