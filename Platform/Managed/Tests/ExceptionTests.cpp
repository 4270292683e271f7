/*
 * Checks how managed exceptions are made, thrown, passed out of reflection calls and described as
 * text. The tests declare a class whose methods fail in different ways, invoke them by name
 * through one helper and compare the exception that comes back: its class, message, inner
 * exception and stack text. The failing methods store their own source line in a global just
 * before they fail, so the expected stack text can be built once the call has returned. Reports to
 * the error handler are captured around each test, which lets a test also demand that nothing was
 * reported.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/StackTrace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace managed;

namespace {

using managedtest::CaptureError;
using managedtest::g_Errors;

// Both lines are written while the Thrower methods run, so a test may read them only after the
// invoke.
int g_MarkedLine = 0;
int g_ThrowLine = 0;

// Its methods run through Method::Invoke, which gives each call the managed frame that the stack
// text lists.
struct Thrower : Object
{
    // Run sets this to Fail before each invoke; Outer dereferences it without a check.
    const Method* inner = nullptr;

    void Fail()
    {
        // The + 1 names the line below, so the Throw must stay directly under this one. A line put
        // between them would make the expected stack text wrong.
        g_ThrowLine = __LINE__ + 1;
        Throw(New<InvalidOperationException>("no"));
    }
    // Has a what() text, which becomes the message of the managed exception; the int thrown by
    // UnknownFail has none and gets a fixed message instead.
    void CppFail() { throw std::runtime_error("plain"); }
    void UnknownFail() { throw 42; }
    int32_t Succeed(int32_t v) { return v + 1; }
    static void ThrowNull() { Throw(nullptr); }
    // Marks its line, then a runtime helper raises on its behalf.
    void FailInHelper()
    {
        // Must stay directly above MarkLine, for the same reason as in Fail.
        g_MarkedLine = __LINE__ + 1;
        MarkLine();
        Helper();
    }
    // Called as plain C++ and not through Invoke, so it gets no frame of its own in the stack
    // text.
    static void Helper() { Raise(New<ArgumentException>("from helper")); }
    // Calls Fail through the runtime and throws the exception it got on.
    void Outer(int32_t)
    {
        MarkLine();
        Ref<Exception> caught;
        // The returned bool is not needed, as Fail always throws. The exception lands in caught
        // and becomes the inner exception of the one thrown next.
        inner->Invoke(this, {}, nullptr, &caught);
        Throw(New<ArgumentException>("outer", caught));
    }
};

Class* DeclareThrower()
{
    // The static initializer runs the builder once per process; later calls return the same Class,
    // so SetUp and Run can both call this freely.
    static Class* k = [] {
        Image& image = Image::Register("ExceptionTests");
        Class* klass = ClassBuilder<Thrower>(image, "Tests", "Thrower")
                           .Method<&Thrower::Fail>("Fail")
                           .Method<&Thrower::CppFail>("CppFail")
                           .Method<&Thrower::UnknownFail>("UnknownFail")
                           .Method<&Thrower::Succeed>("Succeed")
                           .Method<&Thrower::ThrowNull>("ThrowNull")
                           .Method<&Thrower::FailInHelper>("FailInHelper")
                           .Method<&Thrower::Outer>("Outer")
                           .GetClass();
        return klass;
    }();
    return k;
}

class ManagedException : public managedtest::ErrorCaptureTest
{
protected:
    void SetUp() override
    {
        // Comes first so that a report made while declaring the class cannot end up in g_Errors,
        // which several tests expect to be empty.
        DeclareThrower();
        ErrorCaptureTest::SetUp();
    }

    // Invokes a method that is expected to fail and returns its exception. The default argument is
    // evaluated on each call, so every run without an explicit object gets a fresh Thrower.
    Ref<Exception> Run(const char* method, Ref<Thrower> self = New<Thrower>())
    {
        self->inner = DeclareThrower()->FindMethod("Fail");
        const Method* m = DeclareThrower()->FindMethod(method);
        EXPECT_NE(m, nullptr) << method;
        // One zero Int32 per declared parameter: none for Fail, one for Outer. A method with
        // parameters of other types would need its own arguments.
        std::vector<Value> args(static_cast<size_t>(m->GetParameterCount()), Value::Int32(0));
        // Starts as 7 so that the None expected below proves the failed call cleared it, and did
        // not merely leave it alone.
        Value result = Value::Int32(7);
        Ref<Exception> exception;
        EXPECT_FALSE(m->Invoke(self.Get(), args, &result, &exception)) << method;
        EXPECT_EQ(result.kind, ValueKind::None);
        return exception;
    }
};

// Builds the text of one frame: ("Fail", "", 90) gives "  at Tests.Thrower.Fail () [0x00000] in",
// then this source file, ":90" and a newline. __FILE__ expands here, so it fits only methods
// defined in this file.
std::string FrameLine(const char* method, const char* params, int line)
{
    return std::string("  at Tests.Thrower.") + method + " (" + params + ") [0x00000] in " + __FILE__ + ":" +
           std::to_string(line) + "\n";
}

} // namespace

TEST_F(ManagedException, CoreExceptionClassesAreDeclaredInTheCoreLibrary)
{
    struct Case
    {
        const char* nameSpace;
        const char* name;
        const char* parent;
        Class* cppClass;
    } cases[] = {
        {"System", "Exception", "System.Object", ClassOf<Exception>()},
        {"System", "SystemException", "System.Exception", ClassOf<SystemException>()},
        {"System", "NullReferenceException", "System.SystemException", ClassOf<NullReferenceException>()},
        {"System", "ArgumentException", "System.SystemException", ClassOf<ArgumentException>()},
        {"System", "ArgumentNullException", "System.ArgumentException", ClassOf<ArgumentNullException>()},
        {"System", "IndexOutOfRangeException", "System.SystemException", ClassOf<IndexOutOfRangeException>()},
        {"System", "InvalidOperationException", "System.SystemException", ClassOf<InvalidOperationException>()},
        {"System", "InvalidCastException", "System.SystemException", ClassOf<InvalidCastException>()},
        {"System", "NotSupportedException", "System.SystemException", ClassOf<NotSupportedException>()},
        {"System", "NotImplementedException", "System.SystemException", ClassOf<NotImplementedException>()},
        {"System", "MissingMemberException", "System.SystemException", ClassOf<MissingMemberException>()},
        {"System", "MissingMethodException", "System.MissingMemberException", ClassOf<MissingMethodException>()},
        {"System", "FormatException", "System.SystemException", ClassOf<FormatException>()},
        {"System.Security", "SecurityException", "System.SystemException", ClassOf<SecurityException>()},
    };
    for (const Case& c : cases)
    {
        // The lookup by name and the C++ type must lead to the same Class object, not to two
        // classes of equal name.
        Class* k = FindExceptionClass(c.nameSpace, c.name);
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(k, c.cppClass) << c.name;
        EXPECT_EQ(k->GetImage()->GetName(), "mscorlib");
        EXPECT_EQ(k->GetParent()->GetFullName(), c.parent) << c.name;
    }
    EXPECT_EQ(GetCoreClasses().exception, ClassOf<Exception>());
    EXPECT_EQ(FindExceptionClass("System", "String"), nullptr); // exists, but is no exception
    EXPECT_EQ(FindExceptionClass("System", "NoSuchException"), nullptr);
    // Thrower does exist in that image; it is turned down because it does not derive from
    // Exception.
    EXPECT_EQ(FindExceptionClass("Tests", "Thrower", Image::Find("ExceptionTests")), nullptr);
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ManagedException, CreateExceptionMakesAnyExceptionClassWithItsMessage)
{
    Class* k = FindExceptionClass("System", "ArgumentNullException");
    Ref<Exception> e = CreateException(k, "value");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClass(), k);
    // The class pointer alone would not show which C++ object was built; the cast proves that it
    // really is of a type derived from ArgumentException.
    EXPECT_NE(dynamic_cast<ArgumentException*>(e.Get()), nullptr);
    EXPECT_EQ(e->GetMessageUtf8(), "value");
    EXPECT_FALSE(e->GetInnerException());
    EXPECT_TRUE(e->GetStackTextUtf8().empty());

    // A class that is no exception and a null class each give an empty reference and one report,
    // hence 2 below.
    EXPECT_FALSE(CreateException(GetCoreClasses().string, "x"));
    EXPECT_FALSE(CreateException(nullptr, "x"));
    EXPECT_EQ(g_Errors.size(), 2u);
}

TEST_F(ManagedException, InvokeHandsAManagedExceptionToTheOutParameterWithItsStackText)
{
    Ref<Exception> e = Run("Fail");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClass(), ClassOf<InvalidOperationException>());
    EXPECT_EQ(e->GetMessageUtf8(), "no");
    // Fail has set g_ThrowLine during Run, so the expected line is the one of its Throw.
    EXPECT_EQ(e->GetStackTextUtf8(), FrameLine("Fail", "", g_ThrowLine));
    EXPECT_EQ(GetTopFrame(), nullptr); // the invoke's frame is gone again
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ManagedException, CppExceptionsBecomeSystemExceptions)
{
    Ref<Exception> e = Run("CppFail");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClass(), GetCoreClasses().exception);
    EXPECT_EQ(e->GetMessageUtf8(), "plain");
    // No line was marked in CppFail: the frame has no file information.
    EXPECT_EQ(e->GetStackTextUtf8(), "  at Tests.Thrower.CppFail () [0x00000] in <filename unknown>:0\n");

    e = Run("UnknownFail");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClass(), GetCoreClasses().exception);
    EXPECT_EQ(e->GetMessageUtf8(), "Unknown C++ exception");
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ManagedException, WithoutOutParameterTheExceptionIsReported)
{
    Ref<Thrower> t = New<Thrower>();
    // With no exception out parameter the error handler gets the text instead: class and method,
    // then the exception's class and message.
    EXPECT_FALSE(DeclareThrower()->FindMethod("Fail")->Invoke(t.Get(), {}));
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(g_Errors[0], "Tests.Thrower::Fail: exception: System.InvalidOperationException: no");
}

TEST_F(ManagedException, OutParameterIsClearedBySuccessfulAndRefusedCalls)
{
    Ref<Thrower> t = New<Thrower>();
    const Method* succeed = DeclareThrower()->FindMethod("Succeed");
    // A stale exception in the out parameter tells a call that clears it from one that leaves it
    // untouched.
    Ref<Exception> e = New<Exception>("stale");
    Value args[] = {Value::Int32(1)};
    Value result;
    EXPECT_TRUE(succeed->Invoke(t.Get(), args, &result, &e));
    EXPECT_EQ(result.int32, 2);
    EXPECT_FALSE(e);

    // Filled again, since the successful call has just emptied it.
    e = New<Exception>("stale");
    EXPECT_FALSE(succeed->Invoke(t.Get(), {}, &result, &e)); // wrong count: refused, reported, no exception
    EXPECT_FALSE(e);
    EXPECT_EQ(g_Errors.size(), 1u);
}

TEST_F(ManagedException, ThrowOfNullThrowsNullReference)
{
    Ref<Exception> e = Run("ThrowNull");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClass(), ClassOf<NullReferenceException>());
}

TEST_F(ManagedException, RaiseKeepsTheLineManagedCodeMarked)
{
    Ref<Exception> e = Run("FailInHelper");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClass(), ClassOf<ArgumentException>());
    // The expected line is that of MarkLine in FailInHelper, not that of the Raise inside Helper.
    EXPECT_EQ(e->GetStackTextUtf8(), FrameLine("FailInHelper", "", g_MarkedLine));
}

TEST_F(ManagedException, NestedInvokesListEveryFrameInnermostFirst)
{
    Ref<Exception> e = Run("Outer");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetMessageUtf8(), "outer");
    ASSERT_TRUE(e->GetInnerException());
    EXPECT_EQ(e->GetInnerException()->GetMessageUtf8(), "no");
    const std::string inner = e->GetInnerException()->GetStackTextUtf8();
    const std::string outerFrame = "  at Tests.Thrower.Outer (Int32) [0x00000] in ";
    // rfind with position 0 matches only at the start, so this is a prefix test. Fail was thrown
    // while Outer was still running, so its text lists Fail's frame and then Outer's.
    EXPECT_EQ(inner.rfind(FrameLine("Fail", "", g_ThrowLine) + outerFrame, 0), 0u) << inner;
    // By the time Outer throws, the invoke of Fail has returned, so this text begins with Outer's
    // own frame.
    EXPECT_EQ(e->GetStackTextUtf8().rfind(outerFrame, 0), 0u);
}

TEST_F(ManagedException, ThrownExceptionDescribesClassAndMessage)
{
    try
    {
        Throw(New<ArgumentException>("bad value"));
        // Reached only if Throw returns.
        FAIL();
    }
    catch (const ThrownException& e)
    {
        EXPECT_STREQ(e.what(), "System.ArgumentException: bad value");
        EXPECT_EQ(e.GetException()->GetClass(), ClassOf<ArgumentException>());
        EXPECT_TRUE(e.GetException()->GetStackTextUtf8().empty()); // no managed frame on this thread
    }
}

TEST_F(ManagedException, PropertiesAndFieldsAreVisibleToReflection)
{
    Class* k = GetCoreClasses().exception;
    Ref<Exception> inner = New<Exception>("inner");
    Ref<Exception> outer = New<InvalidCastException>("outer", inner);
    Value result;
    ASSERT_NE(k->FindProperty("Message"), nullptr);
    ASSERT_TRUE(ClassOf<InvalidCastException>()->FindProperty("InnerException")->GetGetter()->Invoke(outer.Get(), {}, &result));
    // Compares pointers: the getter must hand out the same object, not an equal one.
    EXPECT_EQ(result.object.Get(), inner.Get());
    ASSERT_TRUE(k->FindMethod("get_Message")->Invoke(outer.Get(), {}, &result));
    ASSERT_EQ(result.kind, ValueKind::Object);
    EXPECT_EQ(static_cast<String*>(result.object.Get())->ToUtf8(), "outer");
    EXPECT_EQ(k->FindProperty("Message")->GetSetter(), nullptr);
    EXPECT_NE(k->FindField("_message"), nullptr);
    EXPECT_NE(k->FindField("_innerException"), nullptr);
    EXPECT_NE(k->FindField("_stackTraceString"), nullptr);
}

// A class of its own result code, as engine API exceptions set theirs in their constructors.
class CodedException : public Exception
{
public:
    // The literal does not fit a positive int32_t, so it is written unsigned and cast; the tests
    // cast back to uint32_t to compare the bits.
    CodedException() { SetHResult(static_cast<int32_t>(0x80004003u)); }
};

TEST_F(ManagedException, ResultCodeDefaultsToTheExceptionCodeAndIsSetPerClass)
{
    // Declared inside the test body, after SetUp, so a report from the builder would fail the
    // check for empty g_Errors at the end.
    static Class* const declared =
        ClassBuilder<CodedException>(Image::Register("ExceptionTests"), "Tests", "CodedException").Parent<Exception>().GetClass();
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(New<Exception>("x")->GetHResult()), 0x80131500u);
    EXPECT_EQ(static_cast<uint32_t>(New<InvalidOperationException>()->GetHResult()), 0x80131500u);
    // The code set by the constructor must survive the creation by class and the setting of the
    // message.
    Ref<Exception> coded = CreateException(ClassOf<CodedException>(), "coded");
    ASSERT_TRUE(coded);
    EXPECT_EQ(static_cast<uint32_t>(coded->GetHResult()), 0x80004003u);
    // Reflection sees the field and the property.
    Class* k = GetCoreClasses().exception;
    ASSERT_NE(k->FindField("_HResult"), nullptr);
    Value result;
    ASSERT_TRUE(k->FindMethod("get_HResult")->Invoke(coded.Get(), {}, &result));
    EXPECT_EQ(static_cast<uint32_t>(result.int32), 0x80004003u);
    // 7 differs from both codes used above, so reading it back proves that the setter wrote it.
    const Value code = Value::Int32(7);
    ASSERT_TRUE(k->FindMethod("set_HResult")->Invoke(coded.Get(), std::span<const Value>(&code, 1)));
    EXPECT_EQ(coded->GetHResult(), 7);
    EXPECT_TRUE(g_Errors.empty());
}

namespace exceptiontests {

// A handler for the missing-member family must also take a missing method (bindings raise the latter).
TEST_F(ManagedException, MissingMethodIsCaughtAsMissingMember)
{
    bool caught = false;
    try
    {
        Throw(New<MissingMethodException>("gone"));
    }
    catch (const ThrownException& e)
    {
        // Is accepts derived classes: MissingMethodException has MissingMemberException as its
        // parent.
        caught = Is<MissingMemberException>(e.GetException());
        EXPECT_FALSE(Is<NotImplementedException>(e.GetException()));
    }
    EXPECT_TRUE(caught);
    // The counterpart: NotImplementedException sits beside MissingMemberException under
    // SystemException, so it must not match.
    EXPECT_FALSE(Is<MissingMemberException>(Ref<Exception>(New<NotImplementedException>())));
}

} // namespace exceptiontests
