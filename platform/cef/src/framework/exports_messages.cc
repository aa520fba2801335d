// Entry points of process messages, lists, browsers and document nodes.
#include <limits>

#include "include/capi/cef_boundary.h"
#include "src/common/c_string.h"
#include "src/framework/browser.h"
#include "src/framework/dom_node.h"
#include "src/framework/export.h"
#include "src/framework/list_value.h"
#include "src/framework/process_message.h"

using namespace cef_framework;

namespace {

// Lists are small; an index past this is a caller's mistake.
constexpr size_t kMaxListIndex = 1 << 16;

// Copies a C list item into the variant. Any nonzero bool_value reads as true, texts are copied,
// and any other type tag, VTYPE_NULL included, becomes the empty alternative.
ListValue::Item ItemFromC(const cef_list_item_t& item) {
  switch (item.type) {
    case VTYPE_BOOL:
      return item.bool_value != 0;
    case VTYPE_INT:
      return item.int_value;
    case VTYPE_DOUBLE:
      return item.double_value;
    case VTYPE_STRING:
      return cef_common::CopyOf(&item.string_value);
    default:
      return std::monostate();
  }
}

void ItemToC(const ListValue::Item& item, cef_list_item_t* out) {
  // Hands the string out already holds to Take before zero-filling the struct, so a reused item
  // starts from a clean state whatever it held.
  cef_common::Take(&out->string_value);
  *out = cef_list_item_t{};
  std::visit(
      [out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out->type = VTYPE_NULL;
        } else if constexpr (std::is_same_v<T, bool>) {
          out->type = VTYPE_BOOL, out->bool_value = v;
        } else if constexpr (std::is_same_v<T, int>) {
          out->type = VTYPE_INT, out->int_value = v;
        } else if constexpr (std::is_same_v<T, double>) {
          out->type = VTYPE_DOUBLE, out->double_value = v;
        } else {
          out->type = VTYPE_STRING;
          cef_common::SetOwned(&out->string_value, v);
        }
      },
      item);
}

}  // namespace

// The handle carries the one reference the caller must release; the message starts with an empty
// argument list.
CEF_EXPORT cef_process_message_t* cef_process_message_create(const cef_string_t* name) {
  return NewReference<cef_process_message_t>(
      Ref<ProcessMessage>(new ProcessMessage(cef_common::CopyOf(name))));
}

CEF_EXPORT void cef_process_message_get_name(cef_process_message_t* self,
                                             cef_string_t* name) {
  ProcessMessage* message = FromHandle<ProcessMessage>(self);
  // A null or wrong-type handle yields an empty name rather than failing.
  cef_common::SetOwned(name, message ? message->name() : std::u16string());
}

CEF_EXPORT cef_list_value_t* cef_process_message_get_argument_list(
    cef_process_message_t* self) {
  ProcessMessage* message = FromHandle<ProcessMessage>(self);
  // Each call returns a new reference to the list the message owns, so edits through it change the
  // message's arguments.
  return message ? NewReference<cef_list_value_t>(message->arguments()) : nullptr;
}

// A bad handle reads as an empty list.
CEF_EXPORT size_t cef_list_value_get_size(cef_list_value_t* self) {
  ListValue* list = FromHandle<ListValue>(self);
  return list ? list->size() : 0;
}

CEF_EXPORT int cef_list_value_get(cef_list_value_t* self, size_t index,
                                  cef_list_item_t* item) {
  ListValue* list = FromHandle<ListValue>(self);
  ListValue::Item value;
  // Fails for a bad handle, a null item or an index at or past the end, leaving item untouched.
  if (!list || !item || !list->Get(index, value))
    return 0;
  ItemToC(value, item);
  return 1;
}

CEF_EXPORT int cef_list_value_set(cef_list_value_t* self, size_t index,
                                  const cef_list_item_t* item) {
  ListValue* list = FromHandle<ListValue>(self);
  // Indices up to kMaxListIndex (65536) are accepted; Set then pads with nulls, so setting index 3
  // on an empty list gives size 4 with items 0 to 2 null.
  if (!list || !item || index > kMaxListIndex)
    return 0;
  list->Set(index, ItemFromC(*item));
  return 1;
}

CEF_EXPORT int cef_browser_get_identifier(cef_browser_t* self) {
  Browser* browser = FromHandle<Browser>(self);
  return browser ? browser->id() : 0;
}

CEF_EXPORT int cef_browser_send_process_message(cef_browser_t* self,
                                                cef_process_id_t target,
                                                cef_process_message_t* message) {
  Browser* browser = FromHandle<Browser>(self);
  ProcessMessage* sent = FromHandle<ProcessMessage>(message);
  // Nonzero only when both handles resolve and the browser reports success; the caller keeps its
  // own reference to the message.
  return browser && sent && browser->SendProcessMessage(target, *sent);
}

CEF_EXPORT int cef_domnode_is_editable(cef_domnode_t* self) {
  DomNode* node = FromHandle<DomNode>(self);
  // A bad handle reads as not editable.
  return node && node->editable();
}
