// The media stand-in: the audio system's default output device and its
// listeners, capture notifications, and the page host's media verbs.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CoreAudio/AudioHardware.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "Host.h"
#include "SimRouter.h"
#include "media_control.h"

namespace {

using nlohmann::json;

// Address of the system's default output device, with global scope and the main element; Get and
// Set use it unless a case overrides it.
constexpr AudioObjectPropertyAddress kDefaultOutput = {kAudioHardwarePropertyDefaultOutputDevice,
                                                       kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};

// Reads one device number; the object, address and size parameters let a test provoke each error
// the read can return.
OSStatus Get(AudioDeviceID* device, AudioObjectID object = kAudioObjectSystemObject,
             const AudioObjectPropertyAddress& address = kDefaultOutput, UInt32 size = sizeof(AudioDeviceID)) {
  return AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, device);
}

// The size parameter lets a test pass a wrong size, as 2 does below.
OSStatus Set(AudioDeviceID device, UInt32 size = sizeof(AudioDeviceID)) {
  return AudioObjectSetPropertyData(kAudioObjectSystemObject, &kDefaultOutput, 0, nullptr, size, &device);
}

// Shared with Listener, which runs on another thread, hence the atomics. caller is set before the
// listener is added and only read after that.
struct Heard {
  std::atomic<int> calls{0};
  std::atomic<bool> on_caller_thread{false};
  std::thread::id caller;
};

// Counts only a call for the system object with exactly one address, the default output; any call
// on the test's own thread is flagged.
OSStatus Listener(AudioObjectID object, UInt32 count, const AudioObjectPropertyAddress* addresses, void* data) {
  auto* heard = static_cast<Heard*>(data);
  if (std::this_thread::get_id() == heard->caller) heard->on_caller_thread = true;
  if (object == kAudioObjectSystemObject && count == 1 &&
      addresses[0].mSelector == kAudioHardwarePropertyDefaultOutputDevice) {
    ++heard->calls;
  }
  return 0;
}

class MediaStandInTest : public ::testing::Test {
 protected:
  // Reset on both sides so that plugged devices, injected failures, listeners and the default
  // output of 41 do not leak between tests.
  void SetUp() override { media::control::Reset(); }
  void TearDown() override { media::control::Reset(); }
};

// Each malformed call fails with its own status and leaves the output where Set(57) put it. 99
// names no speaker, size 2 is too small, object 7 is unknown and element 1 is no known property.
TEST_F(MediaStandInTest, DefaultOutputReadSetAndFailures) {
  AudioDeviceID device = 0;
  ASSERT_EQ(Get(&device), kAudioHardwareNoError);
  EXPECT_EQ(device, 41u);
  EXPECT_EQ(Set(57), kAudioHardwareNoError);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);

  EXPECT_EQ(Set(99), kAudioHardwareBadDeviceError) << "no such speaker";
  EXPECT_EQ(Set(41, 2), kAudioHardwareBadPropertySizeError);
  EXPECT_EQ(Get(&device, kAudioObjectSystemObject, kDefaultOutput, 2), kAudioHardwareBadPropertySizeError);
  EXPECT_EQ(Get(&device, 7), kAudioHardwareBadObjectError);
  EXPECT_EQ(Get(&device, kAudioObjectSystemObject,
                {kAudioHardwarePropertyDefaultOutputDevice, kAudioObjectPropertyScopeGlobal, 1}),
            kAudioHardwareUnknownPropertyError);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);

  // Injected failures override every other outcome until they are reset with
  // kAudioHardwareNoError; the failed Set leaves the output at 57.
  media::control::FailAudioCalls(media::control::AudioCall::kGetProperty, kAudioHardwareUnspecifiedError);
  media::control::FailAudioCalls(media::control::AudioCall::kSetProperty, kAudioHardwareIllegalOperationError);
  EXPECT_EQ(Get(&device), kAudioHardwareUnspecifiedError);
  EXPECT_EQ(Set(41), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);
  media::control::FailAudioCalls(media::control::AudioCall::kGetProperty, kAudioHardwareNoError);
  media::control::FailAudioCalls(media::control::AudioCall::kSetProperty, kAudioHardwareNoError);
  EXPECT_EQ(Set(41), kAudioHardwareNoError);

  // Unplugging the default output moves it to the first speaker left.
  ASSERT_EQ(media::control::UnplugDevice(media::control::DeviceKind::kSpeaker, "41"), "");
  EXPECT_EQ(media::control::DefaultOutputDevice(), 57u);
  ASSERT_EQ(media::control::UnplugDevice(media::control::DeviceKind::kSpeaker, "57"), "");
  // With no speaker left, the default becomes kAudioObjectUnknown.
  EXPECT_EQ(media::control::DefaultOutputDevice(), kAudioObjectUnknown);
}

// Only changes notify: Set(57) from 41 and then the control's switch back to 41 make two calls,
// while the repeated Set(57) makes none.
TEST_F(MediaStandInTest, ListenersAreCalledOnTheirOwnThreadUntilRemoved) {
  Heard heard;
  heard.caller = std::this_thread::get_id();
  ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &kDefaultOutput, Listener, &heard),
            kAudioHardwareNoError);
  EXPECT_EQ(media::control::AudioListenerCount(), 1u);
  ASSERT_EQ(Set(57), kAudioHardwareNoError);
  ASSERT_EQ(Set(57), kAudioHardwareNoError);  // no change, no call
  ASSERT_TRUE(media::control::SetDefaultOutputDevice(41));
  // Waits for pending deliveries so the counts below are final.
  media::control::DrainAudioListeners();
  EXPECT_EQ(heard.calls, 2);
  EXPECT_FALSE(heard.on_caller_thread);

  ASSERT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDefaultOutput, Listener, &heard),
            kAudioHardwareNoError);
  // Removing a listener twice fails, and after removal a change reaches no one.
  EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &kDefaultOutput, Listener, &heard),
            kAudioHardwareIllegalOperationError);
  ASSERT_EQ(Set(57), kAudioHardwareNoError);
  media::control::DrainAudioListeners();
  EXPECT_EQ(heard.calls, 2);
  EXPECT_EQ(media::control::AudioListenerCount(), 0u);
}

// Plug and unplug post capture notifications that wait for the main run loop; plugging speaker 63
// posts none, so three entries arrive.
TEST_F(MediaStandInTest, CaptureNotificationsArriveOnTheMainRunLoop) {
  std::vector<std::string> heard;
  auto observe = [&](const char* name) {
    // Each observer prefixes + or - according to the notification it watches, and records the id,
    // name and media type of the device sent as the object.
    return ns::NotificationCenter::defaultCenter().addObserver(name, [&heard, name](const ns::Notification& n) {
      const auto* device = std::any_cast<std::shared_ptr<av::AVCaptureDevice>>(&n.object);
      ASSERT_NE(device, nullptr);
      heard.push_back(std::string(name == av::AVCaptureDeviceWasConnectedNotification ? "+" : "-") +
                      (*device)->uniqueID() + " " + (*device)->localizedName() + " " +
                      (*device)->activeFormat()->mediaType());
    });
  };
  ns::ObserverToken connected = observe(av::AVCaptureDeviceWasConnectedNotification);
  ns::ObserverToken disconnected = observe(av::AVCaptureDeviceWasDisconnectedNotification);

  using media::control::DeviceKind;
  ASSERT_EQ(media::control::PlugDevice(DeviceKind::kCamera, {"cam-2", "Desk"}), "");
  ASSERT_EQ(media::control::PlugDevice(DeviceKind::kMicrophone, {"mic-2", "Headset"}), "");
  ASSERT_EQ(media::control::PlugDevice(DeviceKind::kSpeaker, {"63", "Monitor"}), "");
  ASSERT_EQ(media::control::UnplugDevice(DeviceKind::kCamera, "cam-2"), "");
  EXPECT_TRUE(heard.empty()) << "delivered on the main run loop, not at once";
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(heard, (std::vector<std::string>{"+cam-2 Desk vide", "+mic-2 Headset soun", "-cam-2 Desk vide"}));
  ns::NotificationCenter::defaultCenter().removeObserver(connected);
  ns::NotificationCenter::defaultCenter().removeObserver(disconnected);

  // After cam-2 left, only the default camera is listed, while mic-2 stays plugged among the two
  // audio capture devices.
  const auto cameras = av::AVCaptureDevice::devicesWithMediaType(av::AVMediaTypeVideo);
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0]->uniqueID(), media::control::kDefaultCameraId);
  EXPECT_TRUE(cameras[0]->hasMediaType(av::AVMediaTypeVideo));
  EXPECT_EQ(av::AVCaptureDevice::devicesWithMediaType(av::AVMediaTypeAudio).size(), 2u);
}

// Steps run in order against one router, so state carries over: the second cam-2 plug is a
// duplicate and the second unplug of 63 finds nothing. Speaker ids must be canonical decimal
// numbers that fit in 32 bits, so abc, 0, 063 and 4294967296 fail.
TEST_F(MediaStandInTest, MediaVerbsCheckTheirSteps) {
  host::Host host;
  host::SimRouter router;
  struct Case {
    json step;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{{"sim", "device_plug"}, {"kind", "camera"}, {"id", "cam-2"}, {"name", "Desk"}}, true},
      {{{"sim", "device_plug"}, {"kind", "camera"}, {"id", "cam-2"}}, false},  // already there
      {{{"sim", "device_plug"}, {"kind", "mouse"}, {"id", "m"}}, false},
      {{{"sim", "device_plug"}, {"kind", "camera"}}, false},
      {{{"sim", "device_plug"}, {"kind", "camera"}, {"id", ""}}, false},
      {{{"sim", "device_plug"}, {"kind", "camera"}, {"id", "c"}, {"name", 3}}, false},
      {{{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "abc"}}, false},
      {{{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "0"}}, false},
      {{{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "063"}}, false},
      {{{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "4294967296"}}, false},
      {{{"sim", "device_plug"}, {"kind", "speaker"}, {"id", "63"}}, true},
      {{{"sim", "device_unplug"}, {"kind", "speaker"}, {"id", "63"}}, true},
      {{{"sim", "device_unplug"}, {"kind", "speaker"}, {"id", "63"}}, false},
      {{{"sim", "device_unplug"}, {"kind", "camera"}}, false},
      {{{"sim", "authorization"}, {"media", "video"}, {"status", 2}}, true},
      {{{"sim", "authorization"}, {"media", "audio"}, {"status", 0}}, true},
      {{{"sim", "authorization"}, {"media", "audio"}, {"status", 4}}, false},
      {{{"sim", "authorization"}, {"media", "audio"}, {"status", "1"}}, false},
      {{{"sim", "authorization"}, {"media", "screen"}, {"status", 1}}, false},
  };
  for (const Case& c : cases) {
    const std::string error = router.Dispatch(c.step, host);
    EXPECT_EQ(error.empty(), c.ok) << c.step << ": " << error;
  }
  // The last accepted authorization steps win: video status 2 is denied and audio status 0 is not
  // determined. Status 4, the text 1 and the medium screen were refused.
  EXPECT_EQ(av::AVCaptureDevice::authorizationStatusForMediaType(av::AVMediaTypeVideo), av::AVAuthorizationStatusDenied);
  EXPECT_EQ(av::AVCaptureDevice::authorizationStatusForMediaType(av::AVMediaTypeAudio),
            av::AVAuthorizationStatusNotDetermined);
  // The default camera plus cam-2, in plug order; no failed step added a camera.
  EXPECT_EQ(media::control::Devices(media::control::DeviceKind::kCamera),
            (std::vector<media::control::Device>{{media::control::kDefaultCameraId, "FaceTime HD Camera"},
                                                 {"cam-2", "Desk"}}));
  // Delivers the notifications that the plug and unplug steps queued, before TearDown resets.
  ns::RunLoop::main().runOnce();  // the queued notifications
}

}  // namespace
