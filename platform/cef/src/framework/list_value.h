#ifndef CEF_SRC_FRAMEWORK_LIST_VALUE_H_
#define CEF_SRC_FRAMEWORK_LIST_VALUE_H_

#include <string>
#include <variant>
#include <vector>

#include "src/framework/object.h"
#include "src/framework/transcript.h"

namespace cef_framework {

// A list of plain values. Render thread.
class ListValue final : public Object {
 public:
  using Item = std::variant<std::monostate, bool, int, double, std::u16string>;

  size_t size() const { return items_.size(); }
  // False past the end.
  bool Get(size_t index, Item& item) const;
  // Grows the list with nulls as needed.
  void Set(size_t index, Item item);

  Json ToJson() const;
  // Null, booleans, numbers and texts; false for anything else.
  bool FromJson(const Json& array);

 private:
  std::vector<Item> items_;
};

}  // namespace cef_framework

#endif  // CEF_SRC_FRAMEWORK_LIST_VALUE_H_
