#include <gtest/gtest.h>
#include "Classes/Tests/LifeCycleTestSupport.h"

using Log = std::vector<std::string>;

TEST_F(ControllerTest, StartRunsOnceAtTheFirstActivationThroughTheRunLoop)
{
    controller().DidFinishLaunching("/bundle");
    EXPECT_EQ(engine.log, (Log{"scripting", "engine", "orientation"}));
    engine.log.clear();
    controller().DidBecomeActive();
    controller().DidBecomeActive(); // before the loop's turn: nothing more
    EXPECT_TRUE(engine.log.empty());
    EXPECT_EQ(controller().GetStartCount(), 0);
    RunPendingPerforms();
    // One unpresented frame inside showGameUI; the display link is made last.
    EXPECT_EQ(engine.log, (Log{"gfxdevice", "graphics", "input", "displays", "level", "forced", "surface",
                               "inputframe", "frame-unpresented"}));
    EXPECT_EQ(controller().GetStartCount(), 1);
    EXPECT_TRUE(ApplicationReady);
    EXPECT_TRUE(GraphicsReady);
    EXPECT_TRUE(controller().HasDisplayLink());
    engine.log.clear();
    controller().RepaintDisplayLink(); // the next frame is presented
    EXPECT_EQ(engine.log, (Log{"forced", "surface", "inputframe", "frame", "present-others"}));
}

TEST_F(ControllerTest, EachFailedStartStepPrintsItsTextAndExitsWithOne)
{
    const struct
    {
        const char* step;
        const char* text;
    } cases[] = {
        {"scripting", "   mono intialization failed\n"},
        {"engine", "   engine intialization failed\n"},
        {"gfxdevice", "   gfx device intialization failed\n"},
        {"graphics", "   gfx intialization failed\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        VelmoAppController::Instance().Reset();
        engine = RecordingLifeCycle();
        engine.failStep = c.step;
        testing::internal::CaptureStdout();
        if (controller().DidFinishLaunching("/bundle"))
        {
            controller().DidBecomeActive();
            RunPendingPerforms();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        EXPECT_EQ(engine.exitCode, 1);
        EXPECT_FALSE(controller().HasDisplayLink());
    }
}

TEST_F(ControllerTest, ResignBeforeTheGameShowsDoesNotPauseAndTheActivationDoesNotResume)
{
    controller().DidFinishLaunching("/bundle");
    controller().WillResignActive();
    EXPECT_TRUE(ApplicationResigned);
    controller().DidBecomeActive();
    EXPECT_FALSE(ApplicationResigned);
    for (const std::string& line : engine.log)
        EXPECT_EQ(line.rfind("pause", 0), std::string::npos) << line;
}

TEST_F(ControllerTest, ResignPausesInTheBackgroundAndActivationResumesEachSyncing)
{
    Start();
    controller().WillResignActive();
    EXPECT_EQ(engine.log, (Log{"pause 2", "sync", "movie"}));
    engine.log.clear();
    controller().RepaintDisplayLink(); // a resigned tick runs nothing
    EXPECT_TRUE(engine.log.empty());
    controller().DidBecomeActive();
    EXPECT_EQ(engine.log, (Log{"pause 0", "sync"}));
    EXPECT_EQ(controller().GetStartCount(), 1); // no second start
}

TEST_F(ControllerTest, BackgroundForegroundAndMemoryWarningPostTheirMessages)
{
    Start();
    testing::internal::CaptureStdout();
    controller().DidEnterBackground();
    controller().WillEnterForeground();
    controller().DidReceiveMemoryWarning();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine.log, (Log{"post SGUI_Menu.ApplicationWillGoBackground", "post SGUI_Menu.ApplicationBackFromBackground",
                               "surface", "post GameManager.iOSMemoryWarningReceiver"}));
    EXPECT_NE(out.find("WARNING -> applicationDidReceiveMemoryWarning()\n"), std::string::npos);
}

TEST_F(ControllerTest, AScriptsQuitEndsTheProcessWithZeroAfterItsFrame)
{
    Start();
    engine.quit = true;
    controller().RepaintDisplayLink();
    EXPECT_EQ(engine.log, (Log{"forced", "surface", "inputframe", "frame", "shutdown", "exit 0", "present-others"}));
}

TEST_F(ControllerTest, APausedPlayerRunsNoFrame)
{
    Start();
    engine.pause = 1;
    controller().Repaint();
    EXPECT_EQ(engine.log, (Log{"forced", "surface", "inputframe"}));
}

TEST(ShellEnvironment, SystemVersionFlagsCompareNumerically)
{
    const struct
    {
        const char* version;
        int flagsSet; // how many of 4.2 .. 8.0 hold
    } cases[] = {{"8.0", 6}, {"7.1.2", 5}, {"10.0", 6}, {"4.2", 1}, {"4.10", 2}, {"3.0", 0}, {"", 0}};
    for (const auto& c : cases)
    {
        ComputeSystemVersionFlags(c.version);
        int set = 0;
        for (int i = 0; i < kSystemVersionFlagCount; ++i)
            set += IsSystemAtLeast(static_cast<ShellSystemVersion>(i)) ? 1 : 0;
        EXPECT_EQ(set, c.flagsSet) << c.version;
    }
}

TEST(ShellEnvironment, OpenURLPostsOnlyTheGivenKeys)
{
    EXPECT_EQ(VelmoAppController::OpenURLKeys("velmo://x", nullptr, nullptr), (Log{"url"}));
    EXPECT_EQ(VelmoAppController::OpenURLKeys("u", "s", "a"), (Log{"url", "sourceApplication", "annotation"}));
}
