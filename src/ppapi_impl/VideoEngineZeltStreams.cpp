// The Zelt adapter's two extra video sources: the placeholder picture,
// pushed through the camera stream in place of the camera, and the screen
// stream.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "AppKit/Application.h"
#include "AppKit/BitmapImageRep.h"
#include "AppKit/GraphicsContext.h"
#include "AppKit/Image.h"
#include "AppKit/Screen.h"
#include "CoreGraphics/CoreGraphics.h"
#include "CoreVideo/CoreVideo.h"
#include "Foundation/Bundle.h"
#include "Foundation/Log.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "QuartzCore/QuartzCore.h"
#include "VideoEngineZelt.h"
#include "ZeltMac/ZeltStreamConfig.h"
#include "ZeltVideoSinker.h"
#include "dispatch/dispatch.h"

namespace {

constexpr const char* kPlaceholderName = "image_yinpin";
constexpr const char* kPlaceholderType = "tiff";
constexpr const char* kFrameQueueLabel = "com.brindle.QxRTCPlugin.zelt.placeholder";
constexpr std::chrono::nanoseconds kPushInterval(66666666);  // 15 frames a second
constexpr std::chrono::nanoseconds kPushLeeway(0);
constexpr double kNanosecondsPerSecond = 1e9;
constexpr size_t kBitsPerComponent = 8;

constexpr int kDesktopCaptureType = 1;
constexpr int kScreenAudioBitrate = 64000;
constexpr int kDefaultScreenHeight = 720;
constexpr int kDefaultScreenFrameRate = 20;
constexpr int kDefaultScreenKbps = 600;
constexpr int64_t kBitsPerKilobit = 1000;
// The shape of the default screen stream when there is no main screen.
constexpr double kFallbackScreenAspect = 16.0 / 9.0;
constexpr const char* kStopScreenShare = "StopScreenShare";

int64_t MediaTimeNs() { return static_cast<int64_t>(CACurrentMediaTime() * kNanosecondsPerSecond); }

// Within 0..INT32_MAX: the SDK takes ints, and no size or rate is negative.
int ClampToSdkInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

int ClampToSdkInt(double value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int>(value);
}

// The picture drawn into a new 32-bit ARGB pixel buffer, which the caller
// owns; null when no bitmap context can be made over it.
CVPixelBufferRef pixelBufferWithImage(const ns::BitmapImageRep& image) {
  const size_t width = static_cast<size_t>(std::max(image.pixelsWide(), 0L));
  const size_t height = static_cast<size_t>(std::max(image.pixelsHigh(), 0L));
  CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
  ns::Value attributes = ns::Value::Dictionary();
  attributes.set(kCVPixelBufferCGImageCompatibilityKey, ns::Value::Bool(true));
  attributes.set(kCVPixelBufferCGBitmapContextCompatibilityKey, ns::Value::Bool(true));
  CVPixelBufferRef buffer = nullptr;
  if (CVPixelBufferCreate(kCFAllocatorDefault, width, height, kCVPixelFormatType_32ARGB, attributes, &buffer) !=
      kCVReturnSuccess) {
    buffer = nullptr;
  }
  CVPixelBufferLockBaseAddress(buffer, 0);
  CGContextRef context =
      CGBitmapContextCreate(CVPixelBufferGetBaseAddress(buffer), width, height, kBitsPerComponent,
                            CVPixelBufferGetBytesPerRow(buffer), space, kCGImageAlphaNoneSkipFirst);
  if (context == nullptr) {
    ns::Log("could not create context");
    CVPixelBufferUnlockBaseAddress(buffer, 0);
    CVPixelBufferRelease(buffer);
    CGColorSpaceRelease(space);
    return nullptr;
  }
  ns::GraphicsContext::saveGraphicsState();
  ns::GraphicsContext::setCurrentContext(ns::GraphicsContext::graphicsContextWithCGContext(context, false));
  image.drawInRect(ns::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)});
  ns::GraphicsContext::restoreGraphicsState();
  CVPixelBufferUnlockBaseAddress(buffer, 0);
  CGColorSpaceRelease(space);
  CGContextRelease(context);
  return buffer;
}

// The plug-in bundle's placeholder picture in a new pixel buffer, or null.
CVPixelBufferRef PlaceholderPixelBuffer() {
  const std::optional<ns::Bundle> bundle = ns::Bundle::bundleWithIdentifier(QXRTC_PLUGIN_BUNDLE_IDENTIFIER);
  const std::optional<std::string> path =
      bundle ? bundle->pathForResource(kPlaceholderName, kPlaceholderType) : std::nullopt;
  const std::shared_ptr<ns::Image> image = path ? ns::Image::initWithContentsOfFile(*path) : nullptr;
  const std::shared_ptr<ns::BitmapImageRep> representation =
      image ? ns::BitmapImageRep::imageRepWithData(image->TIFFRepresentation()) : nullptr;
  if (!representation) {
    ns::Log("The placeholder picture %s.%s cannot be read", kPlaceholderName, kPlaceholderType);
    return nullptr;
  }
  return pixelBufferWithImage(*representation);
}

// A frame that owns its pixel buffer: the frame's last reference releases
// both.
std::shared_ptr<ZeltVideoFrame> FrameOwningBuffer(CVPixelBufferRef buffer) {
  std::shared_ptr<ZeltVideoFrame> frame(new ZeltVideoFrame(), [](ZeltVideoFrame* owned) {
    CVPixelBufferRelease(owned->textureBuf());
    delete owned;
  });
  frame->setTextureBuf(buffer);
  return frame;
}

int32_t IntForKey(const ns::Value& dictionary, const char* key) {
  return dictionary.get(key).value_or(ns::Value()).intValue();
}

ZeltStreamConfig ScreenStreamConfig(const ns::Value& configs) {
  ZeltStreamConfig config;
  config.setPushWidth(ClampToSdkInt(int64_t{IntForKey(configs, "w")}));
  config.setPushHeight(ClampToSdkInt(int64_t{IntForKey(configs, "h")}));
  config.setVideoFrameRate(ClampToSdkInt(int64_t{IntForKey(configs, "fps")}));
  config.setVideoBitrate(ClampToSdkInt(int64_t{IntForKey(configs, "kbps")} * kBitsPerKilobit));
  config.setAudioBitrate(kScreenAudioBitrate);
  return config;
}

long KeyWindowNumber() {
  const std::optional<ns::Window> window = ns::Application::sharedApplication().keyWindow();
  return window ? window->windowNumber() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// What the camera stream shows

void VideoEngineZelt::ShowCameraStreamLocked(const CaptureDevices& devices, Announce announce) {
  // The element has gone: a late report changes nothing.
  if (_isDestroyed) return;
  const bool broadcasting = _clientRole == kRoleBroadcaster;
  const bool published = broadcasting && IsInRoomLocked();
  const bool capture = (broadcasting || _isPreviewing) && !_isPageCameraOff && devices.cameraAvailable;
  const bool push = published && !capture;
  const bool missing = push && !devices.cameraAvailable;
  const bool tell = !devices.cameraAvailable &&
                    (announce == Announce::kMissingCamera || (missing && !_standsInForMissingCamera));
  _standsInForMissingCamera = missing;

  // Never both: the push stops before capture starts, capture before the
  // push starts.
  if (capture) {
    stopPushVideoTimer();
    _publisher->startCapture();
  } else {
    _publisher->stopCapture();
    // A broadcaster's preview shows the picture in the camera's place.
    if (broadcasting) _publisher->setImagePreview(true);
    if (push) {
      startPushVideoTimer();
    } else {
      stopPushVideoTimer();
    }
  }
  if (tell) NotifyVolumesChangedLocked(devices.cameraNotAvailable);

  _showsCamera = capture;
  if (ns::RunLoop::isMainThread()) {
    MirrorLocalViewsLocked();
    return;
  }
  // The video elements belong to the main thread: an SDK thread hands the
  // change over, and the main thread applies the rule's answer of then.
  dispatch::async(dispatch::get_main_queue(), [weak = weak_from_this()] {
    if (std::shared_ptr<VideoEngineZelt> self = weak.lock()) self->MirrorLocalViews();
  });
}

void VideoEngineZelt::ShowCameraStream() {
  const CaptureDevices devices = AskCaptureDevices();
  pp::AutoLock lock(_lock);
  ShowCameraStreamLocked(devices, Announce::kIfNewlyMissing);
}

bool VideoEngineZelt::IsLocalViewLocked(const ZeltVideoSinker& sinker) const {
  if (&sinker == _cameraRenderer.get()) return true;
  return _localUserId != 0 && sinker.getSinkerUID() == static_cast<uint32_t>(_localUserId) &&
         std::string_view(sinker.getSinkerStreamMark()) == kQxCameraStreamMark;
}

void VideoEngineZelt::MirrorLocalViewsLocked() {
  // Handed over before onDestroy, it finds elements that may have gone.
  if (_isDestroyed) return;
  for (const std::shared_ptr<ZeltVideoSinker>& sinker : _videoSinkers) {
    if (IsLocalViewLocked(*sinker)) sinker->setIsMirror(_showsCamera);
  }
}

void VideoEngineZelt::MirrorLocalViews() {
  pp::AutoLock lock(_lock);
  MirrorLocalViewsLocked();
}

// ---------------------------------------------------------------------------
// Placeholder picture

void VideoEngineZelt::publishImageStream() { SetPageCameraOff(true); }

void VideoEngineZelt::unpublishImageStream() { SetPageCameraOff(false); }

void VideoEngineZelt::SetPageCameraOff(bool off) {
  const CaptureDevices devices = AskCaptureDevices();
  pp::AutoLock lock(_lock);
  _isPageCameraOff = off;
  ShowCameraStreamLocked(devices, Announce::kIfNewlyMissing);
}

std::shared_ptr<dispatch::Queue> VideoEngineZelt::frameQueue() {
  if (!_frameQueue) _frameQueue = dispatch::queue_create(kFrameQueueLabel);
  return _frameQueue;
}

void VideoEngineZelt::startPushVideoTimer() {
  if (_timer) return;
  {
    pp::AutoLock gate(_pushGate);
    _isPushGateOpen = true;
  }
  _timer = dispatch::TimerSource::create(frameQueue(), true);
  _timer->setTimer(std::chrono::nanoseconds(0), kPushInterval, kPushLeeway);
  _timer->setEventHandler([weak = weak_from_this()] {
    if (std::shared_ptr<VideoEngineZelt> self = weak.lock()) self->PushPlaceholderFrame();
  });
  _timer->resume();
}

void VideoEngineZelt::stopPushVideoTimer() {
  if (!_timer) return;
  _timer->cancel();
  _timer.reset();
  // Waits for a push under way: once the rule has stopped the placeholder
  // (a leave, the camera back), no frame of it follows.
  pp::AutoLock gate(_pushGate);
  _isPushGateOpen = false;
}

void VideoEngineZelt::PushPlaceholderFrame() {
  {
    pp::AutoLock gate(_pushGate);
    // A firing that began as the placeholder stopped pushes nothing.
    if (!_isPushGateOpen) return;
  }
  // Read, decoded and drawn once, here on the frame queue, the only place
  // that touches the frame.
  if (!_videoFrame) _videoFrame = FrameOwningBuffer(PlaceholderPixelBuffer());
  _videoFrame->setTimeStampNs(MediaTimeNs());
  // Not under _lock: the SDK converts the picture in the push.
  pp::AutoLock gate(_pushGate);
  if (_isPushGateOpen) _publisher->pushVideoWithVideoFrame(_videoFrame);
}

// ---------------------------------------------------------------------------
// Screen stream

void VideoEngineZelt::setScreenStreamConfigs(const ns::Value& configs) {
  pp::AutoLock lock(_lock);
  _recStreamConfigs = configs;
}

ns::Value VideoEngineZelt::DefaultScreenStreamConfigs() const {
  const std::optional<ns::Screen> screen = ns::Screen::mainScreen();
  const ns::Rect frame = screen ? screen->frame() : ns::Rect{};
  const double aspect = frame.width > 0 && frame.height > 0 ? frame.width / frame.height : kFallbackScreenAspect;
  ns::Value configs = ns::Value::Dictionary();
  configs.set("w", ns::Value::Number(ClampToSdkInt(aspect * kDefaultScreenHeight)));
  configs.set("h", ns::Value::Number(kDefaultScreenHeight));
  configs.set("fps", ns::Value::Number(kDefaultScreenFrameRate));
  configs.set("kbps", ns::Value::Number(kDefaultScreenKbps));
  return configs;
}

void VideoEngineZelt::publishScreenStream() {
  pp::AutoLock lock(_lock);
  if (!IsJoinedLocked() || _screenPublisher) return;
  if (!_recStreamConfigs) _recStreamConfigs = DefaultScreenStreamConfigs();
  std::shared_ptr<ZeltSendStream> stream =
      _unionRTCKit->addDesktopStreamWithCaptureType(kDesktopCaptureType, ScreenStreamConfig(*_recStreamConfigs));
  if (!stream) {
    ns::Log("The SDK made no screen stream");
    return;
  }
  _screenPublisher = stream;
  stream->setUserData(kQxScreenStreamMark);
  stream->selectSource(KeyWindowNumber());
  stream->publishStreamWithAudioMute(true);
}

void VideoEngineZelt::unpublishScreenStream() {
  pp::AutoLock lock(_lock);
  UnpublishScreenStreamLocked();
}

void VideoEngineZelt::UnpublishScreenStreamLocked() {
  if (!_screenPublisher) return;
  const std::shared_ptr<ZeltSendStream> stream = std::move(_screenPublisher);
  _screenPublisher.reset();
  stream->unpublishStream();
  if (_unionRTCKit) _unionRTCKit->removeSendStream(stream);
}

void VideoEngineZelt::onStopScreenStream() {
  pp::AutoLock lock(_lock);
  OnStopScreenStreamLocked();
}

void VideoEngineZelt::OnStopScreenStreamLocked() {
  UnpublishScreenStreamLocked();
  static const std::string kStopped = NotifyEvent("screenStreamDidStop").JSONString();
  PostMessageLocked(kStopped);
}

void VideoEngineZelt::stopScreenStream() {
  pp::AutoLock lock(_lock);
  StopScreenStreamLocked();
}

void VideoEngineZelt::StopScreenStreamLocked() {
  if (!_screenPublisher) return;
  OnStopScreenStreamLocked();
  PostStopScreenShare();
}

void VideoEngineZelt::PostStopScreenShare() {
  ns::DistributedNotificationCenter::defaultCenter().postNotificationName(kStopScreenShare, std::string(),
                                                                          std::nullopt, true);
}
