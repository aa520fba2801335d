/*
 * Converts bytes in a supported encoding to UTF-8 text through iconv. Only GB18030_2000 has an
 * iconv name, so any other encoding yields nullopt.
 */
#include "Foundation/StringEncoding.h"

#include <iconv.h>

#include <cerrno>

namespace ns {

namespace {

const char* IconvName(StringEncoding encoding) {
  switch (encoding) {
    case StringEncoding::GB18030_2000:
      return "GB18030";
  }
  return nullptr;
}

// A conversion handle is not shareable between threads; each call opens its own.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  // iconv_open reports failure by returning (iconv_t)-1.
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace

std::optional<std::string> StringWithData(const Data& data, StringEncoding encoding) {
  const char* from = IconvName(encoding);
  if (from == nullptr) return std::nullopt;
  IconvHandle converter("UTF-8", from);
  if (!converter.valid()) return std::nullopt;

  std::string text;
  // iconv's interface takes non-const input pointers but never writes through them.
  char* in = const_cast<char*>(reinterpret_cast<const char*>(data.data()));
  size_t in_left = data.size();
  char chunk[4096];
  // Output passes through a 4096-byte buffer. E2BIG only means the buffer filled, so its bytes are
  // kept and the loop continues. Any other iconv error, such as invalid or cut-off input, makes
  // the whole result nullopt. Empty data gives an empty string.
  while (in_left > 0) {
    char* out = chunk;
    size_t out_left = sizeof(chunk);
    const size_t result = iconv(converter.get(), &in, &in_left, &out, &out_left);
    text.append(chunk, sizeof(chunk) - out_left);
    if (result == static_cast<size_t>(-1) && errno != E2BIG) return std::nullopt;
  }
  return text;
}

}  // namespace ns
