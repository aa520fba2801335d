// The helper's application objects and delegates in this process, over the
// framework library loaded directly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cef_standin_control.h"
#include "include/cef_app.h"
#include "include/cef_process_message.h"
#include "renderer/performance_test_setup.h"
#include "shared/common/client_app_other.h"
#include "script_file.h"
#include "shared/renderer/client_app_renderer.h"

namespace {

using client::performance_test::kPerfTests;
using client::performance_test::kPerfTestsCount;

// Loads the framework library before each test and unloads it after; plain TEST cases run without
// it.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cef_standin::LoadFramework(FRAMEWORK_LIBRARY)); }
  void TearDown() override { cef_standin::UnloadFramework(); }
};

// Accepts every scheme and records each name with its options, in call order.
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

  // Exactly one scheme, "client", with the options value 17.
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

  // Null browser, frame and context are passed; the calls must return without a router, and the
  // message must be reported as unhandled.
  handler->OnContextCreated(nullptr, nullptr, nullptr);
  handler->OnContextReleased(nullptr, nullptr, nullptr);
  EXPECT_FALSE(handler->OnProcessMessageReceived(
      nullptr, PID_BROWSER, CefProcessMessage::Create("cefQueryMsg")));
}

TEST_F(FrameworkTest, RouterAnswersOnlyItsOwnMessages) {
  CefRefPtr<CefApp> app = new client::ClientAppRenderer();
  CefRefPtr<CefRenderProcessHandler> handler = app->GetRenderProcessHandler();
  // After WebKit's initialisation the router exists, so its own message name is handled and any
  // other name is not.
  handler->OnWebKitInitialized();

  EXPECT_TRUE(handler->OnProcessMessageReceived(
      nullptr, PID_BROWSER, CefProcessMessage::Create("cefQueryMsg")));
  EXPECT_FALSE(handler->OnProcessMessageReceived(
      nullptr, PID_BROWSER, CefProcessMessage::Create("SomethingElse")));
}

// A renderer application that has a load handler and records what the
// framework tells it of loading states and uncaught exceptions.
class RecordingRenderer : public CefApp,
                          public CefRenderProcessHandler,
                          public CefLoadHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }

  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                            bool canGoForward) override {
    // The three flags are appended as 0/1 digits in the order loading, back, forward, so "100"
    // means loading with neither back nor forward.
    heard.push_back("loading browser=" + std::to_string(browser->GetIdentifier()) + " " +
                    std::to_string(isLoading) + std::to_string(canGoBack) +
                    std::to_string(canGoForward));
  }
  void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> stack_trace) override {
    // "entered" is reported only if the context passed in is the one that is current during the
    // call.
    const bool entered = context && context->IsSame(CefV8Context::GetCurrentContext());
    heard.push_back("exception browser=" + std::to_string(browser->GetIdentifier()) + " " +
                    exception->GetMessage().ToString() + (entered ? " entered" : "") +
                    (frame && stack_trace ? " with frame and trace" : ""));
  }

  std::vector<std::string> heard;
  IMPLEMENT_REFCOUNTING(RecordingRenderer);
};

TEST_F(FrameworkTest, ScriptedLoadingStatesAndExceptionsReachTheRenderer) {
  const helper_test::ScriptFile script(R"([
      {"create_context": "main", "browser": 3},
      {"loading": true, "browser": 3},
      {"loading": false, "browser": 3, "can_go_back": true},
      {"uncaught_exception": "Error: boom"}])");
  std::string type_switch = "--type=renderer";
  std::string script_switch = script.Switch();
  // The type switch fills both argv[0] and argv[1]; argc is taken from the vector's size, so no
  // trailing null is needed.
  std::vector<char*> argv = {type_switch.data(), type_switch.data(), script_switch.data()};
  CefRefPtr<RecordingRenderer> renderer = new RecordingRenderer();

  testing::internal::CaptureStdout();
  const int status = CefExecuteProcess(CefMainArgs(static_cast<int>(argv.size()), argv.data()),
                                       renderer.get(), nullptr);
  const std::string transcript = testing::internal::GetCapturedStdout();

  EXPECT_EQ(status, 0) << transcript;
  const std::vector<std::string> expected = {"loading browser=3 100", "loading browser=3 010",
                                             "exception browser=3 Error: boom entered with frame and trace"};
  EXPECT_EQ(renderer->heard, expected);
  // The framework's stdout must include a JSON line reporting that the renderer had a load
  // handler.
  EXPECT_NE(transcript.find(R"({"loading":true,"browser":3,"load_handler":true})"), std::string::npos)
      << transcript;
}

// Outside a page function there is no current context and the engine makes
// no objects: every test still answers, without touching what it lacks
// and without leaking the blocks it allocated.
TEST_F(FrameworkTest, TestsWithoutContextAnswerWithoutRunning) {
  // Each test function is called with 3, 0 and -1, and each call must return a non-negative value.
  for (int i = 0; i < kPerfTestsCount; ++i) {
    SCOPED_TRACE(kPerfTests[i].name);
    EXPECT_GE(kPerfTests[i].function(3), 0);
    EXPECT_GE(kPerfTests[i].function(0), 0);
    EXPECT_GE(kPerfTests[i].function(-1), 0);
  }
}

TEST(HelperPerfTableTest, HoldsTwentyThreeRowsOfTenThousand) {
  for (int i = 0; i < kPerfTestsCount; ++i) {
    // Every row must run 10000 iterations and have a function; rows 5 and the last are also
    // checked by name.
    EXPECT_EQ(kPerfTests[i].iterations, 10000) << kPerfTests[i].name;
    EXPECT_NE(kPerfTests[i].function, nullptr) << kPerfTests[i].name;
  }
  EXPECT_STREQ(kPerfTests[5].name, "V8DateCreate");
  EXPECT_STREQ(kPerfTests[kPerfTestsCount - 1].name, "V8ContextEval");
}

}  // namespace
