// The timed tests of the script-engine binding. Each makes what it needs
// before the first clock reading and lets it go after the second, so only
// the loop body is timed.
#include <cstdlib>
#include <iterator>

#include "include/cef_v8.h"
#include "renderer/performance_test_setup.h"

namespace client::performance_test {
namespace {

// Serves as both the name given to the created functions and the property key of the object tests.
const char kName[] = "name";
const char kTestString[] = "test string";
// Evaluated again in every iteration of the eval test, so it must stay valid script that runs the
// same way each time.
const char kEvalCode[] = "var i = 0;";
// Bytes allocated for each array buffer in the buffer-creation test.
const int kArrayBufferLength = 4;

// 1 January 2012, 00:00:00.000.
CefTime FixedDate() {
  // Fields not set here, among them the time of day, keep what CefTime's default construction
  // gives them.
  CefTime date;
  date.year = 2012;
  date.month = 1;
  date.day_of_week = 0;
  date.day_of_month = 1;
  return date;
}

int64_t PerfTestV8NullCreate(int iterations) {
  // The returned reference is a temporary dropped at the end of the statement, so each iteration
  // times creation plus release of the reference.
  return TimeIterations(iterations, [] { CefV8Value::CreateNull(); });
}

int64_t PerfTestV8BoolCreate(int iterations) {
  return TimeIterations(iterations, [] { CefV8Value::CreateBool(true); });
}

int64_t PerfTestV8IntCreate(int iterations) {
  return TimeIterations(iterations, [] { CefV8Value::CreateInt(-5); });
}

int64_t PerfTestV8UIntCreate(int iterations) {
  return TimeIterations(iterations, [] { CefV8Value::CreateUInt(10); });
}

int64_t PerfTestV8DoubleCreate(int iterations) {
  return TimeIterations(iterations, [] { CefV8Value::CreateDouble(12.432); });
}

int64_t PerfTestV8DateCreate(int iterations) {
  // FixedDate is called inside the loop, so building the date is part of the timed work of every
  // iteration.
  return TimeIterations(iterations, [] { CefV8Value::CreateDate(FixedDate()); });
}

int64_t PerfTestV8StringCreate(int iterations) {
  // Converted once before timing, so only value creation is measured and not building the string
  // each time.
  const CefString text(kTestString);
  return TimeIterations(iterations, [&] { CefV8Value::CreateString(text); });
}

int64_t PerfTestV8ArrayCreate(int iterations) {
  return TimeIterations(iterations, [] { CefV8Value::CreateArray(1); });
}

int64_t PerfTestV8ArraySetValue(int iterations) {
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(1);
  // A failed creation leaves nothing to act on, so the test answers kNothingTimed rather than
  // calling through a null reference.
  if (!value || !array)
    return kNothingTimed;
  // Index 0 is filled before the first clock reading, so every timed call replaces an existing
  // element instead of the first call adding it.
  array->SetValue(0, value);
  return TimeIterations(iterations, [&] { array->SetValue(0, value); });
}

int64_t PerfTestV8ArrayGetValue(int iterations) {
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(1);
  if (!value || !array)
    return kNothingTimed;
  array->SetValue(0, value);
  // The result is discarded; the set before timing makes every read find a stored element.
  return TimeIterations(iterations, [&] { array->GetValue(0); });
}

int64_t PerfTestV8FunctionCreate(int iterations) {
  // Its Execute is never reached in this test; function creation only needs a handler to bind.
  class Handler : public CefV8Handler {
   public:
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                 const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                 CefString& exception) override {
      return false;
    }
    IMPLEMENT_REFCOUNTING(Handler);
  };

  const CefString name(kName);
  // One handler is shared by every created function, so allocating it stays outside the timing.
  CefRefPtr<CefV8Handler> handler = new Handler();
  return TimeIterations(iterations,
                        [&] { CefV8Value::CreateFunction(name, handler); });
}

// The handler of the function-call tests: answers without a value.
class NoValueHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    // Returning true with retval left unset marks the call as handled without a result.
    return true;
  }
  IMPLEMENT_REFCOUNTING(NoValueHandler);
};

int64_t PerfTestV8FunctionExecute(int iterations) {
  // The global object taken from this context is the receiver of every call; without a current
  // context the test answers kNothingTimed.
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (!context)
    return kNothingTimed;
  CefRefPtr<CefV8Value> receiver = context->GetGlobal();
  // Releasing the context here means the timed calls run in whatever context is current, which is
  // what sets this test apart from the WithContext one.
  context = nullptr;
  CefRefPtr<CefV8Value> function =
      CefV8Value::CreateFunction(kName, new NoValueHandler());
  if (!function || !receiver)
    return kNothingTimed;
  // An empty argument list built once and reused by every call.
  const CefV8ValueList args;
  return TimeIterations(iterations,
                        [&] { function->ExecuteFunction(receiver, args); });
}

int64_t PerfTestV8FunctionExecuteWithContext(int iterations) {
  // Kept for the whole test because each timed call is handed it explicitly.
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (!context)
    return kNothingTimed;
  CefRefPtr<CefV8Value> receiver = context->GetGlobal();
  CefRefPtr<CefV8Value> function =
      CefV8Value::CreateFunction(kName, new NoValueHandler());
  if (!function || !receiver)
    return kNothingTimed;
  const CefV8ValueList args;
  return TimeIterations(iterations, [&] {
    function->ExecuteFunctionWithContext(context, receiver, args);
  });
}

int64_t PerfTestV8ObjectCreate(int iterations) {
  // Neither accessor nor interceptor: the baseline for the two creation tests after it.
  return TimeIterations(iterations,
                        [] { CefV8Value::CreateObject(nullptr, nullptr); });
}

int64_t PerfTestV8ObjectCreateWithAccessor(int iterations) {
  // None of its callbacks is reached here; the test only times creating objects that carry it.
  class Accessor : public CefV8Accessor {
   public:
    bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
             CefRefPtr<CefV8Value>& retval, CefString& exception) override {
      return true;
    }
    bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
             const CefRefPtr<CefV8Value> value, CefString& exception) override {
      return true;
    }
    IMPLEMENT_REFCOUNTING(Accessor);
  };

  // Made once and shared by every created object, so its allocation is not timed.
  CefRefPtr<CefV8Accessor> accessor = new Accessor();
  return TimeIterations(iterations,
                        [&] { CefV8Value::CreateObject(accessor, nullptr); });
}

int64_t PerfTestV8ObjectCreateWithInterceptor(int iterations) {
  class Interceptor : public CefV8Interceptor {
   public:
    bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
             CefRefPtr<CefV8Value>& retval, CefString& exception) override {
      return true;
    }
    bool Get(int index, const CefRefPtr<CefV8Value> object,
             CefRefPtr<CefV8Value>& retval, CefString& exception) override {
      return true;
    }
    bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
             const CefRefPtr<CefV8Value> value, CefString& exception) override {
      return true;
    }
    bool Set(int index, const CefRefPtr<CefV8Value> object,
             const CefRefPtr<CefV8Value> value, CefString& exception) override {
      return true;
    }
    IMPLEMENT_REFCOUNTING(Interceptor);
  };

  // Made once and shared by every created object; its callbacks are not reached because nothing is
  // read or written.
  CefRefPtr<CefV8Interceptor> interceptor = new Interceptor();
  return TimeIterations(iterations,
                        [&] { CefV8Value::CreateObject(nullptr, interceptor); });
}

int64_t PerfTestV8ObjectSetValue(int iterations) {
  const CefString key(kName);
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  if (!value || !object)
    return kNothingTimed;
  // The property exists before timing, so every timed set replaces a value rather than adding the
  // key.
  object->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_NONE);
  return TimeIterations(iterations, [&] {
    object->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_NONE);
  });
}

int64_t PerfTestV8ObjectGetValue(int iterations) {
  const CefString key(kName);
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  if (!value || !object)
    return kNothingTimed;
  // Stored before timing so that every timed get finds the key.
  object->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_NONE);
  return TimeIterations(iterations, [&] { object->GetValue(key); });
}

int64_t PerfTestV8ObjectSetValueWithAccessor(int iterations) {
  // Keeps the value it was last given.
  class Accessor : public CefV8Accessor {
   public:
    bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
             CefRefPtr<CefV8Value>& retval, CefString& exception) override {
      return true;
    }
    bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
             const CefRefPtr<CefV8Value> value, CefString& exception) override {
      // Holding the reference makes each timed set do the work of storing a value, not just
      // return.
      value_ = value;
      return true;
    }

   private:
    CefRefPtr<CefV8Value> value_;
    IMPLEMENT_REFCOUNTING(Accessor);
  };

  CefRefPtr<CefV8Accessor> accessor = new Accessor();
  const CefString key(kName);
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor, nullptr);
  if (!value || !object)
    return kNothingTimed;
  // Declaring the key with an access control first makes it an accessor property, so later sets on
  // it go to Accessor::Set instead of storing a plain value.
  object->SetValue(key, V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE);
  object->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_NONE);
  return TimeIterations(iterations, [&] {
    object->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_NONE);
  });
}

int64_t PerfTestV8ObjectGetValueWithAccessor(int iterations) {
  // Always reads true.
  class Accessor : public CefV8Accessor {
   public:
    // Made once, so each timed get hands back the same reference instead of creating a value.
    Accessor() : value_(CefV8Value::CreateBool(true)) {}
    bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
             CefRefPtr<CefV8Value>& retval, CefString& exception) override {
      // Handing back the stored value is what makes the get succeed; an unset retval would give no
      // value.
      retval = value_;
      return true;
    }
    bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
             const CefRefPtr<CefV8Value> value, CefString& exception) override {
      return true;
    }

   private:
    CefRefPtr<CefV8Value> value_;
    IMPLEMENT_REFCOUNTING(Accessor);
  };

  CefRefPtr<CefV8Accessor> accessor = new Accessor();
  const CefString key(kName);
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor, nullptr);
  if (!value || !object)
    return kNothingTimed;
  object->SetValue(key, V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE);
  // This set goes to Set, which ignores the value; reads keep answering the accessor's own true.
  object->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_NONE);
  return TimeIterations(iterations, [&] { object->GetValue(key); });
}

int64_t PerfTestV8ArrayBufferCreate(int iterations) {
  // Frees each block once the engine is done with its buffer.
  class ReleaseCallback : public CefV8ArrayBufferReleaseCallback {
   public:
    // Buffers come from std::malloc in the loop below, so std::free is their matching release.
    void ReleaseBuffer(void* buffer) override { std::free(buffer); }
    IMPLEMENT_REFCOUNTING(ReleaseCallback);
  };

  CefRefPtr<CefV8ArrayBufferReleaseCallback> callback = new ReleaseCallback();
  // The allocation sits inside the loop, so it is timed together with the buffer creation.
  return TimeIterations(iterations, [&] {
    void* buffer = std::malloc(kArrayBufferLength);
    // A failed allocation skips only this iteration, yet it still counts among the iterations
    // timed.
    if (!buffer)
      return;
    // A buffer the engine refused is still ours to free.
    if (!CefV8Value::CreateArrayBuffer(buffer, kArrayBufferLength, callback))
      std::free(buffer);
  });
}

int64_t PerfTestV8ContextEnterExit(int iterations) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (!context)
    return kNothingTimed;
  // Each iteration enters and then exits once, so the nesting stays balanced and the context ends
  // as it began.
  return TimeIterations(iterations, [&] {
    context->Enter();
    context->Exit();
  });
}

int64_t PerfTestV8ContextEval(int iterations) {
  // Eval needs a context to run in; without a current one the test answers kNothingTimed.
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (!context)
    return kNothingTimed;
  const CefString code(kEvalCode);
  // Shared by all iterations; each Eval may overwrite them, and nothing reads them after the loop.
  CefRefPtr<CefV8Value> retval;
  CefRefPtr<CefV8Exception> exception;
  return TimeIterations(iterations, [&] {
    const CefString script_url;
    context->Eval(code, script_url, 0, retval, exception);
  });
}

}  // namespace

// #name turns the bare suffix into the test's displayed name and PerfTest##name picks its
// function, so PERF_TEST(V8NullCreate) gives {"V8NullCreate", PerfTestV8NullCreate, 10000}.
#define PERF_TEST(name) {#name, PerfTest##name, kDefaultIterations}

// Sized by its rows: a row too many or too few conflicts with the declared
// count.
constexpr PerfTestEntry kPerfTests[] = {
    PERF_TEST(V8NullCreate),
    PERF_TEST(V8BoolCreate),
    PERF_TEST(V8IntCreate),
    PERF_TEST(V8UIntCreate),
    PERF_TEST(V8DoubleCreate),
    PERF_TEST(V8DateCreate),
    PERF_TEST(V8StringCreate),
    PERF_TEST(V8ArrayCreate),
    PERF_TEST(V8ArraySetValue),
    PERF_TEST(V8ArrayGetValue),
    PERF_TEST(V8FunctionCreate),
    PERF_TEST(V8FunctionExecute),
    PERF_TEST(V8FunctionExecuteWithContext),
    PERF_TEST(V8ObjectCreate),
    PERF_TEST(V8ObjectCreateWithAccessor),
    PERF_TEST(V8ObjectCreateWithInterceptor),
    PERF_TEST(V8ObjectSetValue),
    PERF_TEST(V8ObjectGetValue),
    PERF_TEST(V8ObjectSetValueWithAccessor),
    PERF_TEST(V8ObjectGetValueWithAccessor),
    PERF_TEST(V8ArrayBufferCreate),
    PERF_TEST(V8ContextEnterExit),
    PERF_TEST(V8ContextEval),
};

#undef PERF_TEST

}  // namespace client::performance_test
