/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: each loop decodes a code point
 * with DecodeUtf8 or DecodeUtf16, which advance the index, and appends its encoding in the other
 * form.
 */
#include "src/common/utf_convert.h"

namespace cef_common {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at |i| and advances past it.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80)
    return lead;
  int extra = 0;
  char32_t cp = 0;
  // Smallest code point each length may carry; longer-than-needed forms, such as C0 80 for 0,
  // decode below it and become U+FFFD.
  char32_t min = 0;
  // For lead 0xE2, 0xE2 & 0xF0 is 0xE0, so two continuation bytes follow and 0x2 starts the code
  // point.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    // A missing or wrong continuation byte is not consumed, so it is read again as the next lead.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      return kReplacement;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  return (cp < min || cp > 0x10FFFF || surrogate) ? kReplacement : cp;
}

char32_t DecodeUtf16(std::u16string_view s, size_t& i) {
  const char32_t unit = s[i++];
  if (unit < 0xD800 || unit > 0xDFFF)
    return unit;
  // A lone low surrogate or an unpaired high one becomes U+FFFD and the next unit stays unread.
  if (unit >= 0xDC00 || i >= s.size() || s[i] < 0xDC00 || s[i] > 0xDFFF)
    return kReplacement;
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return 0x10000 + ((unit - 0xD800) << 10) + (s[i++] - 0xDC00);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (cp >> 10));
  out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Each UTF-16 unit comes from at least one input byte, so the byte count is enough room.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();)
    AppendUtf16(out, DecodeUtf8(utf8, i));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();)
    AppendUtf8(out, DecodeUtf16(utf16, i));
  return out;
}

}  // namespace cef_common
