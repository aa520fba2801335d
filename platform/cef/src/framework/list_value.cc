/*
 * Stores a list of plain values and converts it to and from JSON arrays, holding texts as UTF-16
 * and writing them as UTF-8. Set pads the list with nulls up to the new index, so every index
 * below size stays readable.
 */
#include "src/framework/list_value.h"

#include <limits>

#include "src/common/utf_convert.h"

namespace cef_framework {

bool ListValue::Get(size_t index, Item& item) const {
  if (index >= items_.size())
    return false;
  item = items_[index];
  return true;
}

void ListValue::Set(size_t index, Item item) {
  // Setting index 2 on an empty list resizes it to 3, the two new items being null.
  if (index >= items_.size())
    items_.resize(index + 1);
  items_[index] = std::move(item);
}

Json ListValue::ToJson() const {
  Json array = Json::array();
  for (const Item& item : items_) {
    std::visit(
        [&array](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // Null items become JSON null, texts become UTF-8 and booleans and numbers are written
          // as they are.
          if constexpr (std::is_same_v<T, std::monostate>)
            array.push_back(nullptr);
          else if constexpr (std::is_same_v<T, std::u16string>)
            array.push_back(cef_common::Utf16ToUtf8(v));
          else
            array.push_back(v);
        },
        item);
  }
  return array;
}

bool ListValue::FromJson(const Json& array) {
  if (!array.is_array())
    return false;
  // The old items go first; when an element is rejected, the items read before it remain.
  items_.clear();
  for (const Json& element : array) {
    if (element.is_null()) {
      items_.emplace_back();
    } else if (element.is_boolean()) {
      items_.emplace_back(element.get<bool>());
    } else if (element.is_number_integer() &&
               element.get<long long>() >= std::numeric_limits<int>::min() &&
               element.get<long long>() <= std::numeric_limits<int>::max()) {
      items_.emplace_back(element.get<int>());
    } else if (element.is_number()) {
      items_.emplace_back(element.get<double>());
    } else if (element.is_string()) {
      items_.emplace_back(cef_common::Utf8ToUtf16(element.get<std::string>()));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace cef_framework
