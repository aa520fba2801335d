/*
 * Converts between std::u16string and the boundary's cef_string_t: borrowed views with no dtor,
 * owned copies that carry their own dtor, and plain copies out.
 */
#include "src/common/c_string.h"

#include <algorithm>

namespace cef_common {
namespace {

// Pairs with the new[] in SetOwned.
void FreeText(char16_t* str) { delete[] str; }

// Frees only texts that carry a dtor, so views are left alone, then zeroes the record so a second
// Clear does nothing.
void Clear(cef_string_t* text) {
  if (text->dtor && text->str)
    text->dtor(text->str);
  *text = cef_string_t{};
}

}  // namespace

cef_string_t ViewOf(const std::u16string& text) {
  return cef_string_t{const_cast<char16_t*>(text.data()), text.size(), nullptr};
}

std::u16string CopyOf(const cef_string_t* text) {
  if (!text || !text->str)
    return {};
  return std::u16string(text->str, text->length);
}

void SetOwned(cef_string_t* out, const std::u16string& text) {
  if (!out)
    return;
  Clear(out);
  // One extra unit for the terminating null.
  auto* copy = new char16_t[text.size() + 1];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = u'\0';
  *out = cef_string_t{copy, text.size(), &FreeText};
}

std::u16string Take(cef_string_t* text) {
  std::u16string copy = CopyOf(text);
  Clear(text);
  return copy;
}

}  // namespace cef_common
