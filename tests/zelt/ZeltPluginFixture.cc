#include "ZeltPluginFixture.h"

#include <chrono>
#include <optional>

#include "GraphicsHost.h"
#include "ZeltViewSamples.h"
#include "media_control.h"

namespace {

constexpr std::chrono::seconds kPatience(10);

}  // namespace

void ZeltPluginFixture::SetUp() {
  media::control::Reset();
  std::string error;
  ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
}

void ZeltPluginFixture::TearDown() {
  host_.ShutdownModule();
  EXPECT_FALSE(zelt::control::EngineRunning()) << "the engine ends with the engine element";
  media::control::Reset();
}

PP_Instance ZeltPluginFixture::Embed(const host::Attributes& attributes) {
  const std::optional<PP_Instance> instance = host_.Embed(attributes);
  EXPECT_TRUE(instance.has_value());
  return instance.value_or(0);
}

PP_Instance ZeltPluginFixture::EmbedEngine() {
  return Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "2"}});
}

PP_Instance ZeltPluginFixture::EmbedVideo(uint32_t uid, const std::string& mark) {
  const PP_Instance video =
      Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(uid)}, {"stream", mark}});
  host_.ChangeView(video, kViewWidth, kViewHeight);
  return video;
}

void ZeltPluginFixture::Sim(const nlohmann::json& step) { EXPECT_EQ(sim_.Dispatch(step, host_), "") << step; }

void ZeltPluginFixture::Join(PP_Instance engine, uint32_t uid) {
  Post(engine, {{"command", "joinChannel"}, {"uId", uid}, {"cId", "room-1"}});
  WaitForPage({{"notify", "didJoinChannel"}, {"uId", uid}});
  zelt::control::Flush();
}

bool ZeltPluginFixture::PageHas(const nlohmann::json& expected) const {
  for (const std::string& text : host_.PageTexts()) {
    if (nlohmann::json::parse(text, nullptr, false) == expected) return true;
  }
  return false;
}

void ZeltPluginFixture::WaitForPage(const nlohmann::json& expected) {
  EXPECT_TRUE(RunUntil([&] { return PageHas(expected); })) << "never posted: " << expected;
}

bool ZeltPluginFixture::NotificationPosted(const std::string& name) const {
  for (const host::HostEvent& event : host_.Events()) {
    if (event.kind == host::HostEvent::Kind::kNotification && event.text == name) return true;
  }
  return false;
}

bool ZeltPluginFixture::RunUntil(const std::function<bool()>& done) { return host_.RunUntil(done, kPatience); }

bool ZeltPluginFixture::Shows(PP_Instance video, const Points& points) {
  const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
  if (!image) return false;
  for (const auto& [point, rgb] : points) {
    if (!zelt_view::Near(image->Pixel(point[0], point[1]), rgb)) return false;
  }
  return true;
}

bool ZeltPluginFixture::ShowsMirroredCamera(PP_Instance video) {
  return Shows(video, {{{240, 60}, kRed}, {{80, 60}, kGreen}, {{240, 180}, kBlue}, {{80, 180}, kWhite}});
}

bool ZeltPluginFixture::ShowsPlaceholder(PP_Instance video) {
  const std::optional<host::GraphicsHost::Image> image = host_.graphics()->ReadVisibleImage(video);
  return image && zelt_view::ShowsPlaceholder(*image);
}

zelt::control::SendStreamState ZeltPluginFixture::CameraStream() { return zelt::control::State().sendStreams.at(0); }
