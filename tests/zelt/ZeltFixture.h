#ifndef TESTS_ZELT_ZELT_FIXTURE_H_
#define TESTS_ZELT_ZELT_FIXTURE_H_

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Value.h"
#include "PPApiRTCInstance.h"
#include "PluginFixture.h"
#include "SimRouter.h"
#include "VideoEngineZelt.h"
#include "zelt_control.h"

// An engine element of type 2 over the real Zelt adapter and the simulated
// Zelt SDK, on a fresh simulated machine (capture authorised), with the
// system log collected and the plug-in's bundle known. Main thread.
class ZeltFixture : public PluginFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  VideoEngineZelt& adapter();
  ZeltEngineKit* kit() { return zelt::control::Engine().get(); }

  // Joins the channel as this user with the SDK's volume reports off, and
  // waits until the SDK has reported everything of the join; the page's
  // texts so far are taken.
  void JoinQuietly(uint32_t uid);
  // Runs until the page has an event with this "notify" (or "command").
  void WaitForPage(const std::string& name);
  // A page-host step {"sim": ...}; expects it to succeed.
  void Sim(const nlohmann::json& step);
  // The system log's lines so far.
  std::vector<std::string> LogLines();
  // What left for the page and the host application since the last call,
  // in order: {"page": posted JSON} or {"notification": name}. Takes the
  // page's texts too.
  std::vector<nlohmann::json> TakeOutgoing();

  PP_Instance engine_id_ = 0;
  host::SimRouter sim_;
  // Where SetUp finds the plug-in's bundle.
  std::string bundle_path_ = QXRTC_PLUGIN_BUNDLE_PATH;

 private:
  std::mutex log_mutex_;
  std::vector<std::string> log_lines_;  // guarded by log_mutex_
  size_t events_read_ = 0;
};

// A publisher list as the SDK reports it, from JSON.
ns::Value Publishers(const nlohmann::json& list);

#endif
