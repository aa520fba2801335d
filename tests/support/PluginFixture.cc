/*
 * Runs the plug-in, linked in, against a fresh page host for each test. A test can route every
 * later engine element to a recording adapter, embed engine and video elements, and take the page
 * texts it has not read yet. SetUp attaches the module. TearDown shuts the module down, clears the
 * adapter maker, and fails the test when page values outlive the module.
 */
#include "PluginFixture.h"

#include "PPApiRTCEngineFactory.h"
#include "PPApiRTCInstance.h"
#include "PPApiRTCModule.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/module.h"

void PluginFixture::SetUp() {
  host_ = std::make_unique<host::Host>();
  // Reset because Restart reuses the fixture with a new host, whose texts start from zero.
  page_read_ = 0;
  std::string error;
  ASSERT_TRUE(host_->AttachPlugin({&PPP_InitializeModule, &PPP_GetInterface, &PPP_ShutdownModule}, &error)) << error;
}

void PluginFixture::TearDown() {
  host_->ShutdownModule();
  PPApiRTCEngineFactory::SetAdapterMakerForTesting(nullptr);
  EXPECT_EQ(host_->vars().LiveCount(), 0u) << "page values leaked";
  host_.reset();
}

std::shared_ptr<RecordingAdapter> PluginFixture::UseRecordingAdapter() {
  adapter_ = std::make_shared<RecordingAdapter>();
  // The maker holds the adapter weakly. Once adapter_ is replaced or dropped, the maker yields an
  // empty pointer instead of keeping the old adapter alive.
  std::weak_ptr<RecordingAdapter> weak = adapter_;
  PPApiRTCEngineFactory::SetAdapterMakerForTesting(
      [weak](int64_t) -> std::shared_ptr<PPApiRTCEngineInterface> { return weak.lock(); });
  return adapter_;
}

std::optional<PP_Instance> PluginFixture::Embed(const host::Attributes& attributes) {
  return host_->Embed(attributes);
}

PP_Instance PluginFixture::EmbedEngine(int engine_type) {
  std::optional<PP_Instance> instance =
      Embed({{"type", "application/x-rtc-engine"}, {"enginetype", std::to_string(engine_type)}});
  EXPECT_TRUE(instance.has_value()) << "the engine element was refused";
  return instance.value_or(0);
}

PP_Instance PluginFixture::EmbedVideo(uint32_t uid, const std::string& stream) {
  std::optional<PP_Instance> instance =
      Embed({{"type", "application/x-rtc-video"}, {"uid", std::to_string(uid)}, {"stream", stream}});
  EXPECT_TRUE(instance.has_value()) << "the video element was refused";
  return instance.value_or(0);
}

void PluginFixture::Post(PP_Instance instance, const nlohmann::json& message) {
  host_->PostJsonToPlugin(instance, message);
}

std::vector<std::string> PluginFixture::TakePageTexts() {
  std::vector<std::string> all = host_->PageTexts();
  // The min keeps the start inside the list. If 5 texts were read and the host now lists 3, the
  // answer is empty rather than starting past the end.
  std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(page_read_, all.size())),
                                 all.end());
  page_read_ = all.size();
  return fresh;
}

std::vector<nlohmann::json> PluginFixture::TakePage() {
  std::vector<nlohmann::json> parsed;
  for (const std::string& text : TakePageTexts()) {
    // Parsing without exceptions keeps a text that is not JSON as a discarded value, flagged by a
    // failed expectation, so the answers stay in step with TakePageTexts.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << "not JSON: " << text;
    parsed.push_back(std::move(json));
  }
  return parsed;
}

void PluginFixture::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // ASSERT returns only from this helper, so the caller goes on after a time-out.
  ASSERT_TRUE(host_->RunUntil(done, timeout)) << "timed out waiting";
}

PPApiRTCModule* PluginFixture::module() const { return static_cast<PPApiRTCModule*>(pp::Module::Get()); }

PPApiRTCInstance* PluginFixture::engine() const {
  // The engine element is the module's; tests reach it through the glue's
  // record of live elements.
  pp::Module* module = pp::Module::Get();
  if (!module) return nullptr;
  // The dynamic_cast skips video elements. With several engine elements, the first one met in the
  // module's record wins.
  for (const auto& [id, instance] : module->current_instances_) {
    if (auto* rtc = dynamic_cast<PPApiRTCInstance*>(instance)) return rtc;
  }
  return nullptr;
}
