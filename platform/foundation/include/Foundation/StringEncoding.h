#ifndef FOUNDATION_STRING_ENCODING_H_
#define FOUNDATION_STRING_ENCODING_H_

#include <optional>
#include <string>

#include "Foundation/Data.h"

namespace ns {

// Character sets that texts can be read from.
enum class StringEncoding {
  // The Chinese national character set, 2000 edition.
  GB18030_2000,
};

// The bytes read as text in that encoding, as UTF-8; nullopt when they are
// not valid in it (a cut-off sequence at the end included). Every byte is
// converted: line breaks and NULs stay. Callable from any thread.
std::optional<std::string> StringWithData(const Data& data, StringEncoding encoding);

}  // namespace ns

#endif
