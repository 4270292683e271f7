// Application's managed code: the fixed arguments of the level-loading family, the page-script text, the log
// callback (threaded, null, throwing), and the AsyncOperation handle's finalizer.
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/GC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <functional>
#include <thread>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;
namespace ec = VelmoEngine::EngineCall;

namespace application_tests {

// One recorded call of the level-loading engine call. The defaulted equality lets a table row
// compare all four arguments at once, and a null name is stored as "<null>" so that it stays
// different from an empty string.
struct LoadCall
{
    std::string name;
    int32_t index;
    bool additive;
    bool mustCompleteNextFrame;
    bool operator==(const LoadCall&) const = default;
};

// The fakes capture nothing and write into these namespace-level vectors. They outlive a single
// test, so SetUp empties them before each one.
std::vector<LoadCall> s_Loads;
std::vector<std::string> s_ExternalCalls;
std::vector<intptr_t> s_DestroyedOperations;
std::vector<std::string> s_Forwarded;

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Loads.clear();
        s_ExternalCalls.clear();
        s_DestroyedOperations.clear();
        s_Forwarded.clear();
        // Every call answers a fresh, non-null operation, so a form that hands the engine's answer
        // on is told by a non-null result.
        ec::RegisterEngineCall(ec::Application_LoadLevelAsync,
                               [](const managed::String* name, int32_t index, bool additive, bool must) {
                                   s_Loads.push_back({name ? name->ToUtf8() : "<null>", index, additive, must});
                                   Ref<AsyncOperation> operation = managed::New<AsyncOperation>();
                                   // The 7 is only a marker. Nothing here dereferences it: the
                                   // InternalDestroy fake turns the pointer back into an integer
                                   // when such an operation is finalized.
                                   operation->m_Ptr = reinterpret_cast<void*>(intptr_t{7});
                                   // The lambda's return type is deduced, so the conversion is
                                   // spelled out to make it a reference to Object and not to
                                   // AsyncOperation.
                                   return Ref<managed::Object>(operation);
                               });
        ec::RegisterEngineCall(ec::Application_Internal_ExternalCall, [](const managed::String* script) {
            s_ExternalCalls.push_back(script ? script->ToUtf8() : "<null>");
        });
        // Called for a handle that is being released. The pointer is kept as an integer so that a
        // test can list the expected handles as plain numbers.
        ec::RegisterEngineCall(ec::AsyncOperation_InternalDestroy, [](managed::Object* self) {
            s_DestroyedOperations.push_back(reinterpret_cast<intptr_t>(static_cast<AsyncOperation*>(self)->m_Ptr));
        });
        ec::RegisterEngineCall(ec::Application_get_isEditor, [] { return false; });
        ec::RegisterEngineCall(ec::Application_get_absoluteURL, [] { return S("http://page"); });
        ec::RegisterEngineCall(ec::Application_CaptureScreenshot, [](const managed::String* name, int32_t size) {
            s_Forwarded.push_back("screenshot " + name->ToUtf8() + " " + std::to_string(size));
        });
        ec::RegisterEngineCall(ec::Application_ReplyToUserAuthorizationRequest, [](bool reply, bool remember) {
            s_Forwarded.push_back("reply " + std::to_string(reply) + " " + std::to_string(remember));
        });
        ec::RegisterEngineCall(ec::Application_GetStreamProgressForLevelByName, [](const managed::String* name) {
            s_Forwarded.push_back("progress " + name->ToUtf8());
            return 1.0f;
        });
    }
    void TearDown() override
    {
        // The registered callback is static state of Application and would outlive the test.
        // Several tests register lambdas that capture their own locals by reference, so none may
        // stay registered after the test body has returned.
        Application::RegisterLogCallback(nullptr);
        // TearDown runs before the fixture's members are destroyed, so this collection still
        // happens while the fake engine exists.
        managed::CollectGarbage();
    }

    FakeEngine engine;
};

TEST_F(ApplicationTest, LevelLoadingFormsPassTheirFixedArguments)
{
    // The void forms are wrapped in lambdas that return an empty reference, so that one table can
    // hold both kinds of call.
    struct Case
    {
        std::function<Ref<AsyncOperation>()> call;
        LoadCall expected;
        bool returnsOperation;
    };
    // The index forms pass a null name, and the name forms pass -1 as the index. The last flag is
    // true for the blocking forms and false for the Async ones. LoadLevelAdditive(S("Hud"))
    // therefore has to arrive as "Hud", -1, true, true, and LoadLevelAsync(3) as null, 3, false,
    // false.
    const Case cases[] = {
        {[] { Application::LoadLevel(3); return Ref<AsyncOperation>(); }, {"<null>", 3, false, true}, false},
        {[] { Application::LoadLevel(S("Menu")); return Ref<AsyncOperation>(); }, {"Menu", -1, false, true}, false},
        {[] { return Application::LoadLevelAsync(3); }, {"<null>", 3, false, false}, true},
        {[] { return Application::LoadLevelAsync(S("Menu")); }, {"Menu", -1, false, false}, true},
        {[] { return Application::LoadLevelAdditiveAsync(2); }, {"<null>", 2, true, false}, true},
        {[] { return Application::LoadLevelAdditiveAsync(S("Hud")); }, {"Hud", -1, true, false}, true},
        {[] { Application::LoadLevelAdditive(2); return Ref<AsyncOperation>(); }, {"<null>", 2, true, true}, false},
        {[] { Application::LoadLevelAdditive(S("Hud")); return Ref<AsyncOperation>(); }, {"Hud", -1, true, true},
         false},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so that entry 0 belongs to this row. The size assertion below both
        // guards the index and shows that one form makes exactly one engine call.
        s_Loads.clear();
        Ref<AsyncOperation> operation = c.call();
        ASSERT_EQ(s_Loads.size(), 1u);
        EXPECT_EQ(s_Loads[0], c.expected) << c.expected.name << " " << c.expected.index;
        EXPECT_EQ(operation.Get() != nullptr, c.returnsOperation);
    }
}

TEST_F(ApplicationTest, ManagedMembersWithFixedArguments)
{
    EXPECT_TRUE(Application::get_isPlayer());
    EXPECT_EQ(U(Application::get_absoluteUrl()), "http://page");
    Application::CaptureScreenshot(S("shot.png"));
    Application::ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(Application::GetStreamProgressForLevel(S("Menu")), 1.0f);
    // The numbers show the arguments the short forms fill in: the screenshot size is 0, and "reply
    // 1 0" is a reply of true with remember false. std::to_string promotes a bool to int, hence 1
    // and 0.
    EXPECT_EQ(s_Forwarded, (std::vector<std::string>{"screenshot shot.png 0", "reply 1 0", "progress Menu"}));
}

// Builds an object array from a braced list, keeping the order. A nullptr item stays a null
// element, and an empty list gives an array of length 0, which is a different input from a null
// array.
Ref<managed::ArrayBase> Objects(std::initializer_list<Ref<managed::Object>> items)
{
    Ref<managed::Array<Ref<managed::Object>>> array = managed::Array<Ref<managed::Object>>::Create(
        static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const Ref<managed::Object>& item : items)
        array->SetObjectAt(i++, item);
    return array;
}

TEST_F(ApplicationTest, ExternalCallRendersItsArguments)
{
    // A locale with another decimal point, when the system has one: the text must not follow it.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale answers null and changes nothing when a locale is not installed, so the loop stops
    // at the first one that takes. If none does, the rows run under the previous locale.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            break;
    Ref<managed::ArrayList> list = managed::New<managed::ArrayList>();
    list->Add(managed::Box(int32_t{1}));
    list->Add(S("two"));
    // A list of plain integers and a list of references, so that rendering is checked for both
    // kinds of element storage. The boxed character in the second one has to come out as "c".
    Ref<managed::List<int32_t>> numbers = managed::New<managed::List<int32_t>>();
    numbers->Add(3);
    numbers->Add(4);
    Ref<managed::List<Ref<managed::Object>>> objects = managed::New<managed::List<Ref<managed::Object>>>();
    objects->Add(managed::Box(u'c'));
    // The arguments are held as ArrayBase because one row passes a float array directly in place
    // of an object array. Its elements then become the arguments themselves, not one nested array.
    struct Case
    {
        Ref<managed::ArrayBase> args;
        const char* expected;
    };
    // Float, double, int32 and uint8 go in bare, while bool, enum and int64 go as quoted text, so
    // an int64 of 5 becomes "5". The escaped string is given with its length of 15, because it
    // holds a zero byte that would otherwise end it. That byte and the three-byte character before
    // the '!' are dropped from the result, while quote, backslash, newline and carriage return are
    // escaped.
    const Case cases[] = {
        {nullptr, "f();"},
        {Objects({}), "f();"},
        {Objects({S("a"), S("b")}), "f(\"a\", \"b\");"},
        {Objects({managed::Box(1.5f), managed::Box(-0.25), managed::Box(int32_t{-12}), managed::Box(uint8_t{200})}),
         "f(1.5, -0.25, -12, 200);"},
        {Objects({nullptr, managed::Box(true), managed::Box(LogType::Warning), managed::Box(int64_t{5})}),
         "f(null, \"True\", \"Warning\", \"5\");"},
        {Objects({managed::String::FromUtf8(std::string_view("q\"b\\s\nn\rr\0z\xE2\x80\xA8!", 15))}),
         "f(\"q\\\"b\\\\s\\nn\\rrz!\");"},
        {Objects({Objects({managed::Box(int32_t{1}), Objects({S("x")})}), list}),
         "f(new Array(1, new Array(\"x\")), new Array(1, \"two\"));"},
        {managed::Array<float>::Create({0.1f, 2.0f}), "f(0.1, 2);"},
        // A character: the escaped-quote literal for '"', else a one-character string, escaped as strings are.
        {Objects({managed::Box(u'"'), managed::Box(u'a'), managed::Box(u'\\'), managed::Box(u'\n')}),
         "f('\\\"', \"a\", \"\\\\\", \"\\n\");"},
        // Any list gives an array; a record goes as its text.
        {Objects({numbers, objects, managed::New<managed::List<float>>()}), "f(new Array(3, 4), new Array(\"c\"), new Array());"},
        {Objects({managed::Box(Vector3(1, 2, 3))}), "f(\"(1.0, 2.0, 3.0)\");"},
        // An array of records is a list too: each element as its text.
        {Objects({managed::Array<Vector3>::Create({Vector3(1, 2, 3), Vector3(0, 0, 1)})}),
         "f(new Array(\"(1.0, 2.0, 3.0)\", \"(0.0, 0.0, 1.0)\"));"},
    };
    for (const Case& c : cases)
    {
        s_ExternalCalls.clear();
        Application::ExternalCall(S("f"), c.args);
        ASSERT_EQ(s_ExternalCalls.size(), 1u);
        EXPECT_EQ(s_ExternalCalls[0], c.expected);
    }
    // The locale belongs to the whole process, so it is put back for later tests. The earlier name
    // was copied into a std::string because a later setlocale call may overwrite the text it
    // returned.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST_F(ApplicationTest, ExternalEvalEndsTheScriptWithOneSemicolon)
{
    // An empty script stays empty, "go();" is left alone and "go()" gains its semicolon, so the
    // last two arrive as the same text.
    for (const char* script : {"", "go();", "go()"})
        Application::ExternalEval(S(script));
    // A null script is not turned into text: it reaches the engine call as null, which the fake
    // records as "<null>".
    Application::ExternalEval(nullptr);
    EXPECT_EQ(s_ExternalCalls, (std::vector<std::string>{"", "go();", "go();", "<null>"}));
}

TEST_F(ApplicationTest, LogCallbackThrowingPropagatesToTheEngineCall)
{
    Application::RegisterLogCallback(Application::LogCallback::FromCallable(
        [](Ref<managed::String>, Ref<managed::String>, LogType) { managed::Throw(managed::New<managed::Exception>("boom")); }));
    // CallLogCallback must not swallow the exception: it has to come out to the caller, where
    // CatchManaged turns it into a reference to inspect.
    Ref<managed::Exception> thrown =
        CatchManaged([] { Application::CallLogCallback(S("message"), S(""), LogType::Log); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->GetMessageUtf8(), "boom");
}

TEST_F(ApplicationTest, ThreadedLogCallbackSeesEachRegistrationWhole)
{
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    auto a = Application::LogCallback::FromCallable(
        [&](Ref<managed::String>, Ref<managed::String>, LogType) { ++first; });
    auto b = Application::LogCallback::FromCallable(
        [&](Ref<managed::String>, Ref<managed::String>, LogType) { ++second; });
    Application::RegisterLogCallbackThreaded(a);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread reporter([&] {
        while (!stop.load())
        {
            // Null message and stack are passed on purpose: the call has to cope with them whether
            // or not a callback is registered.
            Application::CallLogCallback(nullptr, nullptr, LogType::Log);
            ++calls;
        }
    });
    // The remainder of i by 3 picks the state: 0 registers a, 1 registers b and 2 registers none,
    // so the reporter keeps meeting all three changes.
    for (int i = 0; i < 2000; ++i)
        Application::RegisterLogCallbackThreaded(i % 3 == 2 ? Ref<Application::LogCallback>() : (i % 3 ? b : a));
    // The last registration is made while the reporter is still running, so clearing the callback
    // is raced as well.
    Application::RegisterLogCallbackThreaded(nullptr);
    stop = true;
    reporter.join();
    // Every call saw one of the three states: a, b or none.
    EXPECT_LE(first.load() + second.load(), calls.load());
    // One registration before the loop, 2000 in it and one after it make 2002.
    ASSERT_GE(engine.logCallbackDefined.size(), 2002u);
    EXPECT_TRUE(engine.logCallbackDefined.front().threaded);
    EXPECT_FALSE(engine.logCallbackDefined.back().defined);
    // With no callback registered, a further call must leave both counters where they are.
    const int before = first.load() + second.load();
    Application::CallLogCallback(S("after"), S(""), LogType::Log);
    EXPECT_EQ(first.load() + second.load(), before);
}

TEST_F(ApplicationTest, AsyncOperationFinalizerReleasesOnlyAFilledHandle)
{
    {
        // The inner scope drops all three references before the collection, so that the objects
        // can be collected.
        Ref<AsyncOperation> filled = managed::New<AsyncOperation>();
        filled->m_Ptr = reinterpret_cast<void*>(intptr_t{42});
        Ref<AsyncOperation> empty = managed::New<AsyncOperation>();
        Ref<AssetBundleCreateRequest> request = managed::New<AssetBundleCreateRequest>();
        // The request goes through the same release as a plain operation, so its 43 is expected
        // beside 42. The one left without a handle must cause no engine call.
        request->m_Ptr = reinterpret_cast<void*>(intptr_t{43});
    }
    managed::CollectGarbage();
    managed::RunPendingFinalizers();
    // The order in which finalizers run is not part of the check, so the handles are sorted before
    // they are compared.
    std::sort(s_DestroyedOperations.begin(), s_DestroyedOperations.end());
    EXPECT_EQ(s_DestroyedOperations, (std::vector<intptr_t>{42, 43}));
}

} // namespace application_tests
