// The loadable plug-in's device choices across engine elements, as a
// browser loads it (engine type 0): what is selected, saved and reported,
// and where the system's default output ends up.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/UserDefaults.h"
#include "PluginLibraryFixture.h"
#include "agora_control.h"
#include "foundation_control.h"
#include "media_control.h"

namespace {

using nlohmann::json;

class DevicePluginLibraryTest : public PluginLibraryFixture {
 protected:
  void SetUp() override {
    agora::control::Reset();
    std::error_code error;
    std::filesystem::remove(ns::UserDefaults::standardPath(), error);
    ns::control::ReloadStandardUserDefaults();
    PluginLibraryFixture::SetUp();
  }
  void TearDown() override {
    PluginLibraryFixture::TearDown();
    agora::control::Reset();
  }

  PP_Instance EmbedEngine() { return PluginLibraryFixture::EmbedEngine(0); }

  // The element's last "onDeviceChangeStats" after a "deviceChanged" with
  // these ids.
  json ChangeDevices(PP_Instance engine, const json& ids) {
    json message = ids;
    message["command"] = "deviceChanged";
    host_.PostJsonToPlugin(engine, message);
    const std::vector<std::string> texts = host_.PageTexts(engine);
    EXPECT_FALSE(texts.empty());
    return texts.empty() ? json() : json::parse(texts.back(), nullptr, false);
  }

  static std::optional<std::string> Saved(const char* key) {
    return ns::UserDefaults::standardUserDefaults().stringForKey(key);
  }
};

json ChangeStats(const std::string& camera, const std::string& microphone, const std::string& speaker) {
  return {{"notify", "onDeviceChangeStats"},
          {"currentCameraDeviceId", camera},
          {"currentMicrophoneDeviceId", microphone},
          {"currentSpeakerDeviceId", speaker}};
}

// Speakers 41 (the default), 57 and 77. The first element moves the output
// to 57; 41 and 57 go away, so the output falls to 77 and the first
// element's restore has nothing to return to. The second element's choice
// then restores to the default in force when it was made.
TEST_F(DevicePluginLibraryTest, ASavedDefaultOutputThatWentAwayIsForgotten) {
  Sim({{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "77"}, {"name", "Desk Speakers"}});
  const PP_Instance first = EmbedEngine();
  EXPECT_EQ(ChangeDevices(first, {{"currentSpeakerDeviceId", "57"}}), ChangeStats("", "", "57"));
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);
  Sim({{"sim", "device_unplug"}, {"kind", "speaker"}, {"id", "41"}});
  Sim({{"sim", "device_unplug"}, {"kind", "speaker"}, {"id", "57"}});
  ASSERT_EQ(media::control::DefaultOutputDevice(), 77u);
  host_.Remove(first);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 77u);

  Sim({{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "57"}, {"name", "USB Headset"}});
  const PP_Instance second = EmbedEngine();
  EXPECT_EQ(ChangeDevices(second, {{"currentSpeakerDeviceId", "57"}}), ChangeStats("", "", "57"));
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);
  host_.Remove(second);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 77u) << "back to the default before the second choice";
}

// A NUL would cut the id short on its way to the engine, which would then
// select a device the page never named.
TEST_F(DevicePluginLibraryTest, AnIdHoldingANulNamesNoDevice) {
  using namespace std::string_literals;
  const PP_Instance engine = EmbedEngine();
  struct Case {
    const char* key;
    AgoraMediaDeviceType type;
    const char* saved_under;  // null: not a saved choice
  };
  for (const Case& c : {Case{"currentCameraDeviceId", AgoraMediaDeviceTypeVideoCapture, nullptr},
                        Case{"currentMicrophoneDeviceId", AgoraMediaDeviceTypeAudioRecording, "currentMicrophoneDeviceId"},
                        Case{"currentSpeakerDeviceId", AgoraMediaDeviceTypeAudioPlayout, "currentSpeakerDeviceId"}}) {
    SCOPED_TRACE(c.key);
    const std::string known = c.type == AgoraMediaDeviceTypeVideoCapture      ? media::control::kDefaultCameraId
                              : c.type == AgoraMediaDeviceTypeAudioRecording ? media::control::kDefaultMicrophoneId
                                                                              : media::control::kSecondSpeakerId;
    EXPECT_EQ(ChangeDevices(engine, {{c.key, known + "\0evil"s}}), ChangeStats("", "", ""));
    EXPECT_EQ(agora::control::SelectedDevice(c.type), "");
    if (c.saved_under) {
      EXPECT_EQ(Saved(c.saved_under), std::nullopt);
    }
  }
  EXPECT_EQ(media::control::DefaultOutputDevice(), 41u) << "the output stays where it was";

  // The same ids whole are devices.
  EXPECT_EQ(ChangeDevices(engine, {{"currentCameraDeviceId", media::control::kDefaultCameraId},
                                   {"currentMicrophoneDeviceId", media::control::kDefaultMicrophoneId},
                                   {"currentSpeakerDeviceId", media::control::kSecondSpeakerId}}),
            ChangeStats(media::control::kDefaultCameraId, media::control::kDefaultMicrophoneId,
                        media::control::kSecondSpeakerId));
  EXPECT_EQ(Saved("currentSpeakerDeviceId"), media::control::kSecondSpeakerId);
}

// The preview names its devices too; an id holding a NUL selects none.
TEST_F(DevicePluginLibraryTest, APreviewWithAnIdHoldingANulSelectsNoDevice) {
  using namespace std::string_literals;
  const PP_Instance engine = EmbedEngine();
  host_.PostJsonToPlugin(engine, {{"command", "preview"},
                                  {"uid", 5},
                                  {"cameraDeviceId", media::control::kDefaultCameraId + "\0evil"s},
                                  {"microphoneDeviceId", media::control::kDefaultMicrophoneId + "\0evil"s}});
  const std::vector<std::string> texts = host_.PageTexts(engine);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(json::parse(texts.back())["command"], "preview") << texts.back();
  EXPECT_EQ(agora::control::SelectedDevice(AgoraMediaDeviceTypeVideoCapture), "");
  EXPECT_EQ(agora::control::SelectedDevice(AgoraMediaDeviceTypeAudioRecording), "");
}

}  // namespace
