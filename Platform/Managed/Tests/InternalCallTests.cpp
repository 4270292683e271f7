/*
 * Tests how managed code reaches native functions by name. RegisterInternalCall puts a function
 * and its signature in a process-wide table; an InternalCall object at a call site binds to that
 * entry by name and signature, and raises MissingMethodException when it finds none that fits. The
 * small Call functions act as such sites and keep their bindings between tests, so each change in
 * the table has to reach callers that are already bound. The last test follows the exception out
 * through Method::Invoke.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/InternalCall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {

using managedtest::CaptureError;
using managedtest::g_Errors;

int32_t Add(int32_t a, int32_t b) { return a + b; }
// Has the signature of Add, so it may replace it, and a different result for the same input: 2 and
// 3 give 6 instead of 5.
int32_t Multiply(int32_t a, int32_t b) { return a * b; }
float Half(int32_t a) noexcept { return static_cast<float>(a) / 2; }
// Returns nothing, so it reports through out whether it was given an object.
void Store(Object* target, std::string* out) { *out = target ? "object" : "null"; }

// Managed code as it calls internal calls: one binding per call site, in a function-local static.
int32_t CallAdd(int32_t a, int32_t b)
{
    static InternalCall<int32_t(int32_t, int32_t)> s_Call("Tests.Math::Add");
    return s_Call(a, b);
}
// A second call site of the same name: each binding keeps its own copy of the function.
int32_t CallAddElsewhere(int32_t a, int32_t b)
{
    static InternalCall<int32_t(int32_t, int32_t)> s_Call("Tests.Math::Add");
    return s_Call(a, b);
}
float CallHalf(int32_t a)
{
    static InternalCall<float(int32_t)> s_Call("Tests.Math::Half");
    return s_Call(a);
}
// Calls a name that was registered with (int, int) -> int as (float) -> float.
float CallAddWrongly(float a)
{
    static InternalCall<float(float)> s_Call("Tests.Math::Add");
    return s_Call(a);
}
int32_t CallMissing()
{
    static InternalCall<int32_t()> s_Call("Tests.Math::Missing");
    return s_Call();
}

// Runs a call that should raise and returns the exception's message, after checking its class. If
// nothing is raised, the text returned matches none of the expected messages, so the comparison in
// the test fails.
std::string RaisedMessage(void (*call)())
{
    try
    {
        call();
    }
    catch (const ThrownException& e)
    {
        EXPECT_EQ(e.GetException()->GetClass(), ClassOf<MissingMethodException>());
        return e.GetException()->GetMessageUtf8();
    }
    return "(nothing raised)";
}

class ManagedInternalCall : public ::testing::Test
{
protected:
    // Registers both functions again before each test, because the table outlives a test and some
    // tests replace or remove entries.
    void SetUp() override
    {
        g_Errors.clear();
        SetErrorHandler(&CaptureError);
        RegisterInternalCall("Tests.Math::Add", &Add);
        RegisterInternalCall("Tests.Math::Half", &Half);
    }
    void TearDown() override { SetErrorHandler(nullptr); }
};

} // namespace

TEST_F(ManagedInternalCall, BindingCallsTheRegisteredFunction)
{
    EXPECT_EQ(CallAdd(2, 3), 5);
    EXPECT_EQ(CallHalf(3), 1.5f); // a noexcept function counts as its plain signature
    EXPECT_TRUE(IsInternalCallRegistered("Tests.Math::Add"));
    EXPECT_FALSE(IsInternalCallRegistered("Tests.Math::Nope"));

    RegisterInternalCall("Tests.Store", &Store);
    static InternalCall<void(Object*, std::string*)> s_Store("Tests.Store");
    std::string out;
    s_Store(nullptr, &out);
    EXPECT_EQ(out, "null");
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ManagedInternalCall, UnregisteredOrMismatchedNamesRaiseMissingMethod)
{
    EXPECT_EQ(RaisedMessage([] { CallMissing(); }), "Internal call 'Tests.Math::Missing' is not registered");
    // The name alone is not enough: the signature of the call site must match too, or an int
    // function would be called with float arguments.
    EXPECT_EQ(RaisedMessage([] { CallAddWrongly(1.0f); }),
              "Internal call 'Tests.Math::Add' is registered as 'int (int, int)' but called as 'float (float)'");
    // The binding did not stick: registering the name later makes the same call site work.
    static int32_t (*answer)() = [] { return 42; };
    RegisterInternalCall("Tests.Math::Missing", answer);
    EXPECT_EQ(CallMissing(), 42);
    // Removing the name must also undo a binding that has just worked, and it leaves the name free
    // for another run.
    UnregisterInternalCall("Tests.Math::Missing");
    EXPECT_EQ(RaisedMessage([] { CallMissing(); }), "Internal call 'Tests.Math::Missing' is not registered");
}

TEST_F(ManagedInternalCall, ReregisteringReplacesTheFunctionForBoundCallers)
{
    EXPECT_EQ(CallAdd(2, 3), 5); // bound now
    RegisterInternalCall("Tests.Math::Add", &Multiply);
    // The call site was bound to Add above, yet it must now run Multiply without being told.
    EXPECT_EQ(CallAdd(2, 3), 6);
    UnregisterInternalCall("Tests.Math::Add");
    EXPECT_FALSE(IsInternalCallRegistered("Tests.Math::Add"));
    EXPECT_EQ(RaisedMessage([] { CallAdd(1, 1); }), "Internal call 'Tests.Math::Add' is not registered");
    RegisterInternalCall("Tests.Math::Add", &Add);
    EXPECT_EQ(CallAdd(2, 3), 5);
    EXPECT_TRUE(g_Errors.empty());
}

// Two call sites hold separate copies of the function, so updating just the latest or the first
// one would show here as a 5 where 6 is expected, or as a call that still works after removal.
TEST_F(ManagedInternalCall, EveryBindingOfANameFollowsItsRegistration)
{
    EXPECT_EQ(CallAdd(2, 3), 5);
    EXPECT_EQ(CallAddElsewhere(2, 3), 5);
    RegisterInternalCall("Tests.Math::Add", &Multiply);
    EXPECT_EQ(CallAdd(2, 3), 6);
    EXPECT_EQ(CallAddElsewhere(2, 3), 6);
    UnregisterInternalCall("Tests.Math::Add");
    EXPECT_EQ(RaisedMessage([] { CallAdd(1, 1); }), "Internal call 'Tests.Math::Add' is not registered");
    EXPECT_EQ(RaisedMessage([] { CallAddElsewhere(1, 1); }), "Internal call 'Tests.Math::Add' is not registered");
    RegisterInternalCall("Tests.Math::Add", &Add);
    EXPECT_EQ(CallAddElsewhere(2, 3), 5);
    EXPECT_EQ(CallAdd(2, 3), 5);
}

TEST_F(ManagedInternalCall, ANameKeepsItsFirstSignature)
{
    // A function may be replaced by one of the same signature only, as bound call sites go on
    // calling with the types they were built for. The attempt reports one error and leaves Add in
    // place.
    RegisterInternalCall("Tests.Math::Add", &Half);
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(g_Errors[0], "Internal call 'Tests.Math::Add' is registered as 'int (int, int)'; not replaced by "
                           "'float (int)'");
    EXPECT_EQ(CallAdd(2, 3), 5);
    RegisterInternalCall("", &Add);
    // The cast gives the null pointer a signature. The empty name and the null function each add
    // an error, which makes three in all.
    RegisterInternalCall("Tests.Null", static_cast<int32_t (*)(int32_t, int32_t)>(nullptr));
    EXPECT_EQ(g_Errors.size(), 3u);
    EXPECT_FALSE(IsInternalCallRegistered("Tests.Null"));
}

namespace {
struct Caller : Object
{
    void CallsMissing() { CallMissing(); }
};
} // namespace

TEST_F(ManagedInternalCall, MissingCallReachesTheInvokerAsAManagedException)
{
    Image& image = Image::Register("InternalCallTests");
    // The name can be taken just once in the image, so the static keeps the class for a repeated
    // run of this test in the same process.
    static Class* k = ClassBuilder<Caller>(image, "Tests", "Caller").Method<&Caller::CallsMissing>("CallsMissing").GetClass();
    Ref<Caller> caller = New<Caller>();
    Ref<Exception> exception;
    // Given a place for the exception, Invoke stores it there and returns false instead of letting
    // it out as a C++ exception.
    EXPECT_FALSE(k->FindMethod("CallsMissing")->Invoke(caller.Get(), {}, nullptr, &exception));
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->GetClass(), ClassOf<MissingMethodException>());
    // The trace has one frame, for the managed method that was invoked; the internal call adds
    // none of its own.
    EXPECT_EQ(exception->GetStackTextUtf8(), "  at Tests.Caller.CallsMissing () [0x00000] in <filename unknown>:0\n");
}
