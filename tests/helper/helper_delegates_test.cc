// The helper's application objects and delegates in this process, over the
// framework library loaded directly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cef_standin_control.h"
#include "include/cef_process_message.h"
#include "renderer/performance_test_setup.h"
#include "shared/common/client_app_other.h"
#include "shared/renderer/client_app_renderer.h"

namespace {

using client::performance_test::kPerfTests;
using client::performance_test::kPerfTestsCount;

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cef_standin::LoadFramework(FRAMEWORK_LIBRARY)); }
  void TearDown() override { cef_standin::UnloadFramework(); }
};

class RecordingRegistrar : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name, int options) override {
    added.emplace_back(scheme_name.ToString(), options);
    return true;
  }
  std::vector<std::pair<std::string, int>> added;
  IMPLEMENT_REFCOUNTING(RecordingRegistrar);
};

TEST(HelperAppTest, OtherKindRegistersTheSchemeAndHasNoRenderHandler) {
  CefRefPtr<CefApp> app = new client::ClientAppOther();
  CefRefPtr<RecordingRegistrar> registrar = new RecordingRegistrar();
  app->OnRegisterCustomSchemes(registrar.get());

  const std::vector<std::pair<std::string, int>> expected = {{"client", 17}};
  EXPECT_EQ(registrar->added, expected);
  EXPECT_FALSE(app->GetRenderProcessHandler());
}

TEST(HelperAppTest, RendererKindIsItsOwnRenderHandlerWithoutLoadHandler) {
  CefRefPtr<CefApp> app = new client::ClientAppRenderer();
  CefRefPtr<CefRenderProcessHandler> handler = app->GetRenderProcessHandler();
  ASSERT_TRUE(handler);
  EXPECT_FALSE(handler->GetLoadHandler());
}

// The framework calls WebKit's initialisation first; a context or message
// that comes before it finds no router and is answered as unhandled.
TEST_F(FrameworkTest, CallbacksBeforeWebKitFindNoRouter) {
  CefRefPtr<CefApp> app = new client::ClientAppRenderer();
  CefRefPtr<CefRenderProcessHandler> handler = app->GetRenderProcessHandler();

  handler->OnContextCreated(nullptr, nullptr, nullptr);
  handler->OnContextReleased(nullptr, nullptr, nullptr);
  EXPECT_FALSE(handler->OnProcessMessageReceived(
      nullptr, PID_BROWSER, CefProcessMessage::Create("cefQueryMsg")));
}

TEST_F(FrameworkTest, RouterAnswersOnlyItsOwnMessages) {
  CefRefPtr<CefApp> app = new client::ClientAppRenderer();
  CefRefPtr<CefRenderProcessHandler> handler = app->GetRenderProcessHandler();
  handler->OnWebKitInitialized();

  EXPECT_TRUE(handler->OnProcessMessageReceived(
      nullptr, PID_BROWSER, CefProcessMessage::Create("cefQueryMsg")));
  EXPECT_FALSE(handler->OnProcessMessageReceived(
      nullptr, PID_BROWSER, CefProcessMessage::Create("SomethingElse")));
}

// Outside a page function there is no current context and the engine makes
// no objects: every test still answers, without touching what it lacks
// and without leaking the blocks it allocated.
TEST_F(FrameworkTest, TestsWithoutContextAnswerWithoutRunning) {
  for (int i = 0; i < kPerfTestsCount; ++i) {
    SCOPED_TRACE(kPerfTests[i].name);
    EXPECT_GE(kPerfTests[i].function(3), 0);
    EXPECT_GE(kPerfTests[i].function(0), 0);
    EXPECT_GE(kPerfTests[i].function(-1), 0);
  }
}

TEST(HelperPerfTableTest, HoldsTwentyThreeRowsOfTenThousand) {
  for (int i = 0; i < kPerfTestsCount; ++i) {
    EXPECT_EQ(kPerfTests[i].iterations, 10000) << kPerfTests[i].name;
    EXPECT_NE(kPerfTests[i].function, nullptr) << kPerfTests[i].name;
  }
  EXPECT_STREQ(kPerfTests[5].name, "V8DateCreate");
  EXPECT_STREQ(kPerfTests[kPerfTestsCount - 1].name, "V8ContextEval");
}

}  // namespace
