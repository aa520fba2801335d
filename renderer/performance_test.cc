/*
 * Installs three page functions in each script context, all answered by one V8Handler made for
 * that context. GetPerfTests lists the kPerfTests table as name and iteration pairs. RunPerfTest
 * looks a test up by name, runs its function with the table's iteration count and returns the
 * result clamped to 32 bits. PerfTestReturnValue returns a value of a numbered kind. Bad arguments
 * and unknown test names become script exceptions.
 */
#include "renderer/performance_test.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "include/cef_v8.h"
#include "renderer/performance_test_setup.h"

namespace client::performance_test {
namespace {

// These are the page-visible names: Execute dispatches on them, and OnContextCreated installs
// them.
const char kGetPerfTests[] = "GetPerfTests";
const char kRunPerfTest[] = "RunPerfTest";
const char kPerfTestReturnValue[] = "PerfTestReturnValue";

const char* const kPageFunctions[] = {kGetPerfTests, kRunPerfTest,
                                      kPerfTestReturnValue};

// The page receives a 32-bit count: longer runs read as the largest one.
int32_t ToPageMilliseconds(int64_t elapsed) {
  // For example, 3,000,000,000 becomes 2,147,483,647, and values below the int32 minimum clamp to
  // it likewise.
  return static_cast<int32_t>(std::clamp<int64_t>(
      elapsed, std::numeric_limits<int32_t>::min(),
      std::numeric_limits<int32_t>::max()));
}

const PerfTestEntry* FindTest(const std::string& name) {
  // A linear scan in table order; the first entry with the exact name wins, so a later duplicate
  // name is never run.
  for (int i = 0; i < kPerfTestsCount; ++i) {
    const PerfTestEntry& entry = kPerfTests[i];
    // Comparing lengths first keeps memcmp within entry.name and stops a prefix from matching.
    if (std::strlen(entry.name) == name.size() &&
        std::memcmp(entry.name, name.data(), name.size()) == 0)
      return &entry;
  }
  return nullptr;
}

// The value kinds a page can ask "PerfTestReturnValue" for.
CefRefPtr<CefV8Value> ValueOfKind(int kind, CefString& exception) {
  // Kinds 0 to 9 give undefined, null, true, 1, unsigned 1, 1.234, the current date, a fixed
  // string, a new object and an 8-element array. Kind 10 and any other value set an exception and
  // return null.
  switch (kind) {
    case 0:
      return CefV8Value::CreateUndefined();
    case 1:
      return CefV8Value::CreateNull();
    case 2:
      return CefV8Value::CreateBool(true);
    case 3:
      return CefV8Value::CreateInt(1);
    case 4:
      return CefV8Value::CreateUInt(1);
    case 5:
      return CefV8Value::CreateDouble(1.234);
    case 6: {
      CefTime now;
      cef_time_now(&now);
      return CefV8Value::CreateDate(now);
    }
    case 7:
      return CefV8Value::CreateString("Hello, world!");
    case 8:
      return CefV8Value::CreateObject(nullptr, nullptr);
    case 9:
      return CefV8Value::CreateArray(8);
    case 10:
      exception = "Not implemented";
      return nullptr;
    default:
      exception = "Not supported";
      return nullptr;
  }
}

// Answers the three page functions of one context. Render thread.
class V8Handler : public CefV8Handler {
 public:
  V8Handler() = default;

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    // An unrecognised name falls through with no value and no exception.
    if (name == kRunPerfTest)
      RunPerfTest(arguments, retval, exception);
    else if (name == kGetPerfTests)
      retval = GetPerfTests();
    else if (name == kPerfTestReturnValue)
      PerfTestReturnValue(arguments, retval, exception);
    // Always answers true: any error travels back in exception instead.
    return true;
  }

 private:
  static void RunPerfTest(const CefV8ValueList& arguments,
                          CefRefPtr<CefV8Value>& retval, CefString& exception) {
    // Exactly one string argument is accepted; anything else throws.
    if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsString()) {
      exception = "Invalid function parameters";
      return;
    }
    const std::string test_name = arguments[0]->GetStringValue().ToString();
    const PerfTestEntry* entry = FindTest(test_name);
    if (!entry) {
      exception = CefString("Unknown test: " + test_name);
      return;
    }
    // The test runs synchronously on the render thread, inside the script call.
    retval = CefV8Value::CreateInt(
        ToPageMilliseconds(entry->function(entry->iterations)));
  }

  // [[name, iterations], ...] in table order.
  static CefRefPtr<CefV8Value> GetPerfTests() {
    CefRefPtr<CefV8Value> tests = CefV8Value::CreateArray(kPerfTestsCount);
    if (!tests)
      return nullptr;
    for (int i = 0; i < kPerfTestsCount; ++i) {
      CefRefPtr<CefV8Value> row = CefV8Value::CreateArray(2);
      // A row that cannot be made is skipped, leaving that index unset in the array.
      if (!row)
        continue;
      row->SetValue(0, CefV8Value::CreateString(kPerfTests[i].name));
      // The iteration count is passed to the page as an unsigned 32-bit value.
      row->SetValue(1, CefV8Value::CreateUInt(
                           static_cast<uint32_t>(kPerfTests[i].iterations)));
      tests->SetValue(i, row);
    }
    return tests;
  }

  // No argument: the integer 1. One integer: the value of that kind.
  // Anything else: no value and no exception.
  static void PerfTestReturnValue(const CefV8ValueList& arguments,
                                  CefRefPtr<CefV8Value>& retval,
                                  CefString& exception) {
    if (arguments.empty()) {
      retval = CefV8Value::CreateInt(1);
      return;
    }
    if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsInt())
      return;
    // Kinds that ValueOfKind rejects set exception and leave retval null.
    retval = ValueOfKind(arguments[0]->GetIntValue(), exception);
  }

  IMPLEMENT_REFCOUNTING(V8Handler);
};

// Lives on the render thread.
class RenderDelegate : public ClientAppRenderer::Delegate {
 public:
  RenderDelegate() = default;

  void OnContextCreated(CefRefPtr<ClientAppRenderer> app,
                        CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    // A missing context or global object means no functions are installed.
    CefRefPtr<CefV8Value> global = context ? context->GetGlobal() : nullptr;
    if (!global)
      return;
    // One handler serves all three functions of this context; Execute tells them apart by name.
    CefRefPtr<CefV8Handler> handler = new V8Handler();
    for (const char* name : kPageFunctions) {
      // Read-only, so page script cannot replace the functions by plain assignment.
      global->SetValue(name, CefV8Value::CreateFunction(name, handler),
                       V8_PROPERTY_ATTRIBUTE_READONLY);
    }
  }

 private:
  IMPLEMENT_REFCOUNTING(RenderDelegate);
};

}  // namespace

void CreateDelegates(ClientAppRenderer::DelegateSet& delegates) {
  delegates.insert(new RenderDelegate);
}

}  // namespace client::performance_test
