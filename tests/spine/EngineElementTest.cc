// The engine element's life: adapter, device manager, pump, notification,
// binding and teardown.

#include <gtest/gtest.h>

#include <functional>

#include "Foundation/RunLoop.h"
#include "OnceAPeriod.h"
#include "RunLoopPasses.h"
#include "PPApiRTCDeviceManager.h"
#include "PPApiRTCEngineFactory.h"
#include "PPApiRTCInstance.h"
#include "PPApiRTCModule.h"
#include "PPApiRTCVideoInstance.h"
#include "PluginFixture.h"
#include "VideoEngineAgora.h"
#include "VideoEngineZelt.h"

namespace {

// The engine element runs a pass of the platform run loop this often.
constexpr std::chrono::milliseconds kPumpPeriod(200);
using EngineElementTest = PluginFixture;

// Keeps only notification events, in the order the host recorded them.
std::vector<std::string> Notifications(const host::Host& host) {
  std::vector<std::string> names;
  for (const host::HostEvent& event : host.Events()) {
    if (event.kind == host::HostEvent::Kind::kNotification) names.push_back(event.text);
  }
  return names;
}

TEST(EngineFactoryTest, TypeTwoIsZeltEveryOtherTypeAgora) {
  struct Case {
    int64_t type;
    bool zelt;
  };
  for (const Case& c : {Case{2, true}, Case{0, false}, Case{1, false}, Case{3, false}, Case{-1, false},
                        Case{int64_t{1} << 32 | 2, false}}) {
    std::shared_ptr<PPApiRTCEngineInterface> adapter = PPApiRTCEngineFactory::MakeAdapter(c.type);
    // Checks both casts, so every adapter is exactly one of the two engines.
    EXPECT_EQ(dynamic_cast<VideoEngineZelt*>(adapter.get()) != nullptr, c.zelt) << c.type;
    EXPECT_EQ(dynamic_cast<VideoEngineAgora*>(adapter.get()) != nullptr, !c.zelt) << c.type;
  }
}

TEST_F(EngineElementTest, ConstructionSetsUpAdapterDeviceManagerPumpAndNotification) {
  auto adapter = UseRecordingAdapter();
  // A block queued on the main run loop before construction shows whether
  // the constructor ran the first pass itself.
  bool first_pass_ran = false;
  // The block is queued before construction, so if it has run right afterwards, the constructor
  // ran a pass of the main run loop.
  ns::RunLoop::main().performBlock([&] { first_pass_ran = true; });

  EmbedEngine();

  EXPECT_TRUE(first_pass_ran);
  EXPECT_EQ(adapter->calls, std::vector<std::string>{"initWithRTCInstance"});
  // Compared as interface pointers, because the instance is stored as PPApiRTCInstanceInterface.
  EXPECT_EQ(adapter->rtc_instance, static_cast<PPApiRTCInstanceInterface*>(engine()));
  PPApiRTCDeviceManager& devices = PPApiRTCDeviceManager::sharedInstance();
  EXPECT_EQ(devices.rtcInstance(), static_cast<PPApiRTCInstanceInterface*>(engine()));
  EXPECT_EQ(devices.rtcEngine().get(), adapter.get());
  // Exactly one notification, sent once construction is done.
  EXPECT_EQ(Notifications(*host_), std::vector<std::string>{"PPApiLoaded"});
}

TEST_F(EngineElementTest, PumpPassesEvery200MsAndStopsWithTheElement) {
  UseRecordingAdapter();
  RunLoopPasses passes;
  const PP_Instance engine_id = EmbedEngine();
  EXPECT_EQ(passes.count(), 1) << "the constructor runs the first pass";

  EXPECT_TRUE(HappensOnceAPeriod(*host_, [&] { return passes.count(); }, kPumpPeriod, 5));

  host_->Remove(engine_id);
  const int after_removal = passes.count();
  // Moving the simulated clock three periods and then running the host makes any pump timer that
  // is still scheduled fall due.
  ns::control::AdvanceClock(3 * kPumpPeriod);
  host_->RunFor(kPumpPeriod);
  EXPECT_EQ(passes.count(), after_removal) << "a pump step ran after the element went";
}

TEST_F(EngineElementTest, TeardownDestroysLeftSinkersBeforeOnDestroyAndClearsTheDeviceManager) {
  auto adapter = UseRecordingAdapter();
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "preview"}, {"uid", 7}});
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}});
  // Clearing drops the set-up calls, so only teardown calls are checked.
  adapter->ClearCalls();

  host_->Remove(engine_id);

  // Both sinkers must go before onDestroy, in creation order.
  EXPECT_EQ(adapter->calls, (std::vector<std::string>{"destoryVideoSinker(#1, 7)", "destoryVideoSinker(#2, 7)",
                                                       "onDestroy"}));
  PPApiRTCDeviceManager& devices = PPApiRTCDeviceManager::sharedInstance();
  EXPECT_EQ(devices.rtcInstance(), nullptr);
  EXPECT_EQ(devices.rtcEngine(), nullptr);
  std::weak_ptr<RecordingAdapter> weak = adapter;
  adapter.reset();
  // Drops the test's and the fixture's references; if the weak pointer then expires, nothing else
  // held the adapter.
  adapter_.reset();
  EXPECT_TRUE(weak.expired()) << "the element or the device manager still holds the adapter";
}

TEST_F(EngineElementTest, BindingRules) {
  auto adapter = UseRecordingAdapter();
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "preview"}, {"uid", 7}});
  PPApiRTCInstance* rtc = engine();
  PPApiRTCVideoInstance local(100, 7, "Cam", 1);
  PPApiRTCVideoInstance other(101, 8, "Cam", 1);

  struct Case {
    uint32_t uid;
    const char* mark;
    PPApiRTCVideoInstance* video;
    int32_t expected;
  };
  // Codes by case: uid 0 or a null element gives -1, an element of another user gives -2, and a
  // mark in the wrong case or a pair with no sinker gives -3.
  for (const Case& c : {Case{0, "Cam", &local, -1}, Case{7, "Cam", nullptr, -1}, Case{7, "Cam", &other, -2},
                        Case{7, "cam", &local, -3}, Case{8, "Cam", &other, -3}}) {
    EXPECT_EQ(rtc->BindVideoInstanceToVideoSinker(c.uid, c.mark, c.video), c.expected) << c.uid << " " << c.mark;
  }
  EXPECT_FALSE(local.IsMirror());

  // Mirroring is set only by a successful bind of the local user's element.
  EXPECT_EQ(rtc->BindVideoInstanceToVideoSinker(7, "Cam", &local), 0);
  EXPECT_TRUE(local.IsMirror()) << "the local user's element is mirrored when bound";
  EXPECT_EQ(adapter->LiveSinkers()[0]->getRTCVideoInstance(), &local);

  // Unbinding destroys the pair's sinker; a second unbinding finds none.
  EXPECT_EQ(rtc->UnBindVideoInstanceFromVideoSinker(7, "Cam", &local), 0);
  // The first unbind destroyed the sinker, so the second finds no sinker and returns -1.
  EXPECT_EQ(rtc->UnBindVideoInstanceFromVideoSinker(7, "Cam", &local), -1);
  EXPECT_TRUE(rtc->videoSinkers().empty());
}

TEST_F(EngineElementTest, BindingAnotherUsersElementLeavesItsMirroringAlone) {
  UseRecordingAdapter();
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}});
  PPApiRTCVideoInstance remote(100, 9, "Cam", 1);
  remote.setIsMirror(true);
  EXPECT_EQ(engine()->BindVideoInstanceToVideoSinker(9, "Cam", &remote), 0);
  // A mirror flag set beforehand on another user's element is kept, and a plain one stays unset.
  EXPECT_TRUE(remote.IsMirror());
  PPApiRTCVideoInstance plain(101, 9, "Cam", 1);
  EXPECT_EQ(engine()->BindVideoInstanceToVideoSinker(9, "Cam", &plain), 0);
  EXPECT_FALSE(plain.IsMirror());
  // Unbinding with a null element still succeeds for an existing pair.
  EXPECT_EQ(engine()->UnBindVideoInstanceFromVideoSinker(9, "Cam", nullptr), 0);
}

TEST_F(EngineElementTest, SinkersWithoutMarksMatchNothing) {
  auto adapter = UseRecordingAdapter();
  // With no marks reported, binding gives -3 and unbinding gives -1, the same codes as when no
  // sinker exists.
  adapter->report_marks = false;
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}});
  PPApiRTCVideoInstance video(100, 9, "Cam", 1);
  EXPECT_EQ(engine()->BindVideoInstanceToVideoSinker(9, "Cam", &video), -3);
  EXPECT_EQ(engine()->UnBindVideoInstanceFromVideoSinker(9, "Cam", &video), -1);
}

TEST_F(EngineElementTest, TwoSinkersForOnePairUseTheFirst) {
  auto adapter = UseRecordingAdapter();
  adapter->report_marks = false;  // so the second command cannot find the first sinker
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}});
  Post(engine_id, {{"command", "previewRemote"}, {"uid", 9}, {"streamMark", "Cam"}});
  // Turned back on so that binding can match both sinkers, and the first one wins.
  adapter->report_marks = true;
  ASSERT_EQ(engine()->videoSinkers().size(), 2u);
  PPApiRTCVideoSinker* first = engine()->videoSinkers()[0];
  PPApiRTCVideoInstance video(100, 9, "Cam", 1);
  EXPECT_EQ(engine()->BindVideoInstanceToVideoSinker(9, "Cam", &video), 0);
  EXPECT_EQ(first->getRTCVideoInstance(), &video);
  EXPECT_EQ(engine()->UnBindVideoInstanceFromVideoSinker(9, "Cam", &video), 0);
  ASSERT_EQ(engine()->videoSinkers().size(), 1u);
  // Unbinding removed the first sinker and left the second.
  EXPECT_NE(engine()->videoSinkers()[0], first);
}

TEST_F(EngineElementTest, NoAdapterAnswersEveryMessageWithMinus1002) {
  auto adapter = UseRecordingAdapter();
  // A failed initialisation leaves the element with no adapter.
  adapter->init_result = false;
  const PP_Instance engine_id = EmbedEngine();
  Post(engine_id, {{"command", "joinChannel"}, {"uId", 5}, {"cId", "room"}});
  EXPECT_EQ(TakePageTexts(), std::vector<std::string>{
                                 R"({"notify":"error","condition":"handleMessage","errCode":-1002,"errDesc":"rtc engine not been initialized."})"});
  PPApiRTCVideoInstance video(100, 9, "Cam", 1);
  // Binding with no adapter gives -3, as when no sinker matches.
  EXPECT_EQ(engine()->BindVideoInstanceToVideoSinker(9, "Cam", &video), -3);
}

}  // namespace
