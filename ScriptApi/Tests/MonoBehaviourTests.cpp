/*
 * Calls methods of a small script class by name through SetupCoroutine and checks which overload
 * runs, how boxed arguments are unpacked and which exceptions come out. The fixture declares that
 * class once per process, and each of its instance methods that returns normally writes its own
 * name and argument into lastCall, which the tests then read. The remaining tests cover the value
 * kept by WaitForSeconds and the release of a coroutine's record, which the fake engine notes when
 * the garbage collector finalizes the handle.
 */
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/GC.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

// The target of the calls by name. RunWith is published as "Run" too, so the class has two methods
// of that name which differ in their parameter count. Make is static, for the static form of the
// call.
class Invokable : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Invokable, MonoBehaviour)
    VELMO_METHODS(Run)
    VELMO_METHOD_AS(RunWith, "Run")
    VELMO_METHODS(Fail, Make, MoveTo, Type, Count)
    void MoveTo(const Vector2& to) { lastCall = "MoveTo(" + U(to.ToString()) + ")"; }
    void Type(char16_t c) { lastCall = std::string("Type(") + static_cast<char>(c) + ")"; }
    void Count(int32_t n) { lastCall = "Count(" + std::to_string(n) + ")"; }
    std::string lastCall;
    Ref<managed::Object> Run()
    {
        lastCall = "Run()";
        return nullptr;
    }
    // Hands its argument back, so the caller can check that the return value makes it through the
    // call by name.
    Ref<managed::Object> RunWith(Ref<managed::Object> argument)
    {
        lastCall = "Run(" + U(Ref<managed::String>(dynamic_cast<managed::String*>(argument.Get()))) + ")";
        return argument;
    }
    void Fail() { managed::Throw(managed::New<managed::InvalidOperationException>("inside")); }
    static Ref<managed::Object> Make() { return S("made"); }
};

// SetUp runs before every test, but the image is registered for the whole process; call_once keeps
// the class from being declared a second time.
void DeclareInvokable()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        managed::Image& image = managed::Image::Register("ScriptApiTestScripts");
        managed::DeclareScriptClasses<Invokable>(image);
    });
}

class MonoBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override { DeclareInvokable(); }
    FakeEngine engine;
};

TEST_F(MonoBehaviourTest, InvokeMemberPicksTheOverloadByArgument)
{
    Ref<Invokable> target = managed::New<Invokable>();
    // A null argument means no argument and picks the overload without parameters; the string
    // below picks the one with one parameter.
    SetupCoroutine::InvokeMember(target, S("Run"), nullptr);
    EXPECT_EQ(target->lastCall, "Run()");
    Ref<managed::Object> result = SetupCoroutine::InvokeMember(target, S("Run"), S("x"));
    EXPECT_EQ(target->lastCall, "Run(x)");
    EXPECT_EQ(U(Ref<managed::String>(dynamic_cast<managed::String*>(result.Get()))), "x");

    Ref<managed::Object> made = SetupCoroutine::InvokeStatic(managed::TypeOf<Invokable>(), S("Make"), nullptr);
    EXPECT_EQ(U(Ref<managed::String>(dynamic_cast<managed::String*>(made.Get()))), "made");
}

TEST_F(MonoBehaviourTest, InvokeMemberUnboxesValueTypeArguments)
{
    RegisterEngineApiImage();
    Ref<Invokable> target = managed::New<Invokable>();
    // The outer parentheses in the expected text come from MoveTo, the inner ones from Vector2's
    // own ToString.
    SetupCoroutine::InvokeMember(target, S("MoveTo"), managed::Box(Vector2(1, 2)));
    EXPECT_EQ(target->lastCall, "MoveTo((1.0, 2.0))");
    SetupCoroutine::InvokeMember(target, S("Type"), managed::Box(u'q'));
    EXPECT_EQ(target->lastCall, "Type(q)");
    SetupCoroutine::InvokeMember(target, S("Count"), managed::Box(int32_t{7}));
    EXPECT_EQ(target->lastCall, "Count(7)");
    // A box of another class does not fit: nothing is called.
    target->lastCall.clear();
    // Three arguments that are not a boxed Vector2: a box of the larger vector, a box of an
    // integer and a plain string. Each must be refused with an ArgumentException.
    for (Ref<managed::Object> wrong : {managed::Box(Vector3(1, 2, 3)), managed::Box(int32_t{'q'}), Ref<managed::Object>(S("s"))})
    {
        Ref<managed::Exception> e = CatchManaged([&] { SetupCoroutine::InvokeMember(target, S("MoveTo"), wrong); });
        EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(e.Get()));
    }
    // The integer 113 is the code of 'q' and would fit a char16_t, yet the box's class has to
    // match the parameter's; no numeric conversion takes place.
    EXPECT_TRUE(CatchManaged([&] { SetupCoroutine::InvokeMember(target, S("Type"), managed::Box(int32_t{'q'})); }).Get());
    EXPECT_EQ(target->lastCall, "");
}

TEST_F(MonoBehaviourTest, InvokeMemberPropagatesFailures)
{
    Ref<Invokable> target = managed::New<Invokable>();
    Ref<managed::Exception> missing = CatchManaged([&] { SetupCoroutine::InvokeMember(target, S("Nope"), nullptr); });
    ASSERT_TRUE(missing.Get());
    EXPECT_TRUE(dynamic_cast<managed::MissingMethodException*>(missing.Get()));
    // The exception thrown in the method arrives with its own type and message, not wrapped in
    // another one.
    Ref<managed::Exception> inside = CatchManaged([&] { SetupCoroutine::InvokeMember(target, S("Fail"), nullptr); });
    ASSERT_TRUE(inside.Get());
    EXPECT_TRUE(dynamic_cast<managed::InvalidOperationException*>(inside.Get()));
    EXPECT_EQ(inside->GetMessageUtf8(), "inside");
    // An instance method is not found by the static form.
    EXPECT_TRUE(CatchManaged([] { SetupCoroutine::InvokeStatic(managed::TypeOf<Invokable>(), S("Run"), nullptr); }).Get());
}

TEST_F(MonoBehaviourTest, WaitForSecondsStoresItsValue)
{
    // Zero and negative times are stored unchanged. Exact float comparison is fine because nothing
    // is computed.
    for (float seconds : {0.0f, -1.5f, 2.0f})
        EXPECT_EQ(WaitForSeconds::Create(seconds)->m_Seconds, seconds);
    EXPECT_EQ(WaitForSeconds::Create(1.0f)->GetClass(), managed::ClassOf<WaitForSeconds>());
}

TEST_F(MonoBehaviourTest, CoroutineHandleReleasesItsRecordWhenFinalized)
{
    {
        // Both handles live only in this inner block, so nothing here refers to them when the
        // collection starts. The number 42 stands in the pointer field as a mark to look for; the
        // second handle keeps a null pointer.
        Ref<Coroutine> filled = managed::New<Coroutine>();
        filled->m_Ptr = reinterpret_cast<void*>(intptr_t{42});
        Ref<Coroutine> empty = managed::New<Coroutine>();
    }
    // Finalizes both handles. The list must hold 42 alone, so a handle without a record releases
    // nothing.
    managed::CollectGarbage();
    EXPECT_EQ(engine.releasedCoroutines, (std::vector<int32_t>{42}));
}

} // namespace
