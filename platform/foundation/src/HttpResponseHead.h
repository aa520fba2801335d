#ifndef FOUNDATION_HTTP_RESPONSE_HEAD_H_
#define FOUNDATION_HTTP_RESPONSE_HEAD_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace ns {

// The status line and the headers of an HTTP/1.x response that say how the
// body is framed. A plain value.
class HttpResponseHead {
 public:
  // The head's text up to, not including, the empty line that ends it.
  // nullopt when the status line or a framing header is malformed, or
  // Content-Length appears twice with different values.
  static std::optional<HttpResponseHead> Parse(std::string_view head);

  int status() const { return status_; }
  bool isSuccess() const { return status_ >= 200 && status_ <= 299; }
  // nullopt: the body runs to the end of the connection.
  std::optional<size_t> contentLength() const { return content_length_; }
  // Any transfer coding, chunked included, is one this client does not decode.
  bool hasTransferEncoding() const { return has_transfer_encoding_; }

 private:
  HttpResponseHead() = default;
  bool ParseStatusLine(std::string_view line);
  bool ParseHeader(std::string_view line);

  int status_ = 0;
  std::optional<size_t> content_length_;
  bool has_transfer_encoding_ = false;
};

}  // namespace ns

#endif
