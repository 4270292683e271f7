/*
 * Drives the application controller through launch, activation, resigning, frame ticks and
 * notifications, and compares the engine calls it makes, in order, with an expected log. A start
 * has two halves: DidFinishLaunching runs the steps up to the orientation, and the first
 * DidBecomeActive queues the rest, which RunPendingPerforms then runs. Tests clear the log between
 * phases, so each comparison covers one phase. The controller is one shared instance, so it must
 * be reset before another launch. The last tests check the crash reporting key and the keys posted
 * for an opened URL.
 */
#include <gtest/gtest.h>
#include "Classes/Tests/LifeCycleTestSupport.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/NotificationCenter.h"
#include "Runtime/Core/Tests/LogCapture.h"

using Log = std::vector<std::string>;

TEST_F(ControllerTest, StartRunsOnceAtTheFirstActivationThroughTheRunLoop)
{
    controller().DidFinishLaunching("/bundle");
    // Launch stops before the graphics device, which waits for the first activation.
    EXPECT_EQ(engine.log, (Log{"views", "scripting", "engine", "orientation"}));
    EXPECT_EQ(GetCrashReportingStartKey(), GetCrashReportingKey());
    EXPECT_TRUE(apple::Device::Current().IsGeneratingOrientationNotifications());
    // Stops the test here if there are no views, because they are dereferenced further down.
    ASSERT_NE(engine.views, nullptr);
    EXPECT_NE(SplashScreen::Instance(), nullptr);
    engine.log.clear();
    controller().DidBecomeActive();
    controller().DidBecomeActive(); // before the loop's turn: nothing more
    EXPECT_TRUE(engine.log.empty());
    // The count rises when the queued start runs, not when it is queued.
    EXPECT_EQ(controller().GetStartCount(), 0);
    RunPendingPerforms();
    // The game view replaces the splash after one unpresented and one
    // presented frame; the display link is made last.
    EXPECT_EQ(engine.log, (Log{"gfxdevice", "main-surface", "graphics", "input", "displays", "splash-orientation",
                               "level", "recreate 640x960", "frame-unpresented", "forced", "surface", "inputframe",
                               "frame"}));
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(engine.window->GetRootViewController(), engine.views->GetRootController());
    EXPECT_EQ(controller().GetStartCount(), 1);
    EXPECT_TRUE(ApplicationReady);
    EXPECT_TRUE(GraphicsReady);
    EXPECT_TRUE(controller().HasDisplayLink());
    engine.log.clear();
    controller().RepaintDisplayLink(); // the next frame is presented
    // No surface is rebuilt this time, and a display link tick ends by presenting the other
    // displays, which the frame drawn during the start did not do.
    EXPECT_EQ(engine.log, (Log{"forced", "surface", "inputframe", "frame", "present-others"}));
}

// The first two steps fail inside DidFinishLaunching, the last two inside the start queued by the
// activation.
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
        // Puts exitCode back to -1, so the 1 left by the previous case cannot satisfy the check
        // below.
        engine.Clear();
        engine.failStep = c.step;
        testing::internal::CaptureStdout();
        // Activation follows only a launch that succeeded; the two graphics cases rely on that to
        // reach their failing step.
        if (controller().DidFinishLaunching("/bundle"))
        {
            controller().DidBecomeActive();
            RunPendingPerforms();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        EXPECT_EQ(engine.exitCode, 1);
        // The recorder's Exit returns instead of ending the process, so this shows that the start
        // itself went no further after the failure.
        EXPECT_FALSE(controller().HasDisplayLink());
    }
}

TEST_F(ControllerTest, ResignBeforeTheGameShowsDoesNotPauseAndTheActivationDoesNotResume)
{
    controller().DidFinishLaunching("/bundle");
    controller().WillResignActive();
    EXPECT_TRUE(ApplicationResigned);
    // The run loop is not turned afterwards, so the game's start stays queued for the whole test.
    controller().DidBecomeActive();
    EXPECT_FALSE(ApplicationResigned);
    // rfind with position 0 matches only at the start of a line: "pause 2" would give 0, any line
    // without that prefix gives npos.
    for (const std::string& line : engine.log)
        EXPECT_EQ(line.rfind("pause", 0), std::string::npos) << line;
}

TEST_F(ControllerTest, ResignPausesInTheBackgroundAndActivationResumesEachSyncing)
{
    Start();
    controller().WillResignActive();
    // Resigning sets pause state 2, then saves the preferences and stops a playing movie, in that
    // order.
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
    // The log is not cleared between the three calls, so it also fixes their order, with the
    // surface check falling after the foreground message and before the memory warning's.
    EXPECT_EQ(engine.log, (Log{"post SGUI_Menu.ApplicationWillGoBackground", "post SGUI_Menu.ApplicationBackFromBackground",
                               "surface", "post GameManager.iOSMemoryWarningReceiver"}));
    EXPECT_NE(out.find("WARNING -> applicationDidReceiveMemoryWarning()\n"), std::string::npos);
}

TEST_F(ControllerTest, AScriptsQuitEndsTheProcessWithZeroAfterItsFrame)
{
    Start();
    engine.quit = true;
    controller().RepaintDisplayLink();
    // The quit request is acted on after the frame, with the engine shut down before the exit.
    // "present-others" still follows only because the recorder's Exit returns.
    EXPECT_EQ(engine.log, (Log{"forced", "surface", "inputframe", "frame", "shutdown", "exit 0", "present-others"}));
}

TEST_F(ControllerTest, APausedPlayerRunsNoFrame)
{
    Start();
    // Set directly on the recorder, not through SetPlayerPause, so no "pause 1" line appears in
    // the log.
    engine.pause = 1;
    controller().Repaint();
    // Orientation, surface and input are still handled while paused; only the player loop is
    // skipped.
    EXPECT_EQ(engine.log, (Log{"forced", "surface", "inputframe"}));
}

TEST(ShellEnvironment, OpenURLPostsOnlyTheGivenKeys)
{
    // A null source application or annotation leaves its key out instead of posting an empty
    // value.
    EXPECT_EQ(VelmoAppController::OpenURLKeys("velmo://x", nullptr, nullptr), (Log{"url"}));
    EXPECT_EQ(VelmoAppController::OpenURLKeys("u", "s", "a"), (Log{"url", "sourceApplication", "annotation"}));
}

// The views' own work in the frame tick: the forced orientation and the surface check.
class OrientingLifeCycle : public RecordingLifeCycle
{
public:
    // These two call the engine's own versions instead of recording a step, so "forced" and
    // "surface" are missing from this class's logs and a surface rebuild shows up as "recreate".
    void ApplyForcedOrientation() override { EngineLifeCycle::ApplyForcedOrientation(); }
    void RecreateSurfaceIfNeeded() override { EngineLifeCycle::RecreateSurfaceIfNeeded(); }
};

class OrientingControllerTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Has to follow the base set-up, which installs the plain recorder and would otherwise
        // replace this one.
        SetEngineLifeCycle(&orienting);
    }
    void TearDown() override
    {
        // The base tear-down releases only the views of its own recorder, so these must go first,
        // while the screen manager still exists.
        orienting.ReleaseViews();
        ControllerTest::TearDown();
    }
    // Used instead of Start, which would clear the log of the base recorder and leave this one's
    // launch lines in place.
    void StartOrienting()
    {
        controller().DidFinishLaunching("/bundle");
        controller().DidBecomeActive();
        RunPendingPerforms();
        orienting.log.clear();
    }
    OrientingLifeCycle orienting;
};

TEST_F(OrientingControllerTest, AResizingRotationRebuildsTheSurfaceWithTheSameFramePair)
{
    // A script's forced orientation at the next tick, and the device turned
    // while the scripts allow every orientation: both rebuild at the new size
    // with one unpresented and one presented frame before the tick's own.
    for (const bool forced : {true, false})
    {
        SCOPED_TRACE(forced ? "forced" : "device");
        StartOrienting();
        GetScreenManager().EnableOrientationsFromPlayerSettings(true, true, true, true);
        // Orientation 3 is forced; 5 asks for automatic rotation, which leaves the turn to the
        // device.
        GetScreenManager().RequestOrientation(forced ? 3 : 5);
        if (!forced)
            ASSERT_TRUE(orienting.views->GetRootController()->DeviceDidRotate(apple::kInterfaceOrientationLandscapeRight));
        controller().RepaintDisplayLink();
        // The 320 x 480 screen at scale 2 gives a 640 x 960 surface, which becomes 960 x 640 once
        // turned.
        const Log rebuilt = {"recreate 960x640", "frame-unpresented", "frame"};
        Log expected = rebuilt;
        expected.insert(expected.end(), {"inputframe", "frame", "present-others"});
        EXPECT_EQ(orienting.log, expected);
        EXPECT_EQ(GetContentOrientation(), 3);
        EXPECT_EQ(orienting.host.surface.systemW, 960u);

        // The same orientation, or automatic rotation, changes nothing more.
        orienting.log.clear();
        controller().RepaintDisplayLink();
        EXPECT_EQ(orienting.log, (Log{"inputframe", "frame", "present-others"}));
        orienting.Clear();
        controller().Reset();
        // The second pass needs an unturned screen again: one already at orientation 3 would have
        // nothing to rebuild.
        ResetScreenState();
    }
}

TEST_F(ControllerTest, LaunchForwardsItsNotificationsAndTheDelegateMethodsPostTheirs)
{
    apple::PropertyValue options = apple::PropertyValue::MakeDictionary();
    options.GetDictionary()[VelmoAppController::kLaunchOptionsLocalNotificationKey] = apple::PropertyValue::Text("wake");
    options.GetDictionary()[VelmoAppController::kLaunchOptionsRemoteNotificationKey] = apple::PropertyValue::Text("push");
    controller().DidFinishLaunching("/bundle", options);
    // Guards the range below, which reads three lines from the log's beginning.
    ASSERT_GE(engine.log.size(), 3u);
    // Notifications found in the launch options are forwarded before the views are created.
    EXPECT_EQ(Log(engine.log.begin(), engine.log.begin() + 3), (Log{"local wake", "remote push", "views"}));

    std::vector<std::string> posted;
    apple::NotificationCenter& centre = apple::NotificationCenter::Default();
    // The empty name takes in notifications of every name, and the controller as object limits
    // them to those it posts.
    const auto observer = centre.AddObserver("", &controller(), [&](const apple::Notification& n) {
        // The user info is added only when it is plain text, so the opened URL shows up by name
        // alone.
        posted.push_back(n.name + (n.userInfo.IsText() ? " " + n.userInfo.GetText() : ""));
    });
    engine.log.clear();
    controller().DidReceiveLocalNotification(apple::PropertyValue::Text("later"));
    controller().DidReceiveRemoteNotification(apple::PropertyValue::Text("news"));
    EXPECT_TRUE(controller().OpenURL("velmo://x", nullptr, "note"));
    centre.RemoveObserver(observer);
    EXPECT_EQ(posted, (Log{"kVelmoDidReceiveLocalNotification later", "kVelmoDidReceiveRemoteNotification news",
                           "kVelmoOnOpenURL"}));
    // Both notifications also reach the engine, while the opened URL is only posted.
    EXPECT_EQ(engine.log, (Log{"local later", "remote news"}));

    // The controller's release: the views go.
    engine.log.clear();
    controller().Release();
    EXPECT_EQ(engine.log, (Log{"release-views"}));
    EXPECT_EQ(GetViewHierarchy(), nullptr);
}

TEST(CrashReporting, TheKeyIsFortyHexadecimalDigitsAndABadOneStartsNothing)
{
    EXPECT_TRUE(IsValidCrashReportingKey(GetCrashReportingKey()));
    // Digits of either case are accepted, even mixed in one key.
    EXPECT_TRUE(IsValidCrashReportingKey("0123456789abcdefABCDEF0123456789abcdef01"));
    // The bad keys have 39 digits, 41 digits, 40 characters ending in a "g", none at all, and a
    // null pointer. The list's type is spelled out because it cannot be deduced with nullptr among
    // the strings.
    for (const char* bad : std::initializer_list<const char*>{"0123456789abcdef0123456789abcdef0123456", "0123456789abcdef0123456789abcdef012345678",
                            "0123456789abcdef0123456789abcdef0123456g", "", nullptr})
        EXPECT_FALSE(IsValidCrashReportingKey(bad)) << (bad != nullptr ? bad : "null");
    VelmoAppController::Instance().Reset();
    LogCapture log;
    // Called on a plain EngineLifeCycle, since the check under test is the engine's own and needs
    // no recorder.
    EngineLifeCycle().StartCrashReporting("not a key");
    EXPECT_TRUE(log.Contains("Crash reporting not started: its key must be 40 hexadecimal digits"));
    EXPECT_TRUE(GetCrashReportingStartKey().empty());
}
