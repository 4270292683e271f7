// The game core's pieces: the countdown on a fake clock, the device-class test per generation, decimal rounding, and
// the stand-ins of the sound manager and the localisation table.
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/GameCore.h"
#include "Game/Core/Language.h"
#include "Game/Core/MathUtil.h"
#include "Game/Core/Quality.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Device/DeviceCalls.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Game::CountdownTimer;
using managed::Ref;
using managed::String;

struct GameCoreLogLine
{
    int32_t level;
    std::string text;
};

// What the replaced engine calls read and write: a test sets the frame time and the device
// generation here and finds the logged lines in the same place.
struct GameCoreEngine
{
    float deltaTime = 0.0f;
    int32_t generation = 0;
    std::vector<GameCoreLogLine> log;
};

// A single static object, because the lambdas registered as engine calls capture nothing and need
// a way to reach the state.
GameCoreEngine& CoreEngine()
{
    static GameCoreEngine s_Engine;
    return s_Engine;
}

class GameCoreTest : public Game::Tests::SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        // The state is overwritten in place, so frame times, generations and log lines of an
        // earlier test are gone before the calls are registered.
        CoreEngine() = GameCoreEngine();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Time_get_deltaTime, [] { return CoreEngine().deltaTime; });
        ec::RegisterEngineCall(ec::iPhone_get_generation, [] { return CoreEngine().generation; });
        // A null message is recorded as empty text, so the line still counts for its level.
        ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t level, const String* message, managed::Object*) {
            CoreEngine().log.push_back({level, message ? message->ToUtf8() : std::string()});
        });
    }

    // Counts the lines of exactly this level; more severe ones are not included.
    static size_t LinesAt(int32_t level)
    {
        size_t count = 0;
        for (const GameCoreLogLine& line : CoreEngine().log)
            count += line.level == level ? 1 : 0;
        return count;
    }

    static Ref<String> S(const char* text) { return String::FromUtf8(text); }
};

TEST_F(GameCoreTest, TheSpritesImageDeclaresTheCoresClasses)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    // The pointers are compared, so the image must hand out the very class object the C++ type
    // has, not another one of the same name.
    EXPECT_EQ(image->FindClass("Game", "CountdownTimer"), managed::ClassOf<CountdownTimer>());
    EXPECT_EQ(image->FindClass("Game", "Quality"), managed::ClassOf<Game::Quality>());
    EXPECT_EQ(image->FindClass("Game", "MathUtil"), managed::ClassOf<Game::MathUtil>());
    EXPECT_EQ(image->FindClass("Game", "SoundManager"), managed::ClassOf<Game::SoundManager>());
    EXPECT_EQ(image->FindClass("Game", "Language"), managed::ClassOf<Game::Language>());

    // What the kit reaches by name: the per-frame message, the forced start, the static helpers.
    const managed::Class* timer = managed::ClassOf<CountdownTimer>();
    EXPECT_TRUE(timer->IsSubclassOf(managed::ClassOf<VelmoEngine::MonoBehaviour>(), false));
    // Methods are looked up by name together with the number of parameters, so adding a parameter
    // breaks these lookups just as a renaming does.
    EXPECT_NE(timer->FindMethod("Update", 0), nullptr);
    EXPECT_NE(timer->FindMethod("StartCountdownForced", 3), nullptr);
    for (const char* field : {"Finished", "running", "paused", "elapsed", "duration"})
        EXPECT_NE(timer->FindField(field), nullptr) << field;
    EXPECT_NE(managed::ClassOf<Game::Quality>()->FindMethod("GetAssetSuffix", 0), nullptr);
    EXPECT_NE(managed::ClassOf<Game::MathUtil>()->FindMethod("RoundToDecimals", 2), nullptr);
    EXPECT_NE(managed::ClassOf<Game::SoundManager>()->FindMethod("PlayOneShotDefault", 1), nullptr);
    EXPECT_NE(managed::ClassOf<Game::Language>()->FindMethod("GetText", 2), nullptr);
}

// ---- CountdownTimer ----

// One step of a countdown script: starts with the callbacks A or B, a frame of dt seconds, the controls.
enum class TimerOp
{
    StartA,         // StartCountdown(value, A)
    StartB,         // StartCountdown(value, B)
    ForceB,         // StartCountdownForced(value, B, true)
    ForceBNoRestart, // StartCountdownForced(value, B, false)
    StartNull,      // StartCountdown(value, none)
    Frame,          // one frame of value seconds
    Pause,
    Resume,
    Stop,
    Finish,
};

// The value means seconds for the starts and for Frame; Pause, Resume, Stop and Finish ignore it.
struct TimerStep
{
    TimerOp op;
    float value = 0.0f;
};

// The counts, the running flag and the elapsed time are what is expected after the last step, not
// after each one.
struct TimerCase
{
    const char* name;
    std::vector<TimerStep> steps;
    int callsA;
    int callsB;
    bool running;
    float elapsed;
};

TEST_F(GameCoreTest, CountdownScripts)
{
    using O = TimerOp;
    // Elapsed time grows only while the timer runs unpaused, and it is kept when the timer goes
    // idle. In the first row 0.5 + 0.25 + 0.25 reaches the duration of 1, and the later frame of
    // one second adds nothing. It is not cut to the duration either: a start with -2 followed by a
    // frame of 0.25 ends at 0.25. A start that takes effect sets it back to 0, so the forced row
    // shows 0.75 and not 1.25.
    const TimerCase cases[] = {
        {"runs out once", {{O::StartA, 1}, {O::Frame, 0.5f}, {O::Frame, 0.25f}, {O::Frame, 0.25f}, {O::Frame, 1}},
         1, 0, false, 1.0f},
        {"a plain start while running changes nothing",
         {{O::StartA, 1}, {O::Frame, 0.5f}, {O::StartB, 0.25f}, {O::Frame, 0.25f}, {O::Frame, 0.25f}}, 1, 0, false,
         1.0f},
        {"an unforced start while running changes nothing",
         {{O::StartA, 1}, {O::Frame, 0.5f}, {O::ForceBNoRestart, 3}, {O::Frame, 0.5f}}, 1, 0, false, 1.0f},
        {"a forced start replaces time and callback (the earlier completion dropped)",
         {{O::StartA, 1}, {O::Frame, 0.5f}, {O::ForceB, 1}, {O::Frame, 0.75f}}, 0, 0, true, 0.75f},
        {"the forced one runs out at its own time",
         {{O::StartA, 1}, {O::Frame, 0.5f}, {O::ForceB, 1}, {O::Frame, 0.75f}, {O::Frame, 0.25f}}, 0, 1, false,
         1.0f},
        {"zero seconds: not during the start", {{O::StartA, 0}}, 0, 0, true, 0.0f},
        {"zero seconds: the first frame, even a frame of no time", {{O::StartA, 0}, {O::Frame, 0}}, 1, 0, false, 0},
        {"negative seconds: the first frame", {{O::StartA, -2}, {O::Frame, 0.25f}}, 1, 0, false, 0.25f},
        {"time scale 0 freezes it", {{O::StartA, 1}, {O::Frame, 0}, {O::Frame, 0}, {O::Frame, 0}}, 0, 0, true, 0},
        {"paused frames do not count",
         {{O::StartA, 1}, {O::Frame, 0.5f}, {O::Pause}, {O::Frame, 5}, {O::Frame, 5}}, 0, 0, true, 0.5f},
        {"resumed, it counts on",
         {{O::StartA, 1}, {O::Frame, 0.5f}, {O::Pause}, {O::Frame, 5}, {O::Resume}, {O::Frame, 0.5f}}, 1, 0, false,
         1.0f},
        {"a start clears an earlier pause", {{O::Pause}, {O::StartA, 1}, {O::Frame, 1}}, 1, 0, false, 1.0f},
        {"stop: idle, nothing called", {{O::StartA, 1}, {O::Frame, 0.5f}, {O::Stop}, {O::Frame, 1}}, 0, 0, false,
         0.5f},
        {"stop then finish calls nothing", {{O::StartA, 1}, {O::Stop}, {O::Finish}}, 0, 0, false, 0},
        {"finish while running: called at once, idle", {{O::StartA, 1}, {O::Finish}, {O::Frame, 2}}, 1, 0, false, 0},
        {"finish keeps the callback: a second finish calls again",
         {{O::StartA, 1}, {O::Frame, 1}, {O::Finish}}, 2, 0, false, 1.0f},
        {"no callback: runs out quietly", {{O::StartNull, 1}, {O::Frame, 1}, {O::Finish}}, 0, 0, false, 1.0f},
        {"after running out a plain start starts again",
         {{O::StartA, 1}, {O::Frame, 1}, {O::StartB, 0.5f}, {O::Frame, 0.5f}}, 1, 1, false, 0.5f},
        {"pause and resume on an idle timer are harmless", {{O::Pause}, {O::Resume}, {O::Stop}, {O::Frame, 1}}, 0,
         0, false, 0},
    };
    for (const TimerCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        int callsA = 0;
        int callsB = 0;
        // Timer, counters and callbacks are made anew for each row, so no row inherits a pause or
        // a kept callback from the one before.
        const Ref<CountdownTimer::Callback> a = CountdownTimer::Callback::FromCallable([&] { ++callsA; });
        const Ref<CountdownTimer::Callback> b = CountdownTimer::Callback::FromCallable([&] { ++callsB; });
        Ref<CountdownTimer> timer = managed::New<CountdownTimer>();
        for (const TimerStep& step : row.steps)
        {
            switch (step.op)
            {
            case O::StartA: timer->StartCountdown(step.value, a); break;
            case O::StartB: timer->StartCountdown(step.value, b); break;
            case O::ForceB: timer->StartCountdownForced(step.value, b, true); break;
            case O::ForceBNoRestart: timer->StartCountdownForced(step.value, b, false); break;
            case O::StartNull: timer->StartCountdown(step.value, nullptr); break;
            case O::Frame:
                CoreEngine().deltaTime = step.value;
                // Update is called directly and reads the frame time through the replaced engine
                // call, so the time must be set first.
                timer->Update();
                break;
            case O::Pause: timer->Pause(); break;
            case O::Resume: timer->Resume(); break;
            case O::Stop: timer->Stop(); break;
            case O::Finish: timer->Finish(); break;
            }
        }
        EXPECT_EQ(callsA, row.callsA);
        EXPECT_EQ(callsB, row.callsB);
        EXPECT_EQ(timer->get_IsRunning(), row.running);
        EXPECT_FLOAT_EQ(timer->get_ElapsedTime(), row.elapsed);
    }
    // No script may log anything, not even the ones with a negative duration or without a
    // callback.
    EXPECT_TRUE(CoreEngine().log.empty());
}

TEST_F(GameCoreTest, CountdownStateReadings)
{
    Ref<CountdownTimer> timer = managed::New<CountdownTimer>();
    EXPECT_FALSE(timer->get_IsRunning());
    EXPECT_FALSE(timer->get_IsPaused());
    EXPECT_EQ(timer->get_ElapsedTime(), 0.0f);
    // A timer that was never started has no duration, so the remaining time is 0.
    EXPECT_EQ(timer->get_RemainingTime(), 0.0f);
    EXPECT_EQ(timer->GetFinished(), nullptr);

    timer->StartCountdown(2.0f, nullptr);
    CoreEngine().deltaTime = 0.5f;
    timer->Update();
    timer->Pause();
    // A paused timer still counts as running; code that wants to know whether time passes has to
    // read both flags.
    EXPECT_TRUE(timer->get_IsRunning());
    EXPECT_TRUE(timer->get_IsPaused());
    // The remaining time is the duration less the elapsed time, 2.0 - 0.5 = 1.5, and it can be
    // read during a pause.
    EXPECT_FLOAT_EQ(timer->get_RemainingTime(), 1.5f);
}

TEST_F(GameCoreTest, ACallbackMayStartTheNextCountdown)
{
    Ref<CountdownTimer> timer = managed::New<CountdownTimer>();
    int rounds = 0;
    managed::Ref<CountdownTimer::Callback> again;
    CountdownTimer* raw = timer.Get();
    // The callback refers to the variable holding it, which is assigned only after the lambda has
    // been built. Capturing it by value would store a Ref that is still empty, and the next round
    // would have no callback.
    again = CountdownTimer::Callback::FromCallable([&] {
        // A plain start is ignored while the timer runs, so this restart works only because the
        // timer is already idle when it calls back. Rounds one and two start another countdown,
        // the third does not.
        if (++rounds < 3)
            raw->StartCountdown(1.0f, again);
    });
    timer->StartCountdown(1.0f, again);
    CoreEngine().deltaTime = 1.0f;
    // Each frame lasts a whole countdown, so three of the frames complete a round and the other
    // two must find the timer idle.
    for (int frame = 0; frame < 5; ++frame)
        timer->Update();
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(timer->get_IsRunning());
    again.Reset();  // the callback holds itself through the capture's variable only
}

TEST_F(GameCoreTest, ARaisingCallbackLeavesTheTimerIdle)
{
    Ref<CountdownTimer> timer = managed::New<CountdownTimer>();
    int calls = 0;
    timer->StartCountdown(0.5f, CountdownTimer::Callback::FromCallable([&] {
        ++calls;
        managed::Throw(managed::New<managed::InvalidOperationException>("boom"));
    }));
    CoreEngine().deltaTime = 1.0f;
    // The exception is not swallowed: it passes through Update to the caller.
    EXPECT_EQ(Game::Tests::RaisedClass([&] { timer->Update(); }),
              managed::ClassOf<managed::InvalidOperationException>());
    // The timer has to become idle before it calls back. If it did so afterwards, the exception
    // would skip that step and the next frame would call the callback again.
    EXPECT_FALSE(timer->get_IsRunning());
    timer->Update();
    EXPECT_EQ(calls, 1);
}

TEST_F(GameCoreTest, ANaNDurationIsRefusedAndCountsZero)
{
    Ref<CountdownTimer> timer = managed::New<CountdownTimer>();
    int calls = 0;
    timer->StartCountdown(std::numeric_limits<float>::quiet_NaN(),
                          CountdownTimer::Callback::FromCallable([&] { ++calls; }));
    // The NaN is reported once as an error and the countdown then goes on with a duration of 0.
    // Kept as it was, it would never run out, since comparisons with NaN are false.
    EXPECT_EQ(LinesAt(VelmoEngine::Debug::kLevelError), 1u);
    EXPECT_EQ(timer->get_RemainingTime(), 0.0f);
    CoreEngine().deltaTime = 0.0f;
    // As with any duration of zero, the callback comes with the first frame, even one that takes
    // no time.
    timer->Update();
    EXPECT_EQ(calls, 1);
    // An infinite one is a wait for ever, as asked.
    timer->StartCountdown(std::numeric_limits<float>::infinity(), nullptr);
    // The frame is huge but finite, so the elapsed time stays below infinity and the timer goes on
    // running.
    CoreEngine().deltaTime = 1e30f;
    timer->Update();
    EXPECT_TRUE(timer->get_IsRunning());
    // Still the one line from the NaN: an infinite duration is accepted without an error.
    EXPECT_EQ(LinesAt(VelmoEngine::Debug::kLevelError), 1u);
}

TEST_F(GameCoreTest, ScriptsDriveTheCountdownByName)
{
    // As a script or the engine reaches it: the forced start through its metadata, the frame through the direct
    // entry of its per-frame message.
    Ref<CountdownTimer> timer = managed::New<CountdownTimer>();
    int calls = 0;
    const Ref<CountdownTimer::Callback> done = CountdownTimer::Callback::FromCallable([&] { ++calls; });
    const managed::Class* klass = managed::ClassOf<CountdownTimer>();
    // The values stand in parameter order: the duration, the callback, then whether a running
    // countdown is replaced.
    const managed::Value args[] = {managed::Value::Float(0.5f), managed::Value::FromObject(done),
                                   managed::Value::Boolean(true)};
    ASSERT_TRUE(klass->FindMethod("StartCountdownForced", 3)->Invoke(timer.Get(), args));
    const managed::Method* update = klass->FindMethod("Update", 0);
    ASSERT_NE(update->GetDirectEntry(), nullptr);
    CoreEngine().deltaTime = 0.5f;
    Ref<managed::Exception> raised;
    // The direct entry hands an exception back through its second argument instead of throwing it,
    // so the caller has to look at that after the call.
    update->GetDirectEntry()(timer.Get(), &raised);
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer->get_IsRunning());
}

// ---- Quality ----

TEST_F(GameCoreTest, QualityPerDeviceGeneration)
{
    struct Row
    {
        int32_t generation;
        bool highEnd;
        const char* what;
    };
    // The result is no simple threshold: 14 is high-end, 15 is not and 16 is again. The low-end
    // codes are a fixed set, 2 to 11 and 15, and whatever lies outside it counts as high-end,
    // including 0, negative codes and the unlisted models from 10001 on. A new device therefore
    // gets the high-quality assets without a change here.
    const Row rows[] = {
        {7, false, "iPad1,1"},          {10, false, "iPad2,1 to 2,4"},  {15, false, "later iPad2"},
        {2, false, "listed, never reported"}, {3, false, "iPhone2,1"},  {8, false, "iPhone3"},
        {11, false, "iPhone4"},         {4, false, "iPod1,1"},          {5, false, "iPod2,1"},
        {6, false, "iPod3,1"},          {9, false, "iPod4,1"},          {1, true, "code 1"},
        {12, true, "iPad3,1 to 3,3"},   {13, true, "iPhone5,1 and 5,2"}, {14, true, "iPod5"},
        {16, true, "later iPad3"},      {17, true, "later iPhone5"},    {18, true, "iPhone6"},
        {19, true, "iPad4 low"},        {20, true, "iPad4 high"},       {21, true, "iPhone7,2"},
        {22, true, "iPhone7,1"},        {0, true, "unknown model"},     {10001, true, "unlisted iPhone"},
        {10002, true, "unlisted iPad"}, {10003, true, "unlisted iPod"}, {-1, true, "a stray code"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.generation) + " " + row.what);
        // The generation changes from row to row within one run, so the answer must be worked out
        // on each call and not remembered from the first.
        CoreEngine().generation = row.generation;
        EXPECT_EQ(Game::Quality::IsHighEndDevice(), row.highEnd);
        const Ref<String> suffix = Game::Quality::GetAssetSuffix();
        ASSERT_NE(suffix, nullptr);
        // On a low-end device the suffix is empty text and not null, so it can be appended to an
        // asset name in either case.
        EXPECT_EQ(suffix->GetChars(), row.highEnd ? std::u16string(u"@2x") : std::u16string());
    }
}

// ---- MathUtil.RoundToDecimals ----

TEST_F(GameCoreTest, RoundToDecimals)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Row
    {
        float value;
        uint32_t decimals;
        float expected;
        const char* what;
    };
    // The value is multiplied by the power of ten, rounded with halves going to the even
    // neighbour, and divided again: 0.125 at two places becomes 12.5, then 12, then 0.12, while
    // 0.375 becomes 37.5, then 38, then 0.38. The row just below a half guards against rounding by
    // adding 0.5, since in float that sum is already 1. Where the power or the scaled value
    // overflows a float, as with 39 places or 3e38 times 10, the value comes back unchanged; zero
    // needs this too, because zero times infinity is NaN.
    const Row rows[] = {
        {1.23456f, 2, 1.23f, "the plain case"},
        {-1.23456f, 2, -1.23f, "negative"},
        {1.23456f, 0, 1.0f, "no decimals"},
        {0.49999997f, 0, 0.0f, "just below a half"},
        {2.5f, 0, 2.0f, "a half goes to the even neighbour"},
        {3.5f, 0, 4.0f, "a half goes to the even neighbour, up"},
        {-2.5f, 0, -2.0f, "a negative half"},
        {0.125f, 2, 0.12f, "an exact half at two places"},
        {0.375f, 2, 0.38f, "an exact half at two places, up"},
        {-0.125f, 2, -0.12f, "a negative exact half"},
        {1.015f, 2, 1.02f, "1.015 is below it, but scaled it is a half"},
        {-1.235f, 2, -1.24f, "the same, negative"},
        {0.1234567f, 6, 0.123457f, "six places, as the sprite layout rounds"},
        {1234.5678f, 6, 1234.5678f, "six places of a larger value: every digit kept"},
        {1e-7f, 6, 0.0f, "below the last place"},
        {123.0f, 10, 123.0f, "ten places of a whole number"},
        {1.5f, 39, 1.5f, "an infinite power"},
        {0.0f, 45, 0.0f, "zero at an infinite power (not NaN)"},
        {3e38f, 1, 3e38f, "the scaled value overflows"},
        {-1e30f, 10, -1e30f, "the scaled value overflows, negative"},
        {kInf, 2, kInf, "infinity"},
        {-kInf, 2, -kInf, "minus infinity"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The comparison is exact, so the result must be the very float nearest to the decimal
        // written in the row. It takes minus zero and zero as equal, which is why the signs are
        // checked separately below.
        EXPECT_EQ(Game::MathUtil::RoundToDecimals(row.value, row.decimals), row.expected);
    }
    // Signs of zero: a small negative value rounds to minus zero.
    EXPECT_TRUE(std::signbit(Game::MathUtil::RoundToDecimals(-0.5f, 0)));
    // Scaled by a million this is about -0.1, which rounds to zero but has to keep its minus sign.
    EXPECT_TRUE(std::signbit(Game::MathUtil::RoundToDecimals(-1e-7f, 6)));
    EXPECT_FALSE(std::signbit(Game::MathUtil::RoundToDecimals(0.0f, 39)));
    // The three counts stand for no scaling, ordinary scaling and an infinite power. NaN is
    // unequal even to itself, so it could not be a row of the table above.
    for (uint32_t decimals : {0u, 2u, 39u})
        EXPECT_TRUE(std::isnan(Game::MathUtil::RoundToDecimals(std::numeric_limits<float>::quiet_NaN(), decimals)));
}

} // namespace
