/*
 * Runs the logging calls, the unhandled exception handler and the log callback registry against a
 * FakeEngine, which records what reaches the engine side. The tests make a call and then read the
 * recorded logs, counters and callback registrations in order. Entries add up within a test, so
 * each size check counts everything logged since that test began.
 */
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Box.h"

#include <gtest/gtest.h>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

class DebugTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so the records start afresh and the
    // exact counts hold in whatever order the tests run.
    FakeEngine engine;
};

TEST_F(DebugTest, LevelsTextsAndContext)
{
    Ref<GameObject> context = engine.AddGameObject("Tower").gameObject;
    Debug::Log(Ref<managed::Object>(S("hello")));
    Debug::LogWarning(Ref<managed::Object>(S("careful")));
    Debug::LogError(Ref<managed::Object>(S("broken")), context);
    Debug::Log(Ref<managed::Object>(context));  // an engine object logs its ToString
    ASSERT_EQ(engine.logs.size(), 4u);
    // The recorded levels are 0 for Log, 1 for LogWarning and 2 for LogError.
    EXPECT_EQ(engine.logs[0].level, 0);
    EXPECT_EQ(engine.logs[0].message, "hello");
    // A call without a context object records ID 0.
    EXPECT_EQ(engine.logs[0].contextID, 0);
    EXPECT_EQ(engine.logs[1].level, 1);
    EXPECT_EQ(engine.logs[2].level, 2);
    EXPECT_EQ(engine.logs[2].contextID, context->GetInstanceID());
    EXPECT_EQ(engine.logs[3].message, "Tower (VelmoEngine.GameObject)");
}

TEST_F(DebugTest, BoxesLogTheirValuesText)
{
    Debug::Log(managed::Box(Vector3(1, 2, 3)));
    // A boxed char16_t logs as its character, not as the number 120.
    Debug::Log(managed::Box(u'x'));
    Debug::Log(managed::Box(int32_t{42}));
    ASSERT_EQ(engine.logs.size(), 3u);
    EXPECT_EQ(engine.logs[0].message, "(1.0, 2.0, 3.0)");
    EXPECT_EQ(engine.logs[1].message, "x");
    EXPECT_EQ(engine.logs[2].message, "42");
}

TEST_F(DebugTest, NullMessages)
{
    // These one-argument forms accept null and log a fixed text in its place, still at their own
    // level.
    Debug::Log(Ref<managed::Object>());
    Debug::LogError(Ref<managed::Object>());
    ASSERT_EQ(engine.logs.size(), 2u);
    EXPECT_EQ(engine.logs[0].message, std::string(Debug::kNullMessageText));
    EXPECT_EQ(engine.logs[0].level, 0);
    EXPECT_EQ(engine.logs[1].level, 2);

    // The forms that call ToString without a null test throw before logging.
    for (auto call : {+[] { Debug::LogWarning(Ref<managed::Object>()); },
                      +[] { Debug::LogError(Ref<managed::Object>(), nullptr); }})
    {
        Ref<managed::Exception> e = CatchManaged(call);
        ASSERT_TRUE(e.Get());
        EXPECT_TRUE(dynamic_cast<managed::NullReferenceException*>(e.Get()));
    }
    // Still the two entries from above, so neither throwing call logged anything first.
    EXPECT_EQ(engine.logs.size(), 2u);
}

TEST_F(DebugTest, UnhandledExceptionLogsEveryLevelThenCallsTheEngine)
{
    // Built from the inside out, because each exception takes its inner one at construction.
    Ref<managed::Exception> innermost = managed::New<managed::ArgumentException>("innermost");
    Ref<managed::Exception> middle = managed::New<managed::InvalidOperationException>("middle", innermost);
    Ref<managed::Exception> outer = managed::New<VelmoException>("outer", middle);
    UnhandledExceptionHandler::HandleUnhandledException(nullptr, outer);
    // One error entry for each exception in the chain, outermost first.
    ASSERT_EQ(engine.logs.size(), 3u);
    for (const LogEntry& entry : engine.logs)
        EXPECT_EQ(entry.level, 2);
    EXPECT_NE(engine.logs[0].message.find("outer"), std::string::npos);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with the title.
    EXPECT_EQ(engine.logs[0].message.rfind(std::string(UnhandledExceptionHandler::kUnhandledTitle), 0), 0u);
    EXPECT_NE(engine.logs[1].message.find("middle"), std::string::npos);
    EXPECT_EQ(engine.logs[2].message.rfind(std::string(UnhandledExceptionHandler::kInnerTitle), 0), 0u);
    EXPECT_NE(engine.logs[2].message.find("innermost"), std::string::npos);
    // The engine's handler runs once for the whole chain, not once per logged level.
    EXPECT_EQ(engine.nativeUnhandledCalls, 1);

    // Not an exception: nothing logged, the engine's handler still runs.
    UnhandledExceptionHandler::HandleUnhandledException(nullptr, S("not an exception"));
    EXPECT_EQ(engine.logs.size(), 3u);
    EXPECT_EQ(engine.nativeUnhandledCalls, 2);
}

TEST_F(DebugTest, VelmoExceptionCarriesItsResultCode)
{
    Ref<VelmoException> e = managed::New<VelmoException>();
    // Compared as unsigned because the code has its top bit set and is negative as a signed 32-bit
    // value.
    EXPECT_EQ(static_cast<uint32_t>(e->m_HResult), 0x80004003u);
    EXPECT_FALSE(e->GetMessageUtf8().empty());
    EXPECT_EQ(e->GetClass()->GetFullName(), "VelmoEngine.VelmoException");
}

TEST_F(DebugTest, LogCallbackRegistry)
{
    std::vector<std::string> received;
    // The lambda holds received by reference, so the list must outlive any call through the
    // callback.
    auto callback = Application::LogCallback::FromCallable(
        [&](Ref<managed::String> message, Ref<managed::String> stack, LogType type) {
            received.push_back(U(message) + "|" + U(stack) + "|" + std::to_string(static_cast<int>(type)));
        });
    Application::CallLogCallback(S("before"), S(""), LogType::Log);  // nothing registered: nothing happens
    Application::RegisterLogCallback(callback);
    Application::CallLogCallback(S("message"), S("stack"), LogType::Warning);
    Application::RegisterLogCallbackThreaded(callback);
    // Registering null removes the callback, so the "after" message below is not delivered.
    Application::RegisterLogCallback(nullptr);
    Application::CallLogCallback(S("after"), S(""), LogType::Error);
    // Only the message sent while the callback was registered arrives. LogType::Warning is 2 here,
    // unlike the level 1 that Debug::LogWarning records.
    EXPECT_EQ(received, (std::vector<std::string>{"message|stack|2"}));
    // Each of the three registrations reaches the engine, the null one too, which is recorded as
    // not defined.
    ASSERT_EQ(engine.logCallbackDefined.size(), 3u);
    EXPECT_TRUE(engine.logCallbackDefined[0].defined);
    EXPECT_FALSE(engine.logCallbackDefined[0].threaded);
    EXPECT_TRUE(engine.logCallbackDefined[1].threaded);
    EXPECT_FALSE(engine.logCallbackDefined[2].defined);
}

} // namespace
