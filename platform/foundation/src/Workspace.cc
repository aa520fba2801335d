/*
 * Checks that a URL starts with a well-formed scheme, then passes it to an optional process-wide
 * tap installed through control::SetOpenURLTap. One mutex covers both setting and calling the tap.
 * Without a tap, any well-formed URL counts as opened.
 */
#include "AppKit/Workspace.h"

#include <functional>
#include <cctype>
#include <mutex>

#include "foundation_control.h"

namespace ns {

namespace {

std::mutex g_workspace_mutex;
std::function<bool(const std::string&)> g_open_url_tap;  // guarded by g_workspace_mutex

// scheme ":" rest, the scheme a letter followed by letters, digits, + - .
bool IsWellFormed(const std::string& url) {
  const size_t colon = url.find(':');
  // The scheme must be non-empty and start with a letter, so "1x:y" and ":y" both give false.
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

namespace control {
void SetOpenURLTap(std::function<bool(const std::string&)> tap) {
  std::lock_guard<std::mutex> lock(g_workspace_mutex);
  g_open_url_tap = std::move(tap);
}
}  // namespace control

Workspace& Workspace::sharedWorkspace() {
  static Workspace workspace;
  return workspace;
}

bool Workspace::openURL(const std::string& url) {
  if (!IsWellFormed(url)) return false;
  std::lock_guard<std::mutex> lock(g_workspace_mutex);
  // The tap runs with the mutex held, so a concurrent SetOpenURLTap waits until the tap returns.
  return g_open_url_tap ? g_open_url_tap(url) : true;
}

}  // namespace ns
