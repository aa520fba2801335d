/*
 * Sets up each test's simulated machine: the plug-in bundle is registered, media state reset, the
 * OS version fixed, the system log tapped into a locked list, and an engine element of type 2
 * embedded with the page's texts so far discarded. Helpers then drive the page and read back what
 * reached it and the host. TakeOutgoing keeps a cursor into the host's event list, so each call
 * returns only newer events.
 */
#include "ZeltFixture.h"

#include <algorithm>

#include "PPApiRTCInstance.h"
#include "foundation_control.h"
#include "media_control.h"

void ZeltFixture::SetUp() {
  PluginFixture::SetUp();
  // Reset so that TakeOutgoing starts from the first host event.
  events_read_ = 0;
  ns::control::RegisterBundle(QXRTC_PLUGIN_BUNDLE_IDENTIFIER, bundle_path_);
  media::control::Reset();
  ns::control::SetOperatingSystemVersion({10, 15, 7});
  // The lock pairs with LogLines, which copies the list under the same mutex.
  ns::control::SetLogTap([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_lines_.push_back(line);
  });
  engine_id_ = EmbedEngine(2);
  TakePageTexts();
}

void ZeltFixture::TearDown() {
  PluginFixture::TearDown();
  // Cleared so the tap's captured this is not called after the fixture goes.
  ns::control::SetLogTap(nullptr);
  media::control::Reset();
}

VideoEngineZelt& ZeltFixture::adapter() { return *dynamic_cast<VideoEngineZelt*>(engine()->rtcEngine()); }

void ZeltFixture::JoinQuietly(uint32_t uid) {
  // Volume reports are off before the join so that they add no page texts afterwards.
  kit()->enableAudioVolumeIndicationWithInterval(0, 0);
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", uid}, {"cId", "room-1"}});
  WaitForPage("didJoinChannel");
  // Flush lets the SDK's remaining join reports land before the page texts are discarded.
  zelt::control::Flush();
  TakePageTexts();
}

void ZeltFixture::WaitForPage(const std::string& name) {
  RunUntil([&] {
    for (const std::string& text : host_->PageTexts()) {
      // Parsed without exceptions: a text that is not JSON yields a discarded value, which
      // is_object rejects, so it is skipped.
      const nlohmann::json event = nlohmann::json::parse(text, nullptr, false);
      if (event.is_object() && (event.value("notify", "") == name || event.value("command", "") == name)) return true;
    }
    return false;
  });
}

void ZeltFixture::Sim(const nlohmann::json& step) { EXPECT_EQ(sim_.Dispatch(step, *host_), "") << step; }

std::vector<std::string> ZeltFixture::LogLines() {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return log_lines_;
}

ns::Value Publishers(const nlohmann::json& list) { return ns::Value(ns::Value::Json::parse(list.dump())); }

std::vector<nlohmann::json> ZeltFixture::TakeOutgoing() {
  const std::vector<host::HostEvent> events = host_->Events();
  std::vector<nlohmann::json> outgoing;
  // The min keeps the loop from starting past the end if the host's list is shorter than the
  // cursor.
  for (size_t i = std::min(events_read_, events.size()); i < events.size(); ++i) {
    const host::HostEvent& event = events[i];
    if (event.kind == host::HostEvent::Kind::kPage) {
      outgoing.push_back({{"page", nlohmann::json::parse(event.text, nullptr, false)}});
    } else if (event.kind == host::HostEvent::Kind::kNotification) {
      outgoing.push_back({{"notification", event.text}});
    }
  }
  // Events of other kinds are passed over and not returned by later calls.
  events_read_ = events.size();
  TakePageTexts();
  return outgoing;
}
