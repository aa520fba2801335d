// Plug monitoring: the page hears "onDevicePlugStats" for every camera and
// microphone that comes or goes once it has a device list; the default
// output device's listener only logs.

#include <gtest/gtest.h>

#include <mutex>

#include "DeviceFixture.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "foundation_control.h"

namespace {

using nlohmann::json;

std::shared_ptr<PPApiRTCDeviceInfo> Dev(const std::string& id, const std::string& name) {
  return std::make_shared<TestDevice>(id, name);
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class PlugMonitoringTest : public DeviceFixture {
 protected:
  // Lists the devices, requires exactly two page events from it, then clears the adapter's record
  // of calls so later checks see only calls made by plug handling.
  void ListDevices() {
    Post(engine_id_, {{"command", "getDeviceList"}});
    ASSERT_EQ(TakeEvents().size(), 2u);
    adapter_->ClearCalls();
  }
};

// A plug before any device list gives no event and adds no audio listener; listing twice still
// leaves one listener.
TEST_F(PlugMonitoringTest, PlugAndUnplugStepsGiveExactlyTheExpectedEvents) {
  EmbedDeviceEngine();
  Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "cam-early"}, {"name", "Early Cam"}});
  TurnMainRunLoop();
  EXPECT_TRUE(TakeEvents().empty()) << "no events before the first device list";
  EXPECT_EQ(media::control::AudioListenerCount(), 0u);

  ListDevices();
  ListDevices();
  EXPECT_EQ(media::control::AudioListenerCount(), 1u) << "the listener is added once";

  struct Step {
    json step;
    std::vector<json> events;
  };
  // Each step is paired with the exact events one main-loop turn must give. Speaker plugs, speaker
  // unplugs and authorization changes give none. The default microphone's unplug carries the name
  // the device list knew it by.
  const std::vector<Step> steps = {
      {{{"sim", "device_plug"}, {"kind", "camera"}, {"id", "cam-3"}, {"name", "USB Cam"}},
       {PlugEvent("camera", "cam-3", "USB Cam", 1)}},
      {{{"sim", "device_unplug"}, {"kind", "camera"}, {"id", "cam-3"}}, {PlugEvent("camera", "cam-3", "USB Cam", 0)}},
      {{{"sim", "device_plug"}, {"kind", "microphone"}, {"id", "mic-2"}, {"name", "Headset Mic"}},
       {PlugEvent("microphone", "mic-2", "Headset Mic", 1)}},
      {{{"sim", "device_unplug"}, {"kind", "microphone"}, {"id", media::control::kDefaultMicrophoneId}},
       {PlugEvent("microphone", media::control::kDefaultMicrophoneId, "Built-in Microphone", 0)}},
      {{{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "63"}, {"name", "Monitor"}}, {}},
      {{{"sim", "device_unplug"}, {"kind", "speaker"}, {"id", "57"}}, {}},
      {{{"sim", "authorization"}, {"media", "video"}, {"status", 2}}, {}},
  };
  // The trace prints the step's JSON, so a failure names the step that caused it.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.step.dump());
    Sim(s.step);
    TurnMainRunLoop();
    EXPECT_EQ(TakeEvents(), s.events);
  }
  // Speakers are never compared.
  EXPECT_EQ(Count(adapter_->calls, "enumerateDevices(3)"), 0u);
}

// Three changes before one turn are all reported after that turn, in this order: the default
// camera's removal, then cam-2, then cam-3.
TEST_F(PlugMonitoringTest, EveryDeviceThatCameOrWentBetweenTwoTurnsIsReported) {
  EmbedDeviceEngine();
  ListDevices();
  Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "cam-2"}, {"name", "Two"}});
  Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "cam-3"}, {"name", "Three"}});
  Sim({{"sim", "device_unplug"}, {"kind", "camera"}, {"id", media::control::kDefaultCameraId}});
  TurnMainRunLoop();
  EXPECT_EQ(TakeEvents(), (std::vector<json>{PlugEvent("camera", media::control::kDefaultCameraId,
                                                       "FaceTime HD Camera", 0),
                                             PlugEvent("camera", "cam-2", "Two", 1),
                                             PlugEvent("camera", "cam-3", "Three", 1)}));
}

// With devices_from_machine off, the adapter answers from its devices map, keyed by the number
// that appears in "enumerateDevices(n)".
TEST_F(PlugMonitoringTest, AFailedEnumerationIsNotARemoval) {
  adapter_->devices_from_machine = false;
  adapter_->devices = {{1, PPApiRTCDeviceList{Dev("a", "A")}}, {2, PPApiRTCDeviceList{}}, {3, PPApiRTCDeviceList{}}};
  EmbedDeviceEngine();
  ListDevices();

  // A nullopt list is a failed enumeration. Camera "a", listed before, must not be reported as
  // gone, and the list is asked for only once.
  adapter_->devices[1] = std::nullopt;
  Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "x"}});
  TurnMainRunLoop();
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(Count(adapter_->calls, "enumerateDevices(1)"), 1u);

  // Compared with the last good list, only "b" is new, so the one event is its plug.
  adapter_->devices[1] = PPApiRTCDeviceList{Dev("a", "A"), Dev("b", "B")};
  Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "y"}});
  TurnMainRunLoop();
  EXPECT_EQ(TakeEvents(), std::vector<json>{PlugEvent("camera", "b", "B", 1)});

  // A device plugged in with an id already listed is no change.
  adapter_->devices[1] = PPApiRTCDeviceList{Dev("a", "A"), Dev("b", "Renamed"), Dev("b", "Twice")};
  Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "z"}});
  TurnMainRunLoop();
  EXPECT_TRUE(TakeEvents().empty());
}

// A notification is dropped when its object is empty, not a capture device, a null device, or a
// device whose format is missing, empty or of an unknown media type. None of them reaches the
// adapter or the page.
TEST_F(PlugMonitoringTest, NotificationsWithoutACaptureMediaTypeAreIgnored) {
  EmbedDeviceEngine();
  ListDevices();
  auto device = [](std::shared_ptr<const av::AVCaptureDeviceFormat> format) {
    return std::any(std::make_shared<av::AVCaptureDevice>("d", "D", std::move(format)));
  };
  const std::vector<std::any> objects = {
      std::any(),
      std::any(42),
      std::any(std::shared_ptr<av::AVCaptureDevice>()),
      device(nullptr),
      device(std::make_shared<av::AVCaptureDeviceFormat>("")),
      device(std::make_shared<av::AVCaptureDeviceFormat>("muxx")),
  };
  // Every object is posted under both the connected and the disconnected names, twelve posts in
  // all.
  for (const char* name : {av::AVCaptureDeviceWasConnectedNotification, av::AVCaptureDeviceWasDisconnectedNotification}) {
    for (const std::any& object : objects) {
      ns::NotificationCenter::defaultCenter().postNotification(ns::Notification{name, object, std::nullopt});
    }
  }
  EXPECT_TRUE(adapter_->calls.empty());
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PlugMonitoringTest, AChangeOfTheDefaultOutputOnlyLogs) {
  EmbedDeviceEngine();
  ListDevices();
  std::mutex mutex;
  std::vector<std::string> lines;
  // The tap may run on the audio listener's thread, so lines are pushed under the mutex.
  ns::control::SetLogTap([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  // Moving the default output to 57 and draining the listeners must log exactly one listener line.
  // It must also post no page event, make no adapter call and leave oldDefaultOutputID unknown.
  ASSERT_TRUE(media::control::SetDefaultOutputDevice(57));
  media::control::DrainAudioListeners();
  ns::control::SetLogTap(nullptr);

  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("AOPropertyListenerProc") != std::string::npos; }),
            1);
  TurnMainRunLoop();
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_TRUE(adapter_->calls.empty());
  EXPECT_EQ(devices().oldDefaultOutputID(), kAudioObjectUnknown);
}

// The speaker set to 57 before listing is undone on removal. The default output returns to 41, and
// the listener and monitoring both stop.
TEST_F(PlugMonitoringTest, RemovingTheElementStopsMonitoringAndRestoresTheOutput) {
  EmbedDeviceEngine();
  EXPECT_EQ(devices().setSpeakerDevice("57"), 0);
  ListDevices();
  EXPECT_TRUE(devices().isMonitoring());

  host_->Remove(engine_id_);
  EXPECT_FALSE(devices().isMonitoring());
  EXPECT_EQ(media::control::AudioListenerCount(), 0u);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 41u);
  EXPECT_EQ(devices().oldDefaultOutputID(), kAudioObjectUnknown);

  adapter_->ClearCalls();
  Sim({{"sim", "device_plug"}, {"kind", "camera"}, {"id", "late"}});
  ns::RunLoop::main().runOnce();  // no element pumps it now
  EXPECT_TRUE(adapter_->calls.empty()) << "no observer is left";
}

// The id mixes a quote, a backslash, a newline and 300 more characters, and must reach the page
// whole. The name's invalid 0xFF byte must arrive as U+FFFD (EF BF BD), while the 0x01 control
// character is kept.
TEST_F(PlugMonitoringTest, DeviceIdsAndNamesReachThePageAsValidJson) {
  EmbedDeviceEngine();
  ListDevices();
  const std::string id = "cam \"quoted\" \\ back\n" + std::string(300, 'x');
  // PlugDevice returns an empty string when the plug is accepted.
  ASSERT_EQ(media::control::PlugDevice(media::control::DeviceKind::kCamera, {id, "bad \xff utf-8 \x01"}), "");
  TurnMainRunLoop();
  const std::vector<std::string> texts = TakePageTexts();
  ASSERT_EQ(texts.size(), 1u);
  const json event = json::parse(texts[0]);
  EXPECT_EQ(event["deviceId"], id) << "never cut";
  EXPECT_EQ(event["deviceName"], "bad \xEF\xBF\xBD utf-8 \x01");
}

}  // namespace
