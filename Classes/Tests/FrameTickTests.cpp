/*
 * Checks how a target frame rate becomes a display link interval, what the controller does within
 * a tick, and how pending script callbacks are delivered. The interval functions are tested alone
 * and then through a started controller, whose calls are observed in the engine log.
 */
#include <gtest/gtest.h>
#include "Classes/ShellEntryPoints.h"
#include "Classes/Tests/LifeCycleTestSupport.h"
#include "Classes/VelmoAppController+Rendering.h"

TEST(FrameTick, IntervalAtCreationClampsTheTarget)
{
    // Pairs of target and interval. The interval is 60 divided by the target, rounded down and at
    // least 1: 45 gives 1 and 20 gives 3. Targets of zero or less count as 30, giving 2.
    const int cases[][2] = {{-1, 2}, {0, 2}, {60, 1}, {120, 1}, {45, 1}, {20, 3}, {30, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(DisplayLinkIntervalAtCreation(c[0]), c[1]) << c[0];
}

TEST(FrameTick, IntervalForAScriptsChange)
{
    // Zero or less means every refresh here, unlike at creation. Rounding down makes 25 give 2 and
    // 31 give 1.
    const int cases[][2] = {{0, 1}, {-1, 1}, {120, 1}, {59, 1}, {30, 2}, {25, 2}, {31, 1}, {20, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(DisplayLinkIntervalForChange(c[0]), c[1]) << c[0];
}

TEST_F(ControllerTest, TheLinkTakesTheTargetOnlyWhenMadeAndFollowsLaterChanges)
{
    Start(); // the engine's target is -1: 30 per second
    EXPECT_EQ(controller().GetFrameInterval(), 2);
    controller().CallbackFramerateChange(-1); // a later -1: every refresh
    EXPECT_EQ(controller().GetFrameInterval(), 1);
    controller().CallbackFramerateChange(25);
    EXPECT_EQ(controller().GetFrameInterval(), 2);
}

TEST_F(ControllerTest, PresentsOnlyInsideTheTickAndNotWhileResigned)
{
    Start();
    controller().CallbackPresent();
    EXPECT_EQ(engine.log, (std::vector<std::string>{"present"}));
    engine.log.clear();
    SkipPresent = true;
    controller().CallbackPresent();
    // Reset before the next flag is set, so each one is shown to block the present by itself.
    SkipPresent = false;
    ApplicationResigned = true;
    controller().CallbackPresent();
    EXPECT_TRUE(engine.log.empty());
}

TEST_F(ControllerTest, AForcedOrientationIsAppliedBeforeTheFrame)
{
    Start();
    controller().RepaintDisplayLink();
    // Guards the fixed index 3 below.
    ASSERT_GE(engine.log.size(), 4u);
    EXPECT_EQ(engine.log.front(), "forced");
    EXPECT_EQ(engine.log[3], "frame");
}

TEST(PendingScriptCallbacks, EachFlagRunsOnceInTableOrder)
{
    // Static so that the lambda can reach it without a capture; cleared first because it outlives
    // a single run.
    static std::vector<std::string> calls;
    calls.clear();
    auto record = [](const char* className, const char* method) { calls.push_back(std::string(className) + "." + method); };
    OnInterstitialLoaded();
    OnBannerLoaded();
    OnBannerLoaded();
    // Raised last but delivered first: the order of delivery doesn't follow the order of raising,
    // and the banner raised twice runs once.
    SetPendingScriptCallback(kPendingDisplaysUpdated);
    DeliverPendingScriptCallbacks(record);
    EXPECT_EQ(calls, (std::vector<std::string>{"Display.FireDisplaysUpdated", "ADBannerView.FireBannerWasLoaded",
                                               "ADInterstitialAd.FireInterstitialWasLoaded"}));
    calls.clear();
    DeliverPendingScriptCallbacks(record); // nothing pending: nothing runs
    EXPECT_TRUE(calls.empty());
}
