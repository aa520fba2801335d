/*
 * Prints one JSON object per line on stdout, replacing invalid UTF-8 instead of throwing, and
 * flushes after each line.
 */
#include "src/framework/transcript.h"

#include <cstdio>

namespace cef_framework {

void Transcript::Write(const Json& line) {
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace cef_framework
