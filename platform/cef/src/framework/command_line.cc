/*
 * Parses argv into a map from switch name to value that HasSwitch and SwitchValue then read; each
 * InitFromArgv starts from an empty map.
 */
#include "src/framework/command_line.h"

#include <string_view>

namespace cef_framework {
namespace {

constexpr std::string_view kSwitchPrefix = "--";

}  // namespace

void CommandLine::InitFromArgv(int argc, const char* const* argv) {
  switches_.clear();
  // Index 0, the program, is skipped, and a null entry ends the scan.
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::string_view arg = argv[i];
    // A bare "--" ends parsing; later arguments are ignored.
    if (arg == kSwitchPrefix)
      break;
    if (!arg.starts_with(kSwitchPrefix) || arg.size() == kSwitchPrefix.size())
      continue;
    const std::string_view body = arg.substr(kSwitchPrefix.size());
    // Only the first '=' splits, so "--a=b=c" gives a with value b=c; a repeated name keeps its
    // last value.
    const size_t equals = body.find('=');
    if (equals == std::string_view::npos)
      switches_[std::string(body)] = "";
    else
      switches_[std::string(body.substr(0, equals))] = std::string(body.substr(equals + 1));
  }
}

bool CommandLine::HasSwitch(const std::string& name) const {
  return switches_.contains(name);
}

std::string CommandLine::SwitchValue(const std::string& name) const {
  auto it = switches_.find(name);
  return it == switches_.end() ? std::string() : it->second;
}

}  // namespace cef_framework
