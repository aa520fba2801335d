// The device manager: device lists, saved choices, speaker selection and
// the system's default output device, availability.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "DeviceFixture.h"
#include "Foundation/UserDefaults.h"
#include "foundation_control.h"

namespace {

using nlohmann::json;
using media::control::kDefaultSpeakerId;
using media::control::kSecondSpeakerId;

// Builds a TestDevice; a nullopt id or name models an adapter entry that the device list must
// leave out.
std::shared_ptr<PPApiRTCDeviceInfo> Dev(std::optional<std::string> id, std::optional<std::string> name) {
  return std::make_shared<TestDevice>(std::move(id), std::move(name));
}

// Writes the choice and asserts it reached the file, so a later embed or a new reader finds it.
void Save(const char* key, const std::string& id) {
  ns::UserDefaults::standardUserDefaults().setString(id, key);
  ASSERT_TRUE(ns::UserDefaults::standardUserDefaults().synchronize());
}

// nullopt when nothing is stored under the key.
std::optional<std::string> Saved(const char* key) {
  return ns::UserDefaults::standardUserDefaults().stringForKey(key);
}

class DeviceManagerTest : public DeviceFixture {};

// Each case restarts, gives the adapter its lists, defaults and set result, seeds saved choices
// and embeds. It then compares the device list JSON and the adapter's whole call log.
TEST_F(DeviceManagerTest, DeviceListEntriesDefaultsAndSavedChoices) {
  struct Case {
    const char* what;
    std::optional<PPApiRTCDeviceList> cameras, microphones, speakers;
    std::map<int, std::shared_ptr<PPApiRTCDeviceInfo>> defaults;
    std::optional<std::string> saved_microphone, saved_speaker;
    int set_result;
    json expected;
    std::vector<std::string> calls;
  };
  const PPApiRTCDeviceList mics = {Dev("m1", "Mic One"), Dev("m2", "Mic Two")};
  const PPApiRTCDeviceList spks = {Dev("41", "Built-in"), Dev("57", "Headset")};
  // Types 1, 2 and 3 are camera, microphone and speaker, as the adapter's maps below key them.
  // getDeviceList enumerates all three types first; the calls made while embedding were cleared
  // beforehand.
  const std::vector<std::string> enumerate = {"enumerateDevices(1)", "enumerateDevices(2)", "enumerateDevices(3)"};
  // Appends the per-type calls. For each type there is setMicrophoneDevice or setSpeakerDevice
  // with a saved id that is listed, and getSystemDefaultDevice when there is none or the adapter
  // refused it. The last case shows the refusal: setMicrophoneDevice(m2) is refused, then
  // getSystemDefaultDevice(2) follows.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = enumerate;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // A systemDefault key appears only when the adapter or an accepted saved choice names a device.
  // In the third case the camera has neither, so there is no camera key, while m2 comes from the
  // re-applied saved choice.
  const std::vector<Case> cases = {
      {"no lists, no defaults (as the Agora adapter)", std::nullopt, std::nullopt, std::nullopt, {}, {}, {}, 0,
       {{"notify", "onDeviceList"}, {"cameras", json::array()}, {"microphones", json::array()}, {"speakers", json::array()}},
       with({"getSystemDefaultDevice(1)", "getSystemDefaultDevice(2)", "getSystemDefaultDevice(3)"})},
      {"devices lacking an id or a name are left out; the adapter's defaults",
       PPApiRTCDeviceList{Dev("c1", "Cam"), Dev(std::nullopt, "No id"), Dev("c3", std::nullopt), nullptr}, mics,
       spks, {{1, Dev("c1", "Cam")}, {2, Dev("m2", "Mic Two")}, {3, Dev("57", "Headset")}}, {}, {}, 0,
       {{"notify", "onDeviceList"},
        {"cameras", {{{"deviceName", "Cam"}, {"deviceId", "c1"}}}},
        {"microphones", {{{"deviceName", "Mic One"}, {"deviceId", "m1"}}, {{"deviceName", "Mic Two"}, {"deviceId", "m2"}}}},
        {"speakers", {{{"deviceName", "Built-in"}, {"deviceId", "41"}}, {{"deviceName", "Headset"}, {"deviceId", "57"}}}},
        {"systemDefaultCameraDeviceId", "c1"},
        {"systemDefaultMicrophoneDeviceId", "m2"},
        {"systemDefaultSpeakerDeviceId", "57"}},
       with({"getSystemDefaultDevice(1)", "getSystemDefaultDevice(2)", "getSystemDefaultDevice(3)"})},
      {"a saved microphone that is listed is re-applied; the speaker comes from the adapter",
       PPApiRTCDeviceList{}, mics, spks, {{3, Dev("41", "Built-in")}}, "m2", std::nullopt, 0,
       {{"notify", "onDeviceList"}, {"cameras", json::array()},
        {"microphones", {{{"deviceName", "Mic One"}, {"deviceId", "m1"}}, {{"deviceName", "Mic Two"}, {"deviceId", "m2"}}}},
        {"speakers", {{{"deviceName", "Built-in"}, {"deviceId", "41"}}, {{"deviceName", "Headset"}, {"deviceId", "57"}}}},
        {"systemDefaultMicrophoneDeviceId", "m2"},
        {"systemDefaultSpeakerDeviceId", "41"}},
       with({"getSystemDefaultDevice(1)", "setMicrophoneDevice(m2)", "getSystemDefaultDevice(3)"})},
      {"saved ids that name no listed device are ignored", PPApiRTCDeviceList{}, mics, spks,
       {{2, Dev("m1", "Mic One")}}, "gone-mic", "99", 0,
       {{"notify", "onDeviceList"}, {"cameras", json::array()},
        {"microphones", {{{"deviceName", "Mic One"}, {"deviceId", "m1"}}, {{"deviceName", "Mic Two"}, {"deviceId", "m2"}}}},
        {"speakers", {{{"deviceName", "Built-in"}, {"deviceId", "41"}}, {{"deviceName", "Headset"}, {"deviceId", "57"}}}},
        {"systemDefaultMicrophoneDeviceId", "m1"}},
       with({"getSystemDefaultDevice(1)", "getSystemDefaultDevice(2)", "getSystemDefaultDevice(3)"})},
      {"saved devices that the adapter now refuses are not reported as in use", PPApiRTCDeviceList{}, mics, spks,
       {{2, Dev("m1", "Mic One")}, {3, Dev("41", "Built-in")}}, "m2", "57", -3,
       {{"notify", "onDeviceList"}, {"cameras", json::array()},
        {"microphones", {{{"deviceName", "Mic One"}, {"deviceId", "m1"}}, {{"deviceName", "Mic Two"}, {"deviceId", "m2"}}}},
        {"speakers", {{{"deviceName", "Built-in"}, {"deviceId", "41"}}, {{"deviceName", "Headset"}, {"deviceId", "57"}}}},
        {"systemDefaultMicrophoneDeviceId", "m1"},
        {"systemDefaultSpeakerDeviceId", "41"}},
       with({"getSystemDefaultDevice(1)", "setMicrophoneDevice(m2)", "getSystemDefaultDevice(2)",
             "setSpeakerDevice(57)", "getSystemDefaultDevice(3)"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // The adapter reports these lists rather than the simulated machine's.
    adapter_->devices_from_machine = false;
    adapter_->devices = {{1, c.cameras}, {2, c.microphones}, {3, c.speakers}};
    adapter_->default_devices = c.defaults;
    // One result for both setters; -3 in the last case makes both saved choices fall back to the
    // adapter's defaults, m1 and 41.
    adapter_->set_microphone_result = adapter_->set_speaker_result = c.set_result;
    // Saved before the element is embedded, as a choice left by an earlier run would be.
    if (c.saved_microphone) Save("currentMicrophoneDeviceId", *c.saved_microphone);
    if (c.saved_speaker) Save("currentSpeakerDeviceId", *c.saved_speaker);
    EmbedDeviceEngine();

    const ns::Value list = devices().getDeviceList();
    EXPECT_EQ(json::parse(list.JSONString()), c.expected);
    EXPECT_EQ(adapter_->calls, c.calls);
    // The seeded value survives each path: a re-applied m2, an unlisted gone-mic and a refused m2
    // all stay saved, and no case writes one where none was.
    EXPECT_EQ(Saved("currentMicrophoneDeviceId"), c.saved_microphone) << "a re-applied choice is saved as it was";
  }
}

// A speaker chosen through deviceChanged moves the system output, and removal restores the user's
// own output while both choices stay on file. A restarted program then re-applies them through the
// adapter and moves the output again.
TEST_F(DeviceManagerTest, SavedSpeakerRoundTripSurvivesARestart) {
  EmbedDeviceEngine();
  const AudioDeviceID users_own = media::control::DefaultOutputDevice();
  // The machine starts with the default speaker as its output; Speaker turns that id text into the
  // audio device number.
  ASSERT_EQ(users_own, Speaker(kDefaultSpeakerId));

  Post(engine_id_, {{"command", "deviceChanged"}, {"currentSpeakerDeviceId", kSecondSpeakerId},
                    {"currentMicrophoneDeviceId", media::control::kDefaultMicrophoneId}});
  EXPECT_EQ(media::control::DefaultOutputDevice(), Speaker(kSecondSpeakerId)) << "the output follows the speaker";

  host_->Remove(engine_id_);
  EXPECT_EQ(media::control::DefaultOutputDevice(), users_own) << "the user's own output is back at teardown";

  // The choices are in the file by the element's end at the latest, for a
  // new reader as for a new process.
  ns::UserDefaults reader(ns::UserDefaults::standardPath());
  EXPECT_EQ(reader.stringForKey("currentSpeakerDeviceId"), kSecondSpeakerId);
  EXPECT_EQ(reader.stringForKey("currentMicrophoneDeviceId"), media::control::kDefaultMicrophoneId);

  // A new program: new module, defaults read again from the file.
  RestartProgram();
  EmbedDeviceEngine();
  // Only events[0] is checked: it carries the device list, with the saved ids reported as the
  // current defaults.
  Post(engine_id_, {{"command", "getDeviceList"}});
  const std::vector<json> events = TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["systemDefaultSpeakerDeviceId"], kSecondSpeakerId);
  EXPECT_EQ(events[0]["systemDefaultMicrophoneDeviceId"], media::control::kDefaultMicrophoneId);
  // 57 is the second speaker's id, so the saved speaker went back to the adapter and not only into
  // the report.
  EXPECT_NE(std::find(adapter_->calls.begin(), adapter_->calls.end(), std::string("setSpeakerDevice(57)")),
            adapter_->calls.end());
  EXPECT_EQ(media::control::DefaultOutputDevice(), Speaker(kSecondSpeakerId));

  host_->Remove(engine_id_);
  EXPECT_EQ(media::control::DefaultOutputDevice(), users_own);
  // Unknown means no remembered output is pending for a later restore.
  EXPECT_EQ(devices().oldDefaultOutputID(), kAudioObjectUnknown);
}

// For each id, setSpeakerDevice hands the text verbatim to the adapter and returns its status.
// Only status 0 saves the id, and the output moves only when the text is a whole decimal number
// naming a plugged speaker.
TEST_F(DeviceManagerTest, SpeakerSelectionStatusSavingAndOutput) {
  struct Case {
    const char* id;
    int adapter_result;
    int expected_status;
    bool saved;
    AudioDeviceID output;
  };
  const AudioDeviceID own = Speaker(kDefaultSpeakerId);
  const AudioDeviceID second = Speaker(kSecondSpeakerId);
  const std::vector<Case> cases = {
      {"57", 0, 0, true, second},
      {"57", -5, -5, false, own},           // refused: its status, nothing saved or moved
      {"057", 0, 0, true, second},          // a whole decimal number
      {"12abc", 0, 0, true, own},           // not a number: accepted but the output stays
      {"57 ", 0, 0, true, own},
      {" 57", 0, 0, true, own},
      {"+57", 0, 0, true, own},
      {"0", 0, 0, true, own},
      {"", 0, 0, true, own},
      {"99", 0, 0, true, own},              // names no device
      {"4294967353", 0, 0, true, own},      // 2^32 + 57 is not 57
  };
  EmbedDeviceEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("id \"") + c.id + "\"");
    // Each case starts without a defaults file and with the defaults reloaded, so an id saved by
    // the case before cannot pass for this one.
    std::filesystem::remove(ns::UserDefaults::standardPath());
    ns::control::ReloadStandardUserDefaults();
    adapter_->set_speaker_result = c.adapter_result;
    // Cleared so the log below holds only this case's single call.
    adapter_->ClearCalls();
    EXPECT_EQ(devices().setSpeakerDevice(c.id), c.expected_status);
    EXPECT_EQ(adapter_->calls, std::vector<std::string>{std::string("setSpeakerDevice(") + c.id + ")"});
    EXPECT_EQ(Saved("currentSpeakerDeviceId"), c.saved ? std::optional<std::string>(c.id) : std::nullopt);
    EXPECT_EQ(media::control::DefaultOutputDevice(), c.output);
    // Restoring after each case puts the output back at 41 and forgets it, so every case starts
    // from the user's own output.
    devices().resetDefaultAudioOutputDeviceIfNeed();
    EXPECT_EQ(media::control::DefaultOutputDevice(), own);
    EXPECT_EQ(devices().oldDefaultOutputID(), kAudioObjectUnknown);
  }
  adapter_->ClearCalls();
  // A null id returns -1 for all three kinds without reaching the adapter.
  EXPECT_EQ(devices().setSpeakerDevice(nullptr), -1);
  EXPECT_EQ(devices().setMicrophoneDevice(nullptr), -1);
  EXPECT_EQ(devices().setCameraDevice(nullptr), -1);
  EXPECT_TRUE(adapter_->calls.empty());
  // Text that is not UTF-8 reaches the adapter as none.
  EXPECT_EQ(devices().setMicrophoneDevice("\xff\xfe"), 0);
  EXPECT_EQ(adapter_->calls, std::vector<std::string>{"setMicrophoneDevice(null)"});
  // Text that cannot be read is not saved under the microphone key.
  EXPECT_EQ(Saved("currentMicrophoneDeviceId"), std::nullopt);
}

// Two switches, 41 to 57 and then to 63: the remembered output stays 41 from before the first
// switch. A restore uses it once and then forgets it.
TEST_F(DeviceManagerTest, RestoreReturnsToTheDefaultBeforeTheFirstSwitchOnce) {
  // A third speaker gives the second switch somewhere to go.
  ASSERT_EQ(media::control::PlugDevice(media::control::DeviceKind::kSpeaker, {"63", "Monitor"}), "");
  EmbedDeviceEngine();
  EXPECT_EQ(devices().setSpeakerDevice("57"), 0);
  EXPECT_EQ(devices().setSpeakerDevice("63"), 0);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 63u);
  EXPECT_EQ(devices().oldDefaultOutputID(), 41u);
  devices().resetDefaultAudioOutputDeviceIfNeed();
  EXPECT_EQ(media::control::DefaultOutputDevice(), 41u);
  // Nothing is saved any more: a second restore leaves the user's choice.
  ASSERT_TRUE(media::control::SetDefaultOutputDevice(57));
  devices().resetDefaultAudioOutputDeviceIfNeed();
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);
}

// Whether or not getDeviceList started monitoring after the choice, removing the element returns
// the output to 41 and leaves nothing monitoring.
TEST_F(DeviceManagerTest, ASpeakerChosenBeforeTheFirstListIsStillRestored) {
  for (bool list_after_choice : {false, true}) {
    SCOPED_TRACE(list_after_choice ? "listed after the choice" : "never listed");
    Restart();
    // Lists come from the simulated machine, whose speakers are 41 and 57.
    adapter_->devices_from_machine = true;
    EmbedDeviceEngine();
    EXPECT_EQ(devices().setSpeakerDevice("57"), 0);
    if (list_after_choice) {
      devices().getDeviceList();  // starts monitoring
      EXPECT_TRUE(devices().isMonitoring());
    }
    host_->Remove(engine_id_);
    EXPECT_EQ(media::control::DefaultOutputDevice(), 41u);
    EXPECT_FALSE(devices().isMonitoring());
  }
}

// With injected failures, a failed read leaves nothing remembered and a failed switch leaves the
// output at 41. A failed restore keeps 41 remembered, so the next element's removal restores it.
TEST_F(DeviceManagerTest, AudioSystemFailuresNeitherSwitchNorLoseTheUsersDefault) {
  EmbedDeviceEngine();
  // The current default cannot be read: nothing is saved or switched.
  media::control::FailAudioCalls(media::control::AudioCall::kGetProperty, kAudioHardwareUnspecifiedError);
  EXPECT_FALSE(devices().setDefaultAudioOutputDevice("57"));
  EXPECT_EQ(devices().oldDefaultOutputID(), kAudioObjectUnknown);
  // Passing kAudioHardwareNoError ends the injected failure.
  media::control::FailAudioCalls(media::control::AudioCall::kGetProperty, kAudioHardwareNoError);

  // The switch itself fails.
  media::control::FailAudioCalls(media::control::AudioCall::kSetProperty, kAudioHardwareUnspecifiedError);
  EXPECT_FALSE(devices().setDefaultAudioOutputDevice("57"));
  EXPECT_EQ(media::control::DefaultOutputDevice(), 41u);
  media::control::FailAudioCalls(media::control::AudioCall::kSetProperty, kAudioHardwareNoError);

  // A restore that fails keeps the saved default for the next teardown.
  EXPECT_TRUE(devices().setDefaultAudioOutputDevice("57"));
  media::control::FailAudioCalls(media::control::AudioCall::kSetProperty, kAudioHardwareUnspecifiedError);
  host_->Remove(engine_id_);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);
  EXPECT_EQ(devices().oldDefaultOutputID(), 41u);
  media::control::FailAudioCalls(media::control::AudioCall::kSetProperty, kAudioHardwareNoError);

  // A new element with nothing chosen still restores the 41 kept from the failed attempt, then
  // forgets it.
  EmbedDeviceEngine();
  host_->Remove(engine_id_);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 41u);
  EXPECT_EQ(devices().oldDefaultOutputID(), kAudioObjectUnknown);
}

// On 10.14 and later, including 11.0, statuses 0 and 3 count as available and only 2 as denied,
// while 1 is neither. On 10.13.6 every status counts as available and none as denied.
TEST_F(DeviceManagerTest, AvailabilityByStatusAndSystemVersion) {
  struct Case {
    ns::OperatingSystemVersion system;
    int status;
    bool available, denied;
  };
  const std::vector<Case> cases = {
      {{10, 14, 0}, 0, true, false},  {{10, 14, 0}, 1, false, false}, {{10, 14, 0}, 2, false, true},
      {{10, 14, 0}, 3, true, false},  {{11, 0, 0}, 2, false, true},   {{10, 13, 6}, 0, true, false},
      {{10, 13, 6}, 1, true, false},  {{10, 13, 6}, 2, true, false},  {{10, 13, 6}, 3, true, false},
  };
  using M = PPApiRTCDeviceManager;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.system.majorVersion) + "." + std::to_string(c.system.minorVersion) + " status " +
                 std::to_string(c.status));
    ns::control::SetOperatingSystemVersion(c.system);
    // Each medium answers from its own status only.
    media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, static_cast<av::AVAuthorizationStatus>(c.status));
    media::control::SetAuthorizationStatus(av::AVMediaTypeAudio, av::AVAuthorizationStatusAuthorized);
    EXPECT_EQ(M::isCameraAvailable(), c.available);
    EXPECT_EQ(M::isCameraDenied(), c.denied);
    EXPECT_TRUE(M::isAudioAvailable());
    EXPECT_FALSE(M::isAudioDenied());
    media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, av::AVAuthorizationStatusAuthorized);
    media::control::SetAuthorizationStatus(av::AVMediaTypeAudio, static_cast<av::AVAuthorizationStatus>(c.status));
    EXPECT_EQ(M::isAudioAvailable(), c.available);
    EXPECT_EQ(M::isAudioDenied(), c.denied);
    // The engine's threads ask too.
    std::thread([&] {
      EXPECT_EQ(M::isAudioAvailable(), c.available);
      EXPECT_EQ(M::isAudioDenied(), c.denied);
      EXPECT_TRUE(M::isCameraAvailable());
    }).join();
  }
}

// Volumes pass to and from the adapter as they are, with no clamping: 130 and -4 read back, -1 and
// 1000 reach the setters, and each getter is logged too.
TEST_F(DeviceManagerTest, VolumesPassThroughUnchanged) {
  EmbedDeviceEngine();
  adapter_->microphone_volume = 130;
  adapter_->speaker_volume = -4;
  EXPECT_EQ(devices().getMicrophoneVolume(), 130);
  EXPECT_EQ(devices().getSpeakerVolume(), -4);
  devices().setMicrophoneVolume(-1);
  devices().setSpeakerVolume(1000);
  EXPECT_EQ(adapter_->calls, (std::vector<std::string>{"getMicrophoneVolume", "getSpeakerVolume",
                                                        "setMicrophoneVolume(-1)", "setSpeakerVolume(1000)"}));
}

}  // namespace
