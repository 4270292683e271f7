#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/GC.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

class Invokable : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Invokable, MonoBehaviour)
    static void ScriptMembers(managed::ClassBuilder<Invokable>& c)
    {
        c.Method<&Invokable::Run>("Run")
            .Method<&Invokable::RunWith>("Run")
            .Method<&Invokable::Fail>("Fail")
            .Method<&Invokable::Make>("Make");
    }
    std::string lastCall;
    Ref<managed::Object> Run()
    {
        lastCall = "Run()";
        return nullptr;
    }
    Ref<managed::Object> RunWith(Ref<managed::Object> argument)
    {
        lastCall = "Run(" + U(Ref<managed::String>(dynamic_cast<managed::String*>(argument.Get()))) + ")";
        return argument;
    }
    void Fail() { managed::Throw(managed::New<managed::InvalidOperationException>("inside")); }
    static Ref<managed::Object> Make() { return S("made"); }
};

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
    SetupCoroutine::InvokeMember(target, S("Run"), nullptr);
    EXPECT_EQ(target->lastCall, "Run()");
    Ref<managed::Object> result = SetupCoroutine::InvokeMember(target, S("Run"), S("x"));
    EXPECT_EQ(target->lastCall, "Run(x)");
    EXPECT_EQ(U(Ref<managed::String>(dynamic_cast<managed::String*>(result.Get()))), "x");

    Ref<managed::Object> made = SetupCoroutine::InvokeStatic(managed::TypeOf<Invokable>(), S("Make"), nullptr);
    EXPECT_EQ(U(Ref<managed::String>(dynamic_cast<managed::String*>(made.Get()))), "made");
}

TEST_F(MonoBehaviourTest, InvokeMemberPropagatesFailures)
{
    Ref<Invokable> target = managed::New<Invokable>();
    Ref<managed::Exception> missing = CatchManaged([&] { SetupCoroutine::InvokeMember(target, S("Nope"), nullptr); });
    ASSERT_TRUE(missing.Get());
    EXPECT_TRUE(dynamic_cast<managed::MissingMethodException*>(missing.Get()));
    Ref<managed::Exception> inside = CatchManaged([&] { SetupCoroutine::InvokeMember(target, S("Fail"), nullptr); });
    ASSERT_TRUE(inside.Get());
    EXPECT_TRUE(dynamic_cast<managed::InvalidOperationException*>(inside.Get()));
    EXPECT_EQ(inside->GetMessageUtf8(), "inside");
    // An instance method is not found by the static form.
    EXPECT_TRUE(CatchManaged([] { SetupCoroutine::InvokeStatic(managed::TypeOf<Invokable>(), S("Run"), nullptr); }).Get());
}

TEST_F(MonoBehaviourTest, WaitForSecondsStoresItsValue)
{
    for (float seconds : {0.0f, -1.5f, 2.0f})
        EXPECT_EQ(WaitForSeconds::Create(seconds)->m_Seconds, seconds);
    EXPECT_EQ(WaitForSeconds::Create(1.0f)->GetClass(), managed::ClassOf<WaitForSeconds>());
}

TEST_F(MonoBehaviourTest, CoroutineHandleReleasesItsRecordWhenFinalized)
{
    {
        Ref<Coroutine> filled = managed::New<Coroutine>();
        filled->m_Ptr = reinterpret_cast<void*>(intptr_t{42});
        Ref<Coroutine> empty = managed::New<Coroutine>();
    }
    managed::CollectGarbage();
    EXPECT_EQ(engine.releasedCoroutines, (std::vector<int32_t>{42}));
}

} // namespace
