#include "src/framework/object.h"

#include <cstdio>

namespace cef_framework {
namespace {

std::atomic<int> g_live{0};

// Reports at unload what is still alive: anything above 0 is a reference
// that a client or the library failed to release.
struct LiveReport {
  ~LiveReport() {
    std::printf("{\"live_objects\":%d}\n", g_live.load());
    std::fflush(stdout);
  }
} g_live_report;

}  // namespace

Object::Object() { g_live.fetch_add(1); }

Object::~Object() { g_live.fetch_sub(1); }

}  // namespace cef_framework
