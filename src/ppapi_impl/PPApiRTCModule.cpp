/*
 * Turns the page's plug-in elements into instances and tears them down. CreateInstance reads each
 * element's attributes and picks the engine kind or the video kind from its type. It builds at
 * most one engine instance and any number of video instances, and it accepts a video instance only
 * while the engine instance exists; that instance is then bound through the engine by its uid and
 * stream mark. The module owns every instance it creates. Removing the engine instance first
 * unbinds and removes every video instance.
 */
#include "PPApiRTCModule.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "AppKit/Screen.h"
#include "PPApiRTCDeviceManager.h"
#include "PPApiRTCInstance.h"
#include "PPApiRTCVideoInstance.h"
#include "QxStreamMark.h"

namespace {

// These are the type values that select a kind. Any other value leaves the kind found so far
// unchanged.
constexpr const char* kEngineMimeType = "application/x-rtc-engine";
constexpr const char* kVideoMimeType = "application/x-rtc-video";

enum class ElementKind { kNone, kEngine, kVideo };

// As the C library's atoi reads: leading blanks, an optional sign, digits;
// anything else 0. Where atoi would overflow, the value saturates at the
// 64-bit range and keeps its low 32 bits, as the platform's atoi does for
// numbers of up to 64 bits (so "3000000000" names user 3000000000).
int32_t AttributeToInt(const char* text) {
  // Reading the text as unsigned bytes keeps bytes above 127 within the range that isspace and
  // isdigit accept.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t value = 0;
  for (; std::isdigit(*p); ++p) {
    // Once another digit could pass the 64-bit maximum, the value stays at that maximum for the
    // remaining digits.
    value = value > (std::numeric_limits<uint64_t>::max() - 9) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                    : value * 10 + (*p - '0');
  }
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (value > limit) value = limit;
  // This is two's complement negation in unsigned arithmetic: "-5" reads 5, and ~5 + 1 has low 32
  // bits that come back as -5. A huge negative number clamps to 2^63, whose low 32 bits are 0, so
  // the result is 0; a huge positive one gives -1.
  const uint64_t bits = negative ? ~value + 1 : value;
  // "3000000000" becomes the int32 -1294967296, and the video instance's unsigned uid turns that
  // back into 3000000000.
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// The cast truncates, so a scale of 2.0 gives 2 and 1.5 gives 1. Without a main screen the scale
// is 1.
int32_t MainScreenScale() {
  const std::optional<ns::Screen> screen = ns::Screen::mainScreen();
  return screen ? static_cast<int32_t>(screen->backingScaleFactor()) : 1;
}

}  // namespace

namespace pp {
Module* CreateModule() { return new PPApiRTCModule(); }
}  // namespace pp

PPApiRTCModule::PPApiRTCModule() = default;

PPApiRTCModule::~PPApiRTCModule() {
  if (rtc_instance_) DisposeEngineInstance();
  // Nothing of the plug-in may run once the module is gone.
  PPApiRTCDeviceManager::sharedInstance().stopSavingChoices();
}

pp::Instance* PPApiRTCModule::CreateInstance(PP_Instance instance, uint32_t argc, const char* argn[],
                                             const char* argv[]) {
  // An element with no attributes has no type, so it gets no instance.
  if (argc == 0) return nullptr;
  ElementKind kind = ElementKind::kNone;
  int32_t uid = 0;
  int engine_type = 0;
  std::string stream_mark = kQxCameraStreamMark;
  // Attributes are read in order, so when a name repeats, its later value wins.
  for (uint32_t i = 0; i < argc; ++i) {
    // A null name or value reads as empty and matches nothing.
    const char* name = argn[i] ? argn[i] : "";
    const char* value = argv[i] ? argv[i] : "";
    if (std::strcmp(name, "type") == 0) {
      if (std::strcmp(value, kEngineMimeType) == 0) kind = ElementKind::kEngine;
      if (std::strcmp(value, kVideoMimeType) == 0) kind = ElementKind::kVideo;
    } else if (std::strcmp(name, "uid") == 0) {
      uid = AttributeToInt(value);
    } else if (std::strcmp(name, "enginetype") == 0) {
      engine_type = AttributeToInt(value);
      std::printf("engineType is %d\n", engine_type);
    } else if (std::strcmp(name, "stream") == 0) {
      // Copying the value lets the mark outlive argv. Without this attribute, a video element uses
      // the camera stream mark.
      stream_mark = value;
    }
  }
  switch (kind) {
    case ElementKind::kEngine: return CreateEngineInstance(instance, engine_type);
    case ElementKind::kVideo: return CreateVideoInstance(instance, uid, stream_mark.c_str());
    case ElementKind::kNone: return nullptr;
  }
  return nullptr;
}

pp::Instance* PPApiRTCModule::CreateEngineInstance(PP_Instance instance, int engineType) {
  // Only one engine instance can exist; a second engine element gets none.
  if (rtc_instance_) {
    std::printf("ERROR: Module::CreateInstance type=1, but already created.\n");
    return nullptr;
  }
  rtc_instance_ = std::make_unique<PPApiRTCInstance>(instance, this, engineType);
  return rtc_instance_.get();
}

pp::Instance* PPApiRTCModule::CreateVideoInstance(PP_Instance instance, int32_t uid, const char* streamMark) {
  // A missing or unreadable uid attribute reads as 0, which is rejected just as a missing engine
  // instance is.
  if (uid == 0 || !rtc_instance_) {
    std::printf("ERROR: Module::CreateInstance type=2, but PPApiRTCInstance(type=1) was not created yet.\n");
    return nullptr;
  }
  auto video = std::make_unique<PPApiRTCVideoInstance>(instance, uid, streamMark, MainScreenScale());
  PPApiRTCVideoInstance* created = video.get();
  video_instances_.push_back(std::move(video));
  // An element whose pair has no sinker yet stays unbound until a command
  // makes one.
  rtc_instance_->BindVideoInstanceToVideoSinker(created->GetUId(), created->GetStreamMark(), created);
  return created;
}

int32_t PPApiRTCModule::DestroyInstance(pp::Instance* instance) {
  if (rtc_instance_ && instance == rtc_instance_.get()) {
    DisposeEngineInstance();
    return 0;
  }
  // Disposing the engine clears the video list, so without an engine instance there is no video
  // instance to find.
  if (!rtc_instance_) return -1;
  for (auto it = video_instances_.begin(); it != video_instances_.end(); ++it) {
    if (it->get() != instance) continue;
    // The instance is moved out first so it outlives the erase and is destroyed only when
    // DisposeVideoInstance returns. The loop then returns at once and never reuses the erased
    // iterator.
    std::unique_ptr<PPApiRTCVideoInstance> video = std::move(*it);
    video_instances_.erase(it);
    DisposeVideoInstance(std::move(video));
    return 0;
  }
  return -1;
}

void PPApiRTCModule::DisposeVideoInstance(std::unique_ptr<PPApiRTCVideoInstance> video) {
  // The instance is unbound while it still exists, so the engine drops its pointer before the
  // object is freed at the end of this call.
  rtc_instance_->UnBindVideoInstanceFromVideoSinker(video->GetUId(), video->GetStreamMark(), video.get());
  current_instances_.erase(video->pp_instance());
}

void PPApiRTCModule::DisposeEngineInstance() {
  // The list is moved out and the member cleared, so the list is known empty and no instance is
  // disposed twice.
  std::vector<std::unique_ptr<PPApiRTCVideoInstance>> videos = std::move(video_instances_);
  video_instances_.clear();
  // Video instances go before the engine instance, because unbinding each one calls into the
  // engine instance.
  for (auto& video : videos) DisposeVideoInstance(std::move(video));
  current_instances_.erase(rtc_instance_->pp_instance());
  rtc_instance_.reset();
}

PPApiRTCVideoInstance* PPApiRTCModule::FindVideoInstanceByUId(uint32_t uid, const char* streamMark) {
  if (!streamMark) return nullptr;
  for (const auto& video : video_instances_) {
    // This is a linear scan in creation order. The first instance with both the uid and an equal
    // mark wins, so later duplicates are never returned.
    if (video->GetUId() == uid && std::strcmp(video->GetStreamMark(), streamMark) == 0) return video.get();
  }
  return nullptr;
}
