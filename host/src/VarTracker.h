#ifndef HOST_VAR_TRACKER_H_
#define HOST_VAR_TRACKER_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ppapi/c/pp_resource.h"
#include "ppapi/c/pp_var.h"

namespace host {

// The browser's store of reference-counted page values. Every operation is
// safe from any thread: plug-ins create and post texts on engine threads.
class VarTracker {
 public:
  VarTracker() = default;
  ~VarTracker();

  PP_Var MakeString(std::string_view utf8);
  PP_Var MakeArray();
  PP_Var MakeDictionary();
  PP_Var MakeArrayBuffer(std::vector<uint8_t> bytes);
  PP_Var MakeObject();
  PP_Var MakeResource(PP_Resource resource);

  void AddRef(PP_Var var);
  void Release(PP_Var var);

  // The text's bytes, valid while the var lives; null for other kinds.
  const char* StringData(PP_Var var, uint32_t* len);
  std::string StringValue(PP_Var var);

  PP_Var ArrayGet(PP_Var array, uint32_t index);  // new reference
  bool ArraySet(PP_Var array, uint32_t index, PP_Var value);
  uint32_t ArrayLength(PP_Var array);
  bool ArraySetLength(PP_Var array, uint32_t length);

  PP_Var DictionaryGet(PP_Var dict, PP_Var key);  // new reference
  bool DictionarySet(PP_Var dict, PP_Var key, PP_Var value);
  void DictionaryDelete(PP_Var dict, PP_Var key);
  bool DictionaryHasKey(PP_Var dict, PP_Var key);
  PP_Var DictionaryKeys(PP_Var dict);  // new array of new string vars

  // A page value from JSON: object -> dictionary, array -> array, integral
  // number -> int32 when it fits else double, other numbers -> double,
  // text, true/false, null. Works without recursion, so any depth is fine.
  PP_Var FromJson(const nlohmann::json& json);
  // The value as JSON; values nested deeper than max_depth, and kinds JSON
  // cannot hold, become descriptive texts.
  nlohmann::json ToJson(PP_Var var, int max_depth = 256);

  // Reference-counted values alive now.
  size_t LiveCount() const;

 private:
  struct Entry {
    PP_VarType type;
    int32_t refs = 1;
    std::string text;
    std::vector<PP_Var> elements;                       // array
    std::vector<std::pair<std::string, PP_Var>> items;  // dictionary, in insertion order
    std::vector<uint8_t> bytes;                         // array buffer
    PP_Resource resource = 0;
  };

  PP_Var Insert(std::unique_ptr<Entry> entry);
  Entry* Find(PP_Var var, PP_VarType type);  // requires mutex_
  void ReleaseLocked(PP_Var var, std::vector<PP_Var>& pending);
  std::string KeyText(PP_Var key);  // requires mutex_

  mutable std::mutex mutex_;
  int64_t next_id_ = 1;                                    // guarded by mutex_
  std::unordered_map<int64_t, std::unique_ptr<Entry>> entries_;  // guarded by mutex_
};

}  // namespace host

#endif
