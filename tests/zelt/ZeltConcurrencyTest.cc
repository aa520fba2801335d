// The SDK's callbacks on its own thread against the adapter's operations
// on the main thread, and against the engine element going away. The
// thread-sanitizer build finds what these would race on.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ZeltFixture.h"
#include "media_control.h"

namespace {

using nlohmann::json;

constexpr uint32_t kLocal = 1001;
constexpr int kRounds = 150;

// Another thread plays remote users coming, muting and going, with
// warnings in between, until told to stop (or for kRounds rounds).
class RemoteTraffic {
 public:
  explicit RemoteTraffic(bool endless) : endless_(endless) {
    thread_ = std::thread([this] { Run(); });
  }
  ~RemoteTraffic() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool done() const { return done_; }

 private:
  void Run() {
    for (int round = 0; !stop_ && (endless_ || round < kRounds); ++round) {
      const uint32_t uid = 7 + static_cast<uint32_t>(round % 3);
      zelt::control::RemoteJoin(uid, round % 2 ? "Rec" : "Cam", {64, 48, zelt::control::Pattern::kQuadrants, 0});
      zelt::control::RemoteMute(uid, "Cam", round % 4 == 0);
      zelt::control::RaiseWarning(round);
      if (round % 5 == 4) zelt::control::RemoteLeave(uid, std::nullopt);
      std::this_thread::yield();
    }
    done_ = true;
  }

  const bool endless_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

using ZeltConcurrencyTest = ZeltFixture;

TEST_F(ZeltConcurrencyTest, CallbacksAndOperationsShareTheAdaptersState) {
  Post(engine_id_, {{"command", "preview"}, {"uid", kLocal}});
  Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
  WaitForPage("didJoinChannel");
  RemoteTraffic traffic(false);
  int round = 0;
  RunUntil(
      [&] {
        const uint32_t uid = 7 + static_cast<uint32_t>(round % 3);
        Post(engine_id_, {{"command", "previewRemote"}, {"uid", uid}, {"streamMark", round % 2 ? "Rec" : "Cam"}});
        Post(engine_id_, {{"command", "muteLocalAudioStream"}, {"isMute", round % 2}});
        Post(engine_id_, {{"command", "changeRole"}, {"uid", kLocal}, {"roleType", 1 + round % 2}, {"enableVideo", 1}});
        Post(engine_id_, {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Rec"}, {"enable", true}});
        if (round % 7 == 6) {
          Post(engine_id_, {{"command", "leaveChannel"}});
          Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
        }
        ++round;
        return traffic.done();
      },
      std::chrono::seconds(60));
  traffic.Stop();
  zelt::control::Flush();
  for (const json& event : TakePage()) EXPECT_TRUE(event.is_object()) << event;
}

TEST_F(ZeltConcurrencyTest, NothingReachesThePageOnceTheEngineElementHasGone) {
  JoinQuietly(kLocal);
  kit()->enableAudioVolumeIndicationWithInterval(10, 3);
  RemoteTraffic traffic(true);
  WaitForPage("remoteUserJoined");
  host_->Remove(engine_id_);
  const size_t posted = host_->PageTexts(engine_id_).size();
  EXPECT_FALSE(zelt::control::EngineRunning());
  // The SDK's threads ended with the element: nothing can come later.
  traffic.Stop();
  EXPECT_EQ(host_->PageTexts(engine_id_).size(), posted);
}

TEST_F(ZeltConcurrencyTest, ThePlaceholderStartsOnEitherThreadAndEndsWithTheEngineElement) {
  // Without a camera every join starts the placeholder on the SDK's thread,
  // while the page switches it off and on from the main thread.
  media::control::SetAuthorizationStatus(av::AVMediaTypeVideo, av::AVAuthorizationStatusDenied);
  const PP_Instance local = EmbedVideo(kLocal, "Cam");
  host_->ChangeView(local, 160, 120);
  Post(engine_id_, {{"command", "preview"}, {"uid", kLocal}});
  int round = 0;
  RunUntil(
      [&] {
        if (round % 4 == 0) {
          Post(engine_id_, {{"command", "leaveChannel"}});
          Post(engine_id_, {{"command", "joinChannel"}, {"uId", kLocal}, {"cId", "room-1"}});
        }
        Post(engine_id_, {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Cam"}, {"enable", round % 3 == 0}});
        ++round;
        return round >= kRounds;
      },
      std::chrono::seconds(60));
  // The element goes while frames are pushed: the timer, its queue and the
  // frame go with it.
  Post(engine_id_, {{"command", "msg_w2n_set_video_enable"}, {"streamMark", "Cam"}, {"enable", false}});
  const auto pushed = [] {
    const zelt::control::EngineState state = zelt::control::State();
    return state.sendStreams.empty() ? uint64_t{0} : state.sendStreams[0].pushedFrames;
  };
  const uint64_t before = pushed();
  RunUntil([&] { return pushed() > before; });
  host_->Remove(engine_id_);
  EXPECT_FALSE(zelt::control::EngineRunning());
}

}  // namespace
