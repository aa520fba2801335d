/*
 * Maps CefListValue's typed getters and setters onto two library calls that exchange one tagged
 * cef_list_item_t. Getters read an item and check its type; setters fill a zeroed item with one
 * field and its type.
 */
#include "src/wrapper/list_value_proxy.h"

#include "src/common/c_string.h"

namespace cef_wrapper {

cef_list_item_t ListValueProxy::Get(size_t index) {
  cef_list_item_t item{};
  // A failed read is marked VTYPE_INVALID, so every getter then falls back to its default.
  if (!Cef()->cef_list_value_get(handle(), index, &item))
    item.type = VTYPE_INVALID;
  return item;
}

bool ListValueProxy::Set(size_t index, const cef_list_item_t& item) {
  return Cef()->cef_list_value_set(handle(), index, &item) != 0;
}

size_t ListValueProxy::GetSize() { return Cef()->cef_list_value_get_size(handle()); }

bool ListValueProxy::GetBool(size_t index) {
  cef_list_item_t item = Get(index);
  cef_common::Take(&item.string_value);
  // False unless the element is a bool; an int 1 at this index still gives false.
  return item.type == VTYPE_BOOL && item.bool_value != 0;
}

int ListValueProxy::GetInt(size_t index) {
  cef_list_item_t item = Get(index);
  cef_common::Take(&item.string_value);
  // Missing or non-int elements give 0, and a bool true gives 0 as well.
  return item.type == VTYPE_INT ? item.int_value : 0;
}

CefString ListValueProxy::GetString(size_t index) {
  cef_list_item_t item = Get(index);
  std::u16string text = cef_common::Take(&item.string_value);
  // Non-string and missing elements give the empty string.
  return item.type == VTYPE_STRING ? CefString(std::move(text)) : CefString();
}

bool ListValueProxy::SetBool(size_t index, bool value) {
  cef_list_item_t item{};
  item.type = VTYPE_BOOL;
  item.bool_value = value;
  return Set(index, item);
}

bool ListValueProxy::SetInt(size_t index, int value) {
  cef_list_item_t item{};
  item.type = VTYPE_INT;
  item.int_value = value;
  return Set(index, item);
}

bool ListValueProxy::SetString(size_t index, const CefString& value) {
  cef_list_item_t item{};
  item.type = VTYPE_STRING;
  item.string_value = cef_common::ViewOf(value.ToString16());
  return Set(index, item);
}

}  // namespace cef_wrapper
