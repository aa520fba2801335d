/*
 * Checks scheme names and records each accepted name once, writing every attempt to the
 * transcript, whether or not it was accepted.
 */
#include "src/framework/scheme_registrar.h"

#include "src/framework/transcript.h"

namespace cef_framework {
namespace {

bool IsSchemeName(const std::string& name) {
  if (name.empty() || name[0] < 'a' || name[0] > 'z')
    return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok)
      return false;
  }
  return true;
}

}  // namespace

bool SchemeRegistrar::AddCustomScheme(const std::string& name, int options) {
  // A malformed name is never inserted, and a repeated name fails because the set already holds
  // it.
  const bool added = IsSchemeName(name) && schemes_.insert(name).second;
  Transcript::Write(Json{{"scheme", name}, {"options", options}, {"added", added}});
  return added;
}

}  // namespace cef_framework
