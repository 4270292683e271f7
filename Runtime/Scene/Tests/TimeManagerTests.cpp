/*
 * Drives a time manager from a hand-moved clock and checks frame time, fixed steps, clamping,
 * smoothing, stored form and resynchronising. The fixture installs the fake clock and makes a
 * fresh manager for each test; Frame moves the clock and then updates, so elapsed time is exactly
 * what the test asks for. After a reset the manager needs two updates before it follows the clock,
 * which StartRunning takes care of. Fixed steps are drained after a frame until StepFixedTime
 * returns false, which also puts the frame values back.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/TimeManager.h"

static scenetest::SceneTestClass<TimeManager> s_TimeManagerClass;

namespace
{
// Seconds. Time stands still unless a test adds to this, so updates without an addition see no
// elapsed time.
double s_Now = 0.0;
double FakeClock() { return s_Now; }

// Each test drives its own manager from a fake clock.
class TimeManagerTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        s_Now = 1000.0;
        // Installed before the manager is created, so that any time read during creation already
        // comes from the fake clock.
        SetTimeSinceStartupOverride(&FakeClock);
        time = CreateObjectFromCode<TimeManager>();
        ASSERT_NE(nullptr, time);
    }
    void TearDown() override
    {
        // The manager is deleted while the fake clock is still installed; the override is global
        // and must not reach later tests.
        DeleteObject(time);
        SetTimeSinceStartupOverride(nullptr);
    }

    // Reset, then the two updates that precede clock-following ones.
    void StartRunning(float scale)
    {
        time->SetTimeScale(scale);
        time->ResetTime();
        time->Update();
        // The first update left the time at 0; this one moves it to 0.02 * scale whatever the
        // clock says.
        time->Update();
    }
    void Frame(double seconds)
    {
        s_Now += seconds;
        time->Update();
    }
    int RunFixedSteps()
    {
        int steps = 0;
        // Running to the first false matters, since that call returns the manager to frame values.
        // The cap keeps a manager that never returns false from hanging the test.
        while (time->StepFixedTime() && steps < 1000)
            ++steps;
        return steps;
    }

    TimeManager* time = nullptr;
};

// Packs the values back to back, four bytes each in native order, so three settings make 12 bytes.
// It serves both as expected output and as input for loading.
dynamic_array<UInt8> Floats(std::initializer_list<float> values)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(values.size() * 4);
    size_t at = 0;
    for (float v : values)
    {
        std::memcpy(bytes.data() + at, &v, 4);
        at += 4;
    }
    return bytes;
}
} // namespace

TEST_F(TimeManagerTest, SlotHoldsTheManager)
{
    ASSERT_NE(nullptr, GetTimeManagerPtr());
    EXPECT_EQ(TimeManager::kClassID, GetTimeManager().GetClassID());
    EXPECT_STREQ("TimeManager", GetTimeManager().GetName());
}

TEST_F(TimeManagerTest, FirstUpdatesAfterResetThenClock)
{
    // scale, time after update 2, time after a further 0.1 s frame
    struct Case { float scale; double second; double third; };
    for (Case c : {Case{1.0f, 0.02, 0.12}, Case{0.5f, 0.01, 0.06}, Case{2.0f, 0.04, 0.24}, Case{0.0f, 0.0, 0.0}})
    {
        SCOPED_TRACE(c.scale);
        time->SetTimeScale(c.scale);
        time->ResetTime();
        s_Now += 0.5; // ignored by the first two updates
        time->Update();
        EXPECT_EQ(0.0, time->GetCurTime());
        // The first frame reports the unscaled 0.02 at each scale, even 0, although the time has
        // not moved.
        EXPECT_FLOAT_EQ(0.02f, time->GetDeltaTime());
        EXPECT_EQ(1, time->GetFrameCount());
        EXPECT_EQ(1, time->GetRenderFrameCount());
        s_Now += 0.5;
        time->Update();
        // The product is formed in float and then widened, because a double 0.02 is a slightly
        // different number and would fail this exact comparison.
        EXPECT_EQ(static_cast<double>(0.02f * c.scale), time->GetCurTime());
        Frame(0.1);
        EXPECT_NEAR(c.third, time->GetCurTime(), 1e-6);
        EXPECT_NEAR(0.1 * c.scale, time->GetDeltaTime(), 1e-6);
        // A zero delta has no inverse, so scale 0 expects 1 instead.
        EXPECT_FLOAT_EQ(c.scale == 0.0f ? 1.0f : 1.0f / time->GetDeltaTime(), time->GetInvDeltaTime());
        Frame(0.1); // scaled frames move the zero time: the next one is 0.1 again
        EXPECT_NEAR(c.third + 0.1 * c.scale, time->GetCurTime(), 1e-6);
        EXPECT_EQ(4, time->GetFrameCount());
        EXPECT_NEAR(0.1, time->GetRealDeltaTime(), 1e-9);
    }
}

TEST_F(TimeManagerTest, LongAndTinyFramesAreClamped)
{
    for (float scale : {1.0f, 0.5f})
    {
        SCOPED_TRACE(scale);
        StartRunning(scale);
        Frame(0.1);
        const double before = time->GetCurTime();
        Frame(2.0);
        // The cut to a third of a second comes before scaling: at scale 0.5 the 2 s frame adds
        // about 0.167.
        EXPECT_DOUBLE_EQ(before + static_cast<double>(0.333333343f * scale), time->GetCurTime());
        // Measured from the new time: the cut-off 1.67 s is not made up.
        Frame(0.1);
        EXPECT_NEAR(0.1 * scale, time->GetDeltaTime(), 1e-6);
        // A frame that takes no time still advances.
        Frame(0.0);
        // The lower limit is also scaled afterwards: 1e-5 at scale 1, 5e-6 at scale 0.5.
        EXPECT_NEAR(1e-5 * scale, time->GetDeltaTime(), 1e-9);
    }
}

TEST_F(TimeManagerTest, FixedStepsCarryOverBetweenFrames)
{
    StartRunning(1.0f);
    // Resets again but updates just once, so the frame time is 0 and exactly one fixed step is
    // due.
    time->ResetTime();
    time->Update();
    // The first fixed step after a reset runs at fixed time 0.
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(0.0, time->GetCurTime());
    EXPECT_TRUE(time->IsUsingFixedTimeStep());
    EXPECT_FLOAT_EQ(0.02f, time->GetDeltaTime());
    // The next step would be at 0.02, past the frame time of 0.
    EXPECT_FALSE(time->StepFixedTime());
    EXPECT_FALSE(time->IsUsingFixedTimeStep());
    time->Update(); // frame time 0.02
    EXPECT_EQ(1, RunFixedSteps());

    Frame(0.05); // frame time 0.07
    std::vector<double> fixedTimes;
    // Looped by hand because the values must be read inside each step. Steps at 0.04 and 0.06 fit
    // into 0.07; 0.08 does not.
    while (time->StepFixedTime())
    {
        fixedTimes.push_back(time->GetCurTime());
        EXPECT_FLOAT_EQ(0.02f, time->GetDeltaTime());
    }
    ASSERT_EQ(2u, fixedTimes.size());
    EXPECT_NEAR(0.04, fixedTimes[0], 1e-6);
    EXPECT_NEAR(0.06, fixedTimes[1], 1e-6);
    // The final false puts the frame values back.
    EXPECT_NEAR(0.07, time->GetCurTime(), 1e-6);
    EXPECT_NEAR(0.05, time->GetDeltaTime(), 1e-6);

    // The remaining 0.01 carries over: 0.015 more is enough for one step.
    Frame(0.015);
    // The frame time is now 0.085, so the step at 0.08 is due and the one at 0.10 is not.
    EXPECT_EQ(1, RunFixedSteps());
    EXPECT_NEAR(0.08, time->GetFixedTimeSet().m_Time, 1e-6);
}

TEST_F(TimeManagerTest, TimeScaleZeroRunsNoFixedSteps)
{
    StartRunning(0.0f);
    EXPECT_EQ(1, RunFixedSteps()); // the first step after the reset
    for (int frame = 0; frame < 3; ++frame)
    {
        // The frame time stays at 0 while the next fixed step waits at 0.02, so none comes due
        // however long the frames are.
        Frame(0.1);
        EXPECT_EQ(0.0, time->GetCurTime());
        EXPECT_EQ(0.0f, time->GetDeltaTime());
        EXPECT_EQ(1.0f, time->GetInvDeltaTime());
        EXPECT_EQ(0, RunFixedSteps());
    }
}

TEST_F(TimeManagerTest, SetTimeScaleRange)
{
    const char* message = "Time.timeScale is out of range. Needs to be between 0 and 100.";
    struct Case { float scale; bool accepted; };
    for (Case c : {Case{100.0f, true}, Case{0.0f, true}, Case{0.25f, true}, Case{100.5f, false}, Case{-0.1f, false},
                   Case{std::numeric_limits<float>::quiet_NaN(), false}})
    {
        SCOPED_TRACE(c.scale);
        // A known value first, so that a refusal is seen to keep 3 rather than clamp: 100.5 must
        // not become 100.
        time->SetTimeScale(3.0f);
        // Created after the preparing call, so the entry count covers the tested call alone.
        LogCapture log;
        time->SetTimeScale(c.scale);
        EXPECT_EQ(c.accepted ? c.scale : 3.0f, time->GetTimeScale());
        EXPECT_EQ(!c.accepted, log.Contains(message));
        if (!c.accepted)
        {
            // Stops here if the count is wrong, before the first entry is indexed.
            ASSERT_EQ(1u, log.Count());
            EXPECT_EQ(std::string(message), log.Entries()[0].message);
        }
    }
}

TEST_F(TimeManagerTest, SerializedForm)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    time->TransferTypeTree(builder);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("TimeManager", tree.m_Type);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name);
        EXPECT_EQ("float", child.m_Type);
        EXPECT_EQ(4, child.m_ByteSize);
        EXPECT_EQ(2048u, child.m_MetaFlag);
    }
    // The order of the names is also the order of the bytes compared below; changing either
    // changes the stored form.
    EXPECT_EQ((std::vector<std::string>{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}), names);

    time->SetFixedDeltaTime(0.05f);
    time->SetMaximumTimestep(0.25f);
    time->SetTimeScale(2.0f);
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*time);
    dynamic_array<UInt8> expected = Floats({0.05f, 0.25f, 2.0f});
    // Sizes must match first, since memcmp reads that many bytes from both buffers.
    ASSERT_EQ(expected.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(expected.data(), bytes.data(), bytes.size()));
}

TEST_F(TimeManagerTest, LoadingClampsTheSettings)
{
    // loaded fixed step, maximum, scale -> after CheckConsistency
    struct Case { float fixed, maximum, scale; float fixedOut, maximumOut, scaleOut; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Loading corrects values where SetTimeScale refuses them. The fixed step is held within 1e-4
    // to 10 and the maximum is raised to at least that step, so 0.05 with 0.01 gives 0.05 twice. A
    // NaN step becomes 1e-4, a NaN scale 1.
    for (Case c : {Case{0.0f, 0.3f, 1.0f, 1e-4f, 0.3f, 1.0f}, Case{20.0f, 30.0f, 1.0f, 10.0f, 30.0f, 1.0f},
                   Case{0.05f, 0.01f, 1.0f, 0.05f, 0.05f, 1.0f}, Case{nan, nan, nan, 1e-4f, 1e-4f, 1.0f},
                   Case{0.02f, 0.5f, 150.0f, 0.02f, 0.5f, 100.0f}, Case{0.02f, 0.5f, -1.0f, 0.02f, 0.5f, 0.0f}})
    {
        SCOPED_TRACE(c.fixed);
        ReadObjectFromBytes(*time, Floats({c.fixed, c.maximum, c.scale}));
        // Reading comes first, then the correction, then PostLoad; the derived smooth and inverse
        // values are checked after all three and must match the corrected step, not the loaded
        // one.
        time->CheckConsistency();
        time->PostLoad(0);
        EXPECT_EQ(c.fixedOut, time->GetFixedDeltaTime());
        EXPECT_EQ(c.maximumOut, time->GetMaximumTimestep());
        EXPECT_EQ(c.scaleOut, time->GetTimeScale());
        EXPECT_EQ(c.fixedOut, time->GetFixedTimeSet().m_SmoothDeltaTime);
        EXPECT_FLOAT_EQ(1.0f / c.fixedOut, time->GetFixedTimeSet().m_InvDeltaTime);
    }
    // The setter keeps the same range.
    time->SetFixedDeltaTime(0.0f);
    EXPECT_EQ(1e-4f, time->GetFixedDeltaTime());
}

TEST_F(TimeManagerTest, SmoothedDeltaFollowsWithFactorTowardsPointTwo)
{
    StartRunning(1.0f);
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame(0.05);
        // Holds from the first frame on, so the average starts at the first clock-driven delta and
        // not at the nominal 0.02.
        EXPECT_NEAR(0.05, time->GetSmoothDeltaTime(), 1e-6);
    }
    double previousGap = time->GetSmoothDeltaTime() - 0.1;
    double fraction = 0.0;
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.1);
        const double gap = time->GetSmoothDeltaTime() - 0.1;
        // A gap going from -0.05 to -0.04, for example, gives 1 - 0.8 = 0.2. The loop keeps just
        // the last frame's fraction for the check.
        fraction = 1.0 - gap / previousGap; // part of the gap closed this frame
        previousGap = gap;
    }
    EXPECT_NEAR(0.2, fraction, 1e-3);
    EXPECT_LT(time->GetSmoothDeltaTime(), 0.1f);
}

TEST_F(TimeManagerTest, LevelLoadPauseAndRealtime)
{
    StartRunning(1.0f);
    // Stays below the one-third limit, so the time becomes 0.02 + 0.3 = 0.32 and the load offset
    // -0.32.
    Frame(0.3);
    const double loadedAt = time->GetCurTime();
    time->DidFinishLoadingLevel();
    EXPECT_EQ(-loadedAt, time->GetLevelLoadOffset());
    EXPECT_EQ(0.0, time->GetTimeSinceLevelLoad());
    // The loading time is not taken as elapsed: one still frame, then 0.02.
    Frame(5.0);
    EXPECT_EQ(loadedAt, time->GetCurTime());
    Frame(5.0);
    EXPECT_NEAR(0.02, time->GetTimeSinceLevelLoad(), 1e-6);
    Frame(0.1);
    EXPECT_NEAR(0.12, time->GetTimeSinceLevelLoad(), 1e-6);

    // A pause: the next update advances by the nominal step only.
    time->ResyncNextFrame();
    const double beforePause = time->GetCurTime();
    Frame(60.0);
    // Had the 60 s been treated as a long frame, the time would have grown by a third of a second
    // instead.
    EXPECT_NEAR(beforePause + 0.02, time->GetCurTime(), 1e-6);

    time->ResetTime();
    EXPECT_EQ(0.0, time->GetRealtimeSinceStartup());
    s_Now += 1.5;
    // No update runs in between: real time is read straight from the clock, counted from the
    // reset.
    EXPECT_EQ(1.5, time->GetRealtimeSinceStartup());
}
