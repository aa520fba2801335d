/*
 * Loads the built plug-in library into the page host on a simulated machine whose media devices
 * are reset first. It then offers embedding, posting, simulated-machine steps, and waits on what
 * the page received or was notified of. Each wait is bounded by ten seconds.
 */
#include "PluginLibraryFixture.h"

#include <chrono>
#include <optional>

#include "media_control.h"

namespace {

constexpr std::chrono::seconds kPatience(10);

}  // namespace

void PluginLibraryFixture::SetUp() {
  // The devices are reset before loading, so the plug-in sees the fresh machine from its first
  // call on.
  media::control::Reset();
  std::string error;
  ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
}

void PluginLibraryFixture::TearDown() { host_.ShutdownModule(); }

PP_Instance PluginLibraryFixture::Embed(const host::Attributes& attributes) {
  const std::optional<PP_Instance> instance = host_.Embed(attributes);
  EXPECT_TRUE(instance.has_value());
  return instance.value_or(0);
}

PP_Instance PluginLibraryFixture::EmbedEngine(int engine_type) {
  return Embed({{"type", "application/x-rtc-engine"}, {"enginetype", std::to_string(engine_type)}});
}

PP_Instance PluginLibraryFixture::EmbedVideo(uint32_t uid, const std::string& mark, int32_t width, int32_t height) {
  const PP_Instance video =
      Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(uid)}, {"stream", mark}});
  // The view is sized right after embedding, so the element has its width and height before any
  // message reaches it.
  host_.ChangeView(video, width, height);
  return video;
}

// Dispatch answers an empty text on success and otherwise the reason, which is printed with the
// step.
void PluginLibraryFixture::Sim(const nlohmann::json& step) { EXPECT_EQ(sim_.Dispatch(step, host_), "") << step; }

bool PluginLibraryFixture::PageHas(const nlohmann::json& expected) const {
  for (const std::string& text : host_.PageTexts()) {
    // Compares parsed JSON by value, so key order and spacing in the posted text do not matter.
    if (nlohmann::json::parse(text, nullptr, false) == expected) return true;
  }
  return false;
}

void PluginLibraryFixture::WaitForPage(const nlohmann::json& expected) {
  // An expectation rather than an assertion: the test goes on after the wait fails.
  EXPECT_TRUE(RunUntil([&] { return PageHas(expected); })) << "never posted: " << expected;
}

bool PluginLibraryFixture::NotificationPosted(const std::string& name) const {
  for (const host::HostEvent& event : host_.Events()) {
    // Only notification events count; a page text with the same words does not.
    if (event.kind == host::HostEvent::Kind::kNotification && event.text == name) return true;
  }
  return false;
}

bool PluginLibraryFixture::RunUntil(const std::function<bool()>& done) { return host_.RunUntil(done, kPatience); }
