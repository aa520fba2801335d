#include "QxStreamMark.h"

#include <cstring>

namespace {
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string_view QxCutStreamMark(std::string_view mark) {
  if (mark.size() <= kQxStreamMarkMaxBytes) return mark;
  size_t end = kQxStreamMarkMaxBytes;
  // The byte after the cut continues a sequence: drop that sequence whole.
  while (end > 0 && IsContinuationByte(mark[end])) --end;
  return mark.substr(0, end);
}

void QxCopyStreamMark(char (&field)[kQxStreamMarkMaxBytes + 1], std::string_view mark) {
  std::memset(field, 0, sizeof(field));
  const std::string_view cut = QxCutStreamMark(mark);
  std::memcpy(field, cut.data(), cut.size());
}
