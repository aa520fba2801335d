// The real QxRTCPlugin.so in the page host, over both simulated engines, on
// a seeded random schedule: page commands (previews, joins and leaves, roles,
// streams, devices, volumes, network), remote users joining and leaving with
// camera and screen streams, video elements made, resized, context-lost and
// removed, and the engine element replaced. Meanwhile the stand-ins' own
// threads deliver frames and callbacks, and a steering thread moves the
// simulated room and devices. Each engine element lives a set number of
// rounds and is sure to be set up (preview), joined, shared and left before
// it is removed, whatever else the dice do meanwhile. No sanitizer report,
// every text posted to the page is a JSON object, no page value outlives
// the module, nothing of an engine element goes on in the engines once it
// is gone, while it lives its engine follows what the page told it (mute,
// camera word, remote views), and a step about another view leaves the
// local camera as it was (LeftBehind.h).
//
// Each case runs at least its rounds (every engine type met several times
// from set-up to teardown) and at least BRINDLE_STRESS_SECONDS (default 3);
// BRINDLE_STRESS_ROUNDS raises the rounds. BRINDLE_STRESS_SEED repeats a
// run's schedules (the steering thread's timing against the main thread
// still varies).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Host.h"
#include "LeftBehind.h"
#include "SimRouter.h"
#include "StressSettings.h"
#include "agora_control.h"
#include "media_control.h"
#include "zelt_control.h"

namespace {

using nlohmann::json;

constexpr uint32_t kLocalUid = 1001;
constexpr uint32_t kFirstRemoteUid = 2;
constexpr uint32_t kRemoteUsers = 6;
constexpr size_t kMaxVideoElements = 12;
constexpr int kDefaultSeconds = 3;
constexpr size_t kBadTextsKept = 5;
// An engine element lives this many rounds: set up in its first, joined in
// its second, sharing from its third, leaving in its last.
constexpr int kRoundsPerEngine = 5;
// Engine elements of each engine type a case makes at least, one after
// the other.
constexpr int kEnginesPerType = 3;
// The first few steps after which a check fails are reported.
constexpr int kReports = 5;
// How many steering steps may wait for the steering thread.
constexpr int kMaxPendingSteps = 2;

// A seeded source of random choices.
class Dice {
 public:
  explicit Dice(unsigned seed) : random_(seed) {}

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  T Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }
  std::mt19937& engine() { return random_; }

 private:
  std::mt19937 random_;
};

uint32_t RemoteUid(Dice& dice) { return kFirstRemoteUid + static_cast<uint32_t>(dice.Below(kRemoteUsers)); }
// Now and then a mark that a page or another user should not send: it must
// still come back as JSON.
std::string Mark(Dice& dice) {
  const int roll = dice.Below(100);
  if (roll < 65) return "Cam";
  if (roll < 95) return "Rec";
  return dice.Pick<std::string>({"Cam\"}", "R\\ec\n", "\xe5\xb1\x8f\xe5\xb9\x95", "\x01\x7f",
                                 "\xff\xfeRec", std::string(40, 'M')});
}

// One sim step that moves the room, the camera, the connection or the
// devices; the running engine takes what it knows and refuses the rest.
// Remote users come and go most.
json SimStep(Dice& dice) {
  const int roll = dice.Below(16);
  if (roll < 5) {
    return {{"sim", "remote_join"},  {"uid", RemoteUid(dice)},        {"stream", Mark(dice)},
            {"width", 2 * dice.Between(20, 160)}, {"height", 2 * dice.Between(15, 120)},
            {"rotation", 90 * dice.Below(4)}};
  }
  if (roll < 8) {
    if (dice.Chance(50)) return {{"sim", "remote_leave"}, {"uid", RemoteUid(dice)}};
    return {{"sim", "remote_leave"}, {"uid", RemoteUid(dice)}, {"stream", Mark(dice)}};
  }
  if (roll < 9) {
    return {{"sim", "remote_mute"}, {"uid", RemoteUid(dice)}, {"stream", Mark(dice)}, {"mute", dice.Chance(50)}};
  }
  if (roll < 10) {
    return {{"sim", "camera"}, {"width", 2 * dice.Between(20, 160)}, {"height", 2 * dice.Between(15, 120)},
            {"rotation", 90 * dice.Below(4)}};
  }
  if (roll < 11) {
    return {{"sim", "connection"},
            {"state", dice.Pick<std::string>({"lost", "rejoin", "rejoin", "interrupted", "banned"})}};
  }
  if (roll < 12) {
    return {{"sim", dice.Chance(50) ? "engine_warning" : "engine_error"}, {"code", dice.Between(1, 1800)}};
  }
  // A second device of each kind comes and goes.
  const json device = dice.Pick<json>({{{"kind", "camera"}, {"id", "camera-2"}},
                                       {{"kind", "microphone"}, {"id", "microphone-2"}},
                                       {{"kind", "speaker"}, {"id", "63"}}});
  json step = {{"sim", roll < 14 ? "device_plug" : "device_unplug"}};
  step.update(device);
  return step;
}

// One page message to the engine element.
json PageCommand(Dice& dice) {
  switch (dice.Below(16)) {
    case 0:
      return {{"command", "preview"},
              {"uid", kLocalUid},
              {"isTeacher", dice.Below(2)},
              {"isGuest", dice.Chance(10) ? 1 : 0},
              {"cameraDeviceId", dice.Pick<std::string>({"camera-1", "camera-2", ""})},
              {"microphoneDeviceId", "microphone-1"},
              {"speakerDeviceId", dice.Pick<std::string>({"41", "57"})}};
    case 1:
    case 2:
      return {{"command", "previewRemote"}, {"uid", RemoteUid(dice)}, {"streamMark", Mark(dice)}};
    case 3:
      return {{"command", dice.Chance(50) ? "joinChannel" : "joinChannelSilent"},
              {"uId", kLocalUid},
              {"cId", "room-1"},
              {"cKey", "key"}};
    case 4:
      return {{"command", "leaveChannel"}};
    case 5:
      return {{"command", "changeRole"},
              {"uid", kLocalUid},
              {"roleType", 1 + dice.Below(2)},
              {"enableVideo", dice.Below(2)},
              {"enableCameraMask", dice.Chance(30)}};
    case 6:
      return {{"command", "msg_w2n_set_video_enable"},
              {"enable", dice.Chance(50)},
              {"streamMark", Mark(dice)},
              {"noComfirm", dice.Chance(50)}};
    case 7:
      return {{"command", "muteLocalAudioStream"}, {"isMute", dice.Below(2)}};
    case 8:
      return {{"command", "setVideoProfile"}, {"size", dice.Below(5)}};
    case 9:
      return {{"command", "getDeviceList"}};
    case 10:
      return {{"command", "deviceChanged"},
              {"currentCameraDeviceId", dice.Pick<std::string>({"camera-1", "camera-2"})},
              {"currentMicrophoneDeviceId", dice.Pick<std::string>({"microphone-1", "microphone-2"})},
              {"currentSpeakerDeviceId", dice.Pick<std::string>({"41", "57", "63"})}};
    case 11:
      return {{"command", dice.Chance(50) ? "msg-w2n-set-microphone-volume" : "msg-w2n-set-speaker-volume"},
              {"deviceId", dice.Pick<std::string>({"microphone-1", "41", "57"})},
              {"volume", dice.Between(0, 255)}};
    case 12:
      return {{"command", "msg_w2n_network_protocol_set"}, {"type", dice.Below(3)}};
    case 13:
      return {{"command", "msg_w2n_network_line_set"}, {"curLine", dice.Below(4)}};
    case 14:
      return {{"command", "msg_w2n_set_recConfig"}, {"h", dice.Pick<int>({360, 720, 1080})}, {"fps", 10}};
    default:
      return {{"command", "msg_w2n_comfirm_stopRecStream"}};
  }
}

// Sees every text posted to the page, on whatever thread posts it (the
// host calls its event sink one event at a time), and keeps the first few
// that are not a JSON object.
class PageTextChecker {
 public:
  void See(const host::HostEvent& event) {
    if (event.kind != host::HostEvent::Kind::kPage) return;
    const bool object = event.is_text && json::parse(event.text, nullptr, false).is_object();
    std::lock_guard<std::mutex> lock(mutex_);
    ++seen_;
    if (object || bad_.size() >= kBadTextsKept) return;
    bad_.push_back(event.is_text ? event.text : "a value that is not text: " + event.value.dump());
  }
  size_t seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  std::vector<std::string> bad() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bad_;
  }

 private:
  mutable std::mutex mutex_;
  size_t seen_ = 0;               // guarded by mutex_
  std::vector<std::string> bad_;  // guarded by mutex_
};

// A thread that plays random sim steps while the main thread works, one
// for each step the main thread permits. It steers only the stand-ins
// (every control surface it uses may be called from any thread), never
// the host.
class SteeringThread {
 public:
  SteeringThread(const host::SimRouter& router, host::Host& host, unsigned seed)
      : router_(router), host_(host), dice_(seed), thread_([this] { Run(); }) {}
  ~SteeringThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void Permit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      permits_ = std::min(permits_ + 1, kMaxPendingSteps);
    }
    wake_.notify_one();
  }
  int steps() const { return steps_.load(); }

 private:
  void Run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || permits_ > 0; });
        if (stopping_) return;
        --permits_;
      }
      // Refusals (a user already there, no engine right now) are part of
      // the game; only the plug-in's behaviour is checked.
      router_.Dispatch(SimStep(dice_), host_);
      ++steps_;
    }
  }

  const host::SimRouter& router_;
  host::Host& host_;  // passed through to the verbs; engine and device verbs leave it alone
  Dice dice_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int permits_ = 0;        // guarded by mutex_
  bool stopping_ = false;  // guarded by mutex_
  std::atomic<int> steps_{0};
  std::thread thread_;  // last: starts once the rest is made
};

struct StressCase {
  const char* name;
  std::vector<int> engine_types;  // each engine element made takes one of these
};

class EngineStressTest : public ::testing::TestWithParam<StressCase> {
 protected:
  void SetUp() override {
    agora::control::Reset();
    media::control::Reset();
    host_.SetEventSink([this](const host::HostEvent& event) { checker_.See(event); });
    std::string error;
    ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error)) << error;
  }
  void TearDown() override {
    host_.ShutdownModule();
    host_.SetEventSink(nullptr);
    agora::control::Reset();
  }

  void EmbedEngine() {
    // In turn, so that each type is met as often as the others.
    const std::vector<int>& types = GetParam().engine_types;
    engine_type_ = types[static_cast<size_t>(engines_made_) % types.size()];
    const host::Attributes attributes = {{"type", "application/x-rtc-engine"},
                                         {"enginetype", std::to_string(engine_type_)}};
    const std::optional<PP_Instance> engine = host_.Embed(attributes);
    ASSERT_TRUE(engine.has_value()) << "engine type " << engine_type_;
    page_.Embedded(engine, attributes);
    engine_ = *engine;
    ++engines_made_;
  }

  // A page message to the engine element.
  void Post(const json& message) {
    last_command_ = message.dump(-1, ' ', false, json::error_handler_t::replace);
    Report(last_command_, page_.Post(host_, engine_, message, [&] { host_.PostJsonToPlugin(engine_, message); }));
  }

  // What a check found after a step, for the first few.
  void Report(const std::string& after, const std::vector<std::string>& wrong) {
    if (wrong.empty() || reports_ >= kReports) return;
    ++reports_;
    ADD_FAILURE() << "engine element " << engines_made_ << " (type " << engine_type_ << "), after " << after
                  << ": " << ::testing::PrintToString(wrong);
  }

  // The engine element goes (taking the plug-in's video elements with it;
  // the page's stay and keep being acted on) and a new one comes.
  void ReplaceEngine() {
    RemoveEngine();
    EmbedEngine();
  }

  void RemoveEngine() { Report("its removal", page_.Remove(host_, engine_)); }

  // What a classroom does with each engine element, one step a round:
  // preview with the camera's element and leave to capture, join, share
  // the screen, leave. The rest of each round is the dice's.
  void PlayPhase(int round_of_engine) {
    if (round_of_engine == 0) {
      SetUpPreview();
    } else if (round_of_engine == 1) {
      Post({{"command", "joinChannel"}, {"uId", kLocalUid}, {"cId", "room-1"}, {"cKey", "key"}});
      ++phases_.joins;
    } else if (round_of_engine == 2) {
      Post({{"command", "msg_w2n_set_recConfig"}, {"h", 360}, {"fps", 10}});
      Post({{"command", "msg_w2n_set_video_enable"}, {"enable", true}, {"streamMark", "Rec"}});
      ++phases_.shares;
    } else if (round_of_engine == kRoundsPerEngine - 1) {
      Post({{"command", "leaveChannel"}});
      ++phases_.leaves;
    }
  }

  void SetUpPreview() {
    for (const char* media : {"video", "audio"}) {
      router_.Dispatch({{"sim", "authorization"}, {"media", media}, {"status", av::AVAuthorizationStatusAuthorized}},
                       host_);
    }
    if (videos_.size() < kMaxVideoElements) EmbedVideo(std::to_string(kLocalUid), "Cam");
    Post({{"command", "preview"},
                                     {"uid", kLocalUid},
                                     {"isTeacher", 1},
                                     {"cameraDeviceId", "camera-1"},
                                     {"microphoneDeviceId", "microphone-1"},
                                     {"speakerDeviceId", "41"}});
    ++phases_.setups;
  }

  void EmbedVideo(const std::string& uid, const std::string& mark) {
    const host::Attributes attributes = {{"type", "application/x-rtc-video"}, {"uid", uid}, {"stream", mark}};
    const std::optional<PP_Instance> video = host_.Embed(attributes);
    page_.Embedded(video, attributes);
    if (!video) return;
    videos_.push_back(*video);
    Resize(*video);
  }

  void EmbedAnyVideo() {
    if (videos_.size() >= kMaxVideoElements) return;
    EmbedVideo(std::to_string(dice_.Chance(25) ? kLocalUid : RemoteUid(dice_)), Mark(dice_));
  }

  // Views and pictures stay small: under the sanitizers a round's cost is
  // mostly pixels, and rounds are what meet the engines' phases.
  void Resize(PP_Instance video) { host_.ChangeView(video, dice_.Between(40, 200), dice_.Between(30, 150)); }

  PP_Instance AnyVideo() { return videos_.empty() ? 0 : dice_.Pick(videos_); }

  void RemoveVideo() {
    if (videos_.empty()) return;
    const auto video = videos_.begin() + dice_.Below(static_cast<int>(videos_.size()));
    Report("a removal", page_.Remove(host_, *video));
    videos_.erase(video);
  }

  void PostCommand() {
    if (dice_.Chance(3)) {
      const char* text = "not a dictionary";
      Report("a page text", page_.Post(host_, engine_, text,
                                       [&] { host_.PostToPlugin(engine_, host_.vars().MakeString(text)); }));
      return;
    }
    Post(PageCommand(dice_));
  }

  void Authorize() {
    const int status = dice_.Chance(70) ? av::AVAuthorizationStatusAuthorized : dice_.Below(4);
    router_.Dispatch({{"sim", "authorization"}, {"media", dice_.Chance(50) ? "video" : "audio"}, {"status", status}},
                     host_);
  }

  enum class Action { kCommand, kSim, kAuthorize, kEmbed, kResize, kLoseContext, kRemove, kRun };
  static constexpr std::array<const char*, 8> kActionNames = {"a page command", "a sim step",  "an authorization",
                                                 "an embed",       "a resize",    "a lost context",
                                                 "a removal",      "a run of the loop"};

  void Do(Action action) {
    switch (action) {
      case Action::kCommand: PostCommand(); break;
      case Action::kSim: router_.Dispatch(SimStep(dice_), host_); break;
      case Action::kAuthorize: Authorize(); break;
      case Action::kEmbed: EmbedAnyVideo(); break;
      case Action::kResize:
        if (PP_Instance video = AnyVideo()) Resize(video);
        break;
      case Action::kLoseContext:
        if (PP_Instance video = AnyVideo()) host_.LoseContext(video);
        break;
      case Action::kRemove: RemoveVideo(); break;
      case Action::kRun: host_.RunFor(std::chrono::milliseconds(dice_.Between(1, 8))); break;
    }
    std::string after = kActionNames.at(static_cast<size_t>(action));
    if (action == Action::kCommand) after += " (the last one the engine element got: " + last_command_ + ")";
    Report(after, page_.Check(host_));
  }

  // How often each action comes in a round.
  static std::vector<Action> Round() {
    return {Action::kCommand, Action::kCommand, Action::kCommand, Action::kCommand, Action::kSim,
            Action::kSim,     Action::kEmbed,   Action::kEmbed,   Action::kResize,  Action::kLoseContext,
            Action::kRemove,  Action::kRun,     Action::kRun,     Action::kRun,     Action::kAuthorize};
  }

  // Everything goes, in the order a closing page lets it go.
  void CloseThePage() {
    for (PP_Instance video : videos_) Report("closing the page", page_.Remove(host_, video));
    videos_.clear();
    RemoveEngine();
    host_.ShutdownModule();
  }

  // The rounds a case runs at least: every engine type set up, joined,
  // shared, left and torn down several times.
  int MinimumRounds() const {
    const int rounds = kRoundsPerEngine * kEnginesPerType * static_cast<int>(GetParam().engine_types.size());
    return std::max(rounds, stress::EnvInt("BRINDLE_STRESS_ROUNDS", 0));
  }

  struct Phases {
    int setups = 0;
    int joins = 0;
    int shares = 0;
    int leaves = 0;
  };

  PageTextChecker checker_;  // before the host, which reports to it
  host::Host host_;
  host::SimRouter router_;
  Dice dice_{0};
  PP_Instance engine_ = 0;
  int engine_type_ = 0;  // of engine_
  std::vector<PP_Instance> videos_;  // the page's, whichever engine element they were made under
  // The steering thread moves the room while the page acts.
  session_checks::PageModel page_{/*room_moves_meanwhile=*/true};
  int engines_made_ = 0;
  int reports_ = 0;
  std::string last_command_;
  Phases phases_;
};

TEST_P(EngineStressTest, ThePageSurvivesEverythingAtOnce) {
  const int seconds = stress::StressSeconds(kDefaultSeconds);
  const unsigned seed = stress::StressSeed();
  SCOPED_TRACE("BRINDLE_STRESS_SEED=" + std::to_string(seed));
  dice_ = Dice(seed);
  EmbedEngine();

  int rounds = 0;
  const int minimum_rounds = MinimumRounds();
  {
    SteeringThread steering(router_, host_, seed + 1);
    // Whole rounds, so even a slow (sanitized) run does every action.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
      const int round_of_engine = rounds % kRoundsPerEngine;
      PlayPhase(round_of_engine);
      std::vector<Action> round = Round();
      std::shuffle(round.begin(), round.end(), dice_.engine());
      for (Action action : round) {
        Do(action);
        steering.Permit();
      }
      ++rounds;
      if (round_of_engine == kRoundsPerEngine - 1) ReplaceEngine();
      // Every text has been checked as it came; only the count matters now.
      host_.ClearEvents();
    } while (rounds < minimum_rounds || std::chrono::steady_clock::now() < deadline);
    RecordProperty("steering_steps", std::to_string(steering.steps()));
  }
  CloseThePage();

  EXPECT_EQ(checker_.bad(), std::vector<std::string>()) << "texts posted to the page that are not JSON objects";
  EXPECT_GT(checker_.seen(), 0u);
  EXPECT_EQ(host_.vars().LiveCount(), 0u) << "page values left alive after the module shut down";
  EXPECT_FALSE(zelt::control::EngineRunning()) << "the Zelt engine ends with its engine element";
  EXPECT_FALSE(agora::control::EngineInUse()) << "the Agora engine is let go with its engine element";
  EXPECT_GE(phases_.leaves, kEnginesPerType * static_cast<int>(GetParam().engine_types.size()))
      << "engine elements set up, joined, shared and left";
  RecordProperty("rounds", std::to_string(rounds));
  RecordProperty("engine_elements", std::to_string(engines_made_));
  RecordProperty("setups_joins_shares_leaves", std::to_string(phases_.setups) + " " + std::to_string(phases_.joins) +
                                                   " " + std::to_string(phases_.shares) + " " +
                                                   std::to_string(phases_.leaves));
  RecordProperty("page_texts", std::to_string(checker_.seen()));
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineStressTest,
                         ::testing::Values(StressCase{"Agora", {0}}, StressCase{"Zelt", {2}},
                                           StressCase{"Both", {0, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
