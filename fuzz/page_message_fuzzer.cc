// Turns bytes into page values and posts them to the engine element, for
// each engine type. Run by scripts/test for a bounded time; longer runs:
//
//   build-asan/fuzz/page_message_fuzzer -max_total_time=3600 fuzz/corpus/page_message
//
// The first byte picks the engine type; the rest is a value tree built by
// PageValueDecoder, whose dictionaries favour the page protocol's own
// commands and keys.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Host.h"
#include "ppapi/c/ppp.h"

namespace {

// At this depth a dictionary or array choice becomes null, so recursion stays bounded whatever the
// bytes are.
constexpr int kMaxDepth = 12;
// Caps entries per dictionary and elements per array; each loop also stops once the bytes run out.
constexpr size_t kMaxEntries = 12;
// Elements are made afresh now and then, so state from earlier inputs is
// exercised without growing without bound.
constexpr int kMessagesPerElement = 500;

// PickValueInArray chooses by consumed bytes, so the command entry mostly names something the page
// protocol uses.
constexpr std::array<const char*, 18> kCommands = {
    "preview", "previewRemote", "joinChannel", "joinChannelSilent", "muteLocalAudioStream", "deviceChanged",
    "leaveChannel", "setVideoProfile", "changeRole", "getDeviceList", "msg-w2n-set-microphone-volume",
    "msg-w2n-set-speaker-volume", "msg_w2n_set_video_enable", "msg_w2n_network_protocol_set",
    "msg_w2n_network_line_set", "msg_w2n_comfirm_stopRecStream", "msg_w2n_set_recConfig", "Preview"};

constexpr std::array<const char*, 29> kKeys = {
    "uid", "uId", "cId", "cKey", "streamMark", "isTeacher", "isGuest", "cameraDeviceId", "microphoneDeviceId",
    "speakerDeviceId", "isMute", "size", "roleType", "enableVideo", "enableCameraMask", "currentCameraDeviceId",
    "currentMicrophoneDeviceId", "currentSpeakerDeviceId", "deviceId", "volume", "enable", "noComfirm", "type",
    "curLine", "h", "w", "fps", "kbps", "command"};

// Builds PP_Var trees from the fuzz bytes through the host's VarTracker. Each var it makes is
// either returned or stored in a container and then released, so the caller holds one reference to
// the result.
class PageValueDecoder {
 public:
  PageValueDecoder(FuzzedDataProvider& data, host::VarTracker& vars) : data_(data), vars_(vars) {}

  // The command entry is set first, but Fill may set command again, since kKeys lists it.
  PP_Var Message() {
    PP_Var message = vars_.MakeDictionary();
    Set(message, "command", vars_.MakeString(data_.PickValueInArray(kCommands)));
    Fill(message, 0);
    return message;
  }

 private:
  // Releases both the key and the value after the dictionary holds them, so callers pass a fresh
  // var and must not release it again.
  void Set(PP_Var dict, const std::string& key, PP_Var value) {
    PP_Var k = vars_.MakeString(key);
    vars_.DictionarySet(dict, k, value);
    vars_.Release(k);
    vars_.Release(value);
  }

  // The entry count is read first, from 0 to kMaxEntries. Half the keys come from kKeys, and the
  // rest are arbitrary strings of up to 16 bytes.
  void Fill(PP_Var dict, int depth) {
    const size_t entries = data_.ConsumeIntegralInRange<size_t>(0, kMaxEntries);
    for (size_t i = 0; i < entries && data_.remaining_bytes() > 0; ++i) {
      const std::string key = data_.ConsumeBool() ? data_.PickValueInArray(kKeys) : data_.ConsumeRandomLengthString(16);
      Set(dict, key, Value(depth + 1));
    }
  }

  // Choices 4 and 7 bias toward small integers and known stream marks, and 8 and 9 make kinds that
  // a JSON message never holds. FuzzedDataProvider returns the range minimum once the bytes are
  // exhausted, so exhausted input yields undefined.
  PP_Var Value(int depth) {
    switch (data_.ConsumeIntegralInRange<int>(0, 11)) {
      case 0: return PP_MakeUndefined();
      case 1: return PP_MakeNull();
      case 2: return PP_MakeBool(PP_FromBool(data_.ConsumeBool()));
      case 3: return PP_MakeInt32(data_.ConsumeIntegral<int32_t>());
      case 4: return PP_MakeInt32(data_.ConsumeIntegralInRange<int32_t>(-2, 1200));
      case 5: return PP_MakeDouble(data_.ConsumeFloatingPoint<double>());
      case 6: return vars_.MakeString(data_.ConsumeRandomLengthString(64));
      case 7: return vars_.MakeString(data_.PickValueInArray({"Cam", "Rec", "TCP", "", "cam"}));
      case 8: return vars_.MakeObject();
      case 9: return vars_.MakeArrayBuffer({1, 2});
      case 10: {
        if (depth >= kMaxDepth) return PP_MakeNull();
        PP_Var dict = vars_.MakeDictionary();
        Fill(dict, depth);
        return dict;
      }
      default: {
        if (depth >= kMaxDepth) return PP_MakeNull();
        PP_Var array = vars_.MakeArray();
        const uint32_t length = data_.ConsumeIntegralInRange<uint32_t>(0, kMaxEntries);
        for (uint32_t i = 0; i < length && data_.remaining_bytes() > 0; ++i) {
          PP_Var element = Value(depth + 1);
          vars_.ArraySet(array, i, element);
          vars_.Release(element);
        }
        return array;
      }
    }
  }

  FuzzedDataProvider& data_;
  host::VarTracker& vars_;
};

// One host for the whole run, with at most one engine element alive: slot 0 embeds engine type 0
// and slot 1 embeds engine type 2.
struct Page {
  host::Host host;
  std::optional<PP_Instance> engines[2];
  int messages[2] = {0, 0};

  Page() {
    std::string error;
    // Without the plug-in no input means anything, so the process traps at once.
    if (!host.AttachPlugin({&PPP_InitializeModule, &PPP_GetInterface, &PPP_ShutdownModule}, &error)) __builtin_trap();
  }

  // Once a slot has counted kMaxEntries-independent kMessagesPerElement posts, its element is
  // removed and embedded afresh. Using a slot removes the other slot's element first. It returns 0
  // if the embed was refused.
  PP_Instance Engine(int slot) {
    const int type = slot == 0 ? 0 : 2;
    if (engines[slot] && messages[slot]++ >= kMessagesPerElement) {
      host.Remove(*engines[slot]);
      engines[slot].reset();
      messages[slot] = 0;
    }
    if (engines[1 - slot]) {  // one engine element at a time
      host.Remove(*engines[1 - slot]);
      engines[1 - slot].reset();
    }
    if (!engines[slot]) {
      engines[slot] = host.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", std::to_string(type)}});
    }
    return engines[slot].value_or(0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // Never deleted, so the host and its engine element carry state from one input to the next.
  static Page* page = new Page();  // lives for the fuzzing run
  FuzzedDataProvider data(bytes, size);
  // One byte picks the slot; the next picks either a dictionary message or a plain string of up to
  // 8 bytes.
  const int slot = data.ConsumeBool() ? 1 : 0;
  const PP_Instance engine = page->Engine(slot);
  PageValueDecoder decoder(data, page->host.vars());
  page->host.PostToPlugin(engine, data.ConsumeBool() ? decoder.Message()
                                                     : page->host.vars().MakeString(data.ConsumeRandomLengthString(8)));
  // Pumps the host with a zero time budget after each post.
  page->host.RunFor(std::chrono::milliseconds(0));
  return 0;
}
