#ifndef TESTS_SUPPORT_DEEPLY_NESTED_JSON_H_
#define TESTS_SUPPORT_DEEPLY_NESTED_JSON_H_

#include <cstddef>
#include <string>

// A dictionary whose one entry is nested far deeper than any real settings
// file: valid JSON of about 140 KB, too deep to copy, compare or destroy by
// recursion without exhausting the stack.
inline std::string DeeplyNestedJson(const std::string& key) {
  constexpr size_t kDepth = 70000;
  return "{\"" + key + "\": " + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
}

#endif
