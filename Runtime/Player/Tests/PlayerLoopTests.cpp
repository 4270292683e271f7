/*
 * Runs PlayerLoop frame by frame on a hand-moved clock and compares the recorded calls, in order
 * or by count, with what the frame should produce. Several tests first run a frame to get past the
 * start after a time reset, then change one condition and trace the next frame. Two callbacks are
 * shared state: OnRecord acts in the middle of a step, and the device's onRecord feeds device
 * calls into the trace until a test replaces it. Loops over cases undo their action and device
 * state before the next case.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"

using looptest::CountEntries;
using looptest::PlayerLoopTest;

namespace
{
// One fixed step of the frame, in the loop's order.
const std::vector<std::string> kFixedStep = {
    "audio.FixedUpdate",     "FixedUpdate",          "AnimatorFixedUpdateEarly", "AnimationUpdate",
    "PhysicsFixedUpdate",    "Physics2DFixedUpdate", "AnimatorFixedUpdateLate",  "delayed 1",
};

// The trace for a clock advance of 0.061 seconds with a mouse move and a key event queued. It is
// compared entry for entry, so a step added to the loop or moved in it changes this list too.
// ProceduralQueue stands twice because the tracer reports that queue as busy, which gives the
// preload step work.
std::vector<std::string> ExpectedFrameWithThreeFixedSteps()
{
    std::vector<std::string> frame = {
        "ProceduralQueue",      // 3
        "screen.PointerInside", // 4
        "WebStreams",           // 7
        "ProceduralQueue",      // 8: the preload step's share
        "RendererVisibility",   // 9
        "ReleaseTemporaryRT(15)", "ReleaseTextMeshes(5)", // 10
        "CanvasLayoutUpdate",   // 11
        "TestModuleFrame",
        "delayed 4",            // 13
        "shell.ScriptCallbacks", // 15
        "PhysicsRestorePoses",  // 16, before the first step only
    };
    for (int step = 0; step < 3; ++step)
        frame.insert(frame.end(), kFixedStep.begin(), kFixedStep.end());
    // Here "delayed 2" stands twice: the traced call schedules itself again without delay while it
    // runs, so the pass after LateUpdate finds it waiting.
    const std::vector<std::string> rest = {
        "PhysicsInterpolate", "Physics2DInterpolate", // 17
        "GUIEvent(4)",                                // 19: the key event, not the mouse move
        "GUIUsedLastEvent",                           // 20
        "NavigationUpdate",                           // 21
        "Update",                                     // 22
        "delayed 2",                                  // 23
        "AnimatorUpdateEarly", "AnimationUpdate", "AnimatorUpdateLate", // 24
        "BeginParticles",                             // 25
        "LateUpdate",                                 // 26
        "delayed 2",                                  // 27
        "audio.Update",                               // 28
        "LegacyParticles",                            // 29
        "PhysicsClothUpdate",                         // 30
        "EndParticles", "SyncParticleJobs", "RendererSceneCulling", // 31
        "Skinning",                                   // 32
        "shell.PluginMessages",                       // 33
        "audio.UpdateVideoTextures",                  // 35
        "CanvasBeforeRendering",                      // 36
        "device.BeginFrame", "RenderCameras", "CanvasRenderOverlays", "RepaintGUI", // 37: RenderFrame
        "delayed 32", "device.EndFrame", "device.PresentBackBuffer",
        "ClearOneFrameRenderers",                     // 38
        "screen.NoChange",                            // 39
        "DeferredShaders",                            // 42
        "shell.GameCenterCallback",                   // 45
    };
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
}

void PostEvent(int type)
{
    InputEvent event;
    event.type = type;
    GetInputEventQueue().PostEvent(event);
}

const int kKeyDownEvent = 4;
} // namespace

TEST_F(PlayerLoopTest, AFrameWithThreeFixedStepsRunsEveryStepInOrder)
{
    // The first frame after a reset steps once at time 0, the second a
    // nominal step; then the loop follows the clock.
    Frame();
    Frame();
    PostEvent(InputEvent::kMouseMove);
    PostEvent(kKeyDownEvent);
    // A baseline taken just before the traced frame, so the frames run earlier do not affect the
    // check for growth by one.
    const SInt32 counter = GetPlayerFrameCounter();

    EXPECT_EQ(TraceFrame(0.061), ExpectedFrameWithThreeFixedSteps());

    EXPECT_EQ(GetPlayerLoopTimings().fixedStepCount, 0); // zeroed by the present
    EXPECT_EQ(GetPlayerFrameCounter(), counter + 1);
    EXPECT_EQ(GetInputEventQueue().GetEventCount(), 0u);
    EXPECT_FALSE(IsPlayerLoopRunning());
    EXPECT_FALSE(IsPlayerFramePending());
}

// At scale 0 PhysicsZeroTimeStep runs once per frame in place of the fixed steps.
// PhysicsRestorePoses goes with the first fixed step, so it is missing as well, while Update still
// runs.
TEST_F(PlayerLoopTest, TimeScaleZeroStepsPhysicsAtZeroAndRunsNoFixedStep)
{
    Frame();
    GetTimeManager().SetTimeScale(0.0f);
    int reportedSteps = -1;
    // Reads the step count inside the present, because it is zeroed by the time PlayerLoop returns
    // and a later check would find 0 whatever had run. This replaces the fixture's recorder, so
    // device calls do not reach the trace in this test.
    m_Device->onRecord = [&reportedSteps](const RecordedCall& call) {
        if (call.name == "PresentBackBuffer")
            reportedSteps = GetPlayerLoopTimings().fixedStepCount;
    };
    for (int frame = 0; frame < 3; ++frame)
    {
        const std::vector<std::string> trace = TraceFrame();
        EXPECT_EQ(CountEntries(trace, "PhysicsZeroTimeStep"), 1u);
        EXPECT_EQ(CountEntries(trace, "FixedUpdate"), 0u);
        EXPECT_EQ(CountEntries(trace, "PhysicsRestorePoses"), 0u);
        EXPECT_EQ(CountEntries(trace, "Update"), 1u);
        EXPECT_EQ(reportedSteps, 0);
    }
    GetTimeManager().SetTimeScale(1.0f);
    EXPECT_EQ(CountEntries(TraceFrame(), "PhysicsZeroTimeStep"), 0u);
}

// Calls PlayerLoop from inside Update. The inner call must turn back without clearing the running
// flag, which still belongs to the outer frame.
TEST_F(PlayerLoopTest, ReentryReportsAndLeavesTheOuterFrameRunning)
{
    Frame();
    bool runningAfterInnerCall = false;
    m_Behaviour->onUpdate = [&runningAfterInnerCall](TestBehaviour&) {
        looptest::Record("Update");
        PlayerLoop();
        runningAfterInnerCall = IsPlayerLoopRunning();
    };
    LogCapture log;
    const std::vector<std::string> trace = TraceFrame();

    EXPECT_TRUE(log.Contains("PlayerLoop called recursively!"));
    EXPECT_TRUE(runningAfterInnerCall);
    EXPECT_FALSE(IsPlayerLoopRunning());
    // The inner call did nothing: one frame's worth of each step.
    EXPECT_EQ(CountEntries(trace, "Update"), 1u);
    // WebStreams comes before Update and the present after it, so these counts cover the frame on
    // both sides of the inner call.
    EXPECT_EQ(CountEntries(trace, "WebStreams"), 1u);
    EXPECT_EQ(CountEntries(trace, "device.PresentBackBuffer"), 1u);
}

// The device is invalid before the frame starts. Unless it recovers, the loop stops before its
// first step and game time stands still, although the clock has moved; if it recovers, the frame
// runs to its last step.
TEST_F(PlayerLoopTest, AnInvalidDeviceSkipsTheFrameUnlessItRecovers)
{
    struct Case
    {
        bool handles;
        bool frameRuns;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.handles);
        Frame();
        m_Device->validState = false;
        m_Device->handlesInvalidState = c.handles;
        const double timeBefore = GetTimeManager().GetCurTime();
        // A recovering device is valid again by the time the frame renders.
        looptest::OnRecord() = [this](const std::string& entry) {
            if (entry == "device.HandleInvalidState" && m_Device->handlesInvalidState)
                m_Device->validState = true;
        };
        LogCapture log;
        const std::vector<std::string> trace = TraceFrame();

        EXPECT_EQ(log.Contains("Skipped frame because GfxDevice is in invalid state (device lost)"), !c.frameRuns);
        // Holds in both cases, since the device is examined before ProceduralQueue, the first
        // entry of an ordinary frame.
        EXPECT_EQ(trace.front(), "device.HandleInvalidState");
        if (c.frameRuns)
            EXPECT_EQ(trace.back(), "shell.GameCenterCallback");
        else
        {
            EXPECT_EQ(trace.size(), 1u);
            EXPECT_EQ(GetTimeManager().GetCurTime(), timeBefore);
            EXPECT_FALSE(IsPlayerFramePending());
        }
        EXPECT_FALSE(IsPlayerLoopRunning());
        // The next case starts with a plain Frame, which needs a valid device and no action left
        // over.
        looptest::OnRecord() = nullptr;
        m_Device->validState = true;
    }
}

// The device is lost after the frame was let in. Simulation and end-of-frame work still finish;
// whether the frame draws is decided again when rendering begins.
TEST_F(PlayerLoopTest, ADeviceLostWhileSimulatingRunsTheFrameButDrawsOnlyWhenItRecovers)
{
    struct Case
    {
        const char* name;
        bool handles;
        bool recovers;
        // One call when the loss is not handled, one when the first call brings the device back,
        // and three when it counts as handled but stays invalid, so the loop gives up after a
        // bounded number of tries.
        size_t handleCalls;
        bool drawn;
    };
    const Case cases[] = {
        {"lost", false, false, 1, false},
        {"handled but still invalid", true, false, 3, false},
        {"recovered", true, true, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Frame();
        looptest::OnRecord() = [this, &c](const std::string& entry) {
            // LateUpdate is step 26, so cloth (30), skinning (32) and video textures (35) still
            // lie ahead. They are skipped even in the recovered case, because the handler is first
            // called after them.
            if (entry == "LateUpdate")
            {
                m_Device->validState = false;
                m_Device->handlesInvalidState = c.handles;
            }
            if (entry == "device.HandleInvalidState" && c.recovers)
                m_Device->validState = true;
        };
        LogCapture log;
        const std::vector<std::string> trace = TraceFrame();
        looptest::OnRecord() = nullptr;
        m_Device->validState = true;

        EXPECT_EQ(log.Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
                  !c.drawn);
        EXPECT_EQ(CountEntries(trace, "device.HandleInvalidState"), c.handleCalls);
        // The simulation ran in full.
        for (const char* ran : {"Update", "LateUpdate", "delayed 32", "device.EndFrame", "shell.GameCenterCallback"})
            EXPECT_EQ(CountEntries(trace, ran), 1u) << ran;
        // After the loss, the steps that need a valid device are skipped.
        for (const char* skipped : {"PhysicsClothUpdate", "Skinning", "audio.UpdateVideoTextures"})
            EXPECT_EQ(CountEntries(trace, skipped), 0u) << skipped;
        for (const char* drawing : {"RenderCameras", "RepaintGUI", "device.PresentBackBuffer"})
            EXPECT_EQ(CountEntries(trace, drawing), c.drawn ? 1u : 0u) << drawing;
        EXPECT_FALSE(IsPlayerFramePending());
    }
}

// With presentsAtEndOfFrame off, a finished frame waits and is shown at the start of the next
// loop. The first frame after a screen change is the exception: it is presented at its own end.
TEST_F(PlayerLoopTest, ADeviceThatDoesNotPresentAtTheEndShowsEachFrameAtTheNextStart)
{
    m_Device->presentsAtEndOfFrame = false;
    // Keeps WebStreams beside the device calls as a marker: a present before it belongs to the
    // loop's start, one after EndFrame to its end.
    auto deviceCalls = [](const std::vector<std::string>& trace) {
        std::vector<std::string> calls;
        for (const std::string& entry : trace)
            if (entry.rfind("device.", 0) == 0 || entry == "WebStreams")
                calls.push_back(entry);
        return calls;
    };
    const std::vector<std::string> presentAtEnd = {"WebStreams", "device.BeginFrame", "device.EndFrame",
                                                   "device.PresentBackBuffer"};
    const std::vector<std::string> presentAtStart = {"device.PresentBackBuffer", "WebStreams", "device.BeginFrame",
                                                     "device.EndFrame"};
    const std::vector<std::string> presentNone = {"WebStreams", "device.BeginFrame", "device.EndFrame"};

    // Nothing presented since the last screen change: at once.
    GetScreenManager().RequestResolution(640, 960, -1, -1);
    // This loop takes up the request after its own rendering, so the traced frame below is the
    // first to follow the screen change.
    Frame();
    EXPECT_EQ(deviceCalls(TraceFrame()), presentAtEnd);
    EXPECT_TRUE(HasPlayerPresentedOnce());
    EXPECT_FALSE(IsPlayerFramePending());
    // From then on a frame waits for the next loop.
    EXPECT_EQ(deviceCalls(TraceFrame()), presentNone);
    EXPECT_TRUE(IsPlayerFramePending());
    // The present seen here shows the previous loop's frame; the one drawn in this loop stays
    // pending in its turn.
    EXPECT_EQ(deviceCalls(TraceFrame()), presentAtStart);
    // A screen change drops the pending frame; the next one is presented at once.
    GetScreenManager().RequestResolution(320, 480, -1, -1);
    std::vector<std::string> trace = TraceFrame();
    EXPECT_EQ(CountEntries(trace, "screen.Applied"), 1u);
    EXPECT_FALSE(IsPlayerFramePending());
    EXPECT_FALSE(HasPlayerPresentedOnce());
    EXPECT_EQ(deviceCalls(TraceFrame()), presentAtEnd);
}

// Input is reset when focus goes from no text field to one, not while it stays. The held space key
// is therefore lost in the first case and still down in the second, where a field had focus
// already.
TEST_F(PlayerLoopTest, ATextFieldFocusedThisFrameResetsInput)
{
    struct Case
    {
        bool focusedBefore;
        bool keyStillDown;
    };
    const int space = KeyNameToKeyCode(EngineString("space"));
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.focusedBefore);
        Frame();
        GetInputManager().SetTextFieldInput(c.focusedBefore);
        GetInputManager().SetKeyState(space, true);
        // The repaint clears the flag first; a focused field sets it again.
        looptest::OnRecord() = [](const std::string& entry) {
            if (entry == "RepaintGUI")
                GetInputManager().SetTextFieldInput(true);
        };
        Frame();
        EXPECT_EQ(GetInputManager().GetKey(space), c.keyStillDown);
        looptest::OnRecord() = nullptr;
        GetInputManager().SetTextFieldInput(false);
        GetInputManager().SetKeyState(space, false);
    }
}

// The present comes first and zeroes the timings; the frame's render time is added after it. Frame
// 3 therefore reports its own behaviour time and steps, but the render time of frame 2.
TEST_F(PlayerLoopTest, TimingsAreZeroedAtEachPresentSoAReportCarriesThePreviousRenderTime)
{
    // Render and update take measurable time.
    auto spin = [] {
        // Waits for the clock to show a new value, so the step around it lasts at least one tick
        // and cannot be measured as 0.
        const UInt64 start = GetAbsoluteTime();
        while (GetAbsoluteTime() == start)
        {
        }
    };
    looptest::OnRecord() = [&spin](const std::string& entry) {
        if (entry == "RenderCameras" || entry == "Update")
            spin();
    };
    std::vector<PlayerLoopTimings> reports;
    m_Device->onRecord = [&reports](const RecordedCall& call) {
        if (call.name == "PresentBackBuffer")
            reports.push_back(GetPlayerLoopTimings());
    };
    Frame();
    Frame();
    const PlayerLoopTimings afterSecond = GetPlayerLoopTimings();
    // An advance of 0.041 seconds gives two fixed steps, where 0.061 gives three in the order
    // test.
    Frame(0.041);

    ASSERT_EQ(reports.size(), 3u);
    // After a frame the record holds only its render time, added after the present.
    EXPECT_GT(afterSecond.renderTime, 0u);
    EXPECT_EQ(afterSecond.behaviourTime, 0u);
    EXPECT_EQ(afterSecond.delayedCallTime, 0u);
    EXPECT_EQ(afterSecond.fixedStepCount, 0);
    // The third frame's report: its own simulation, the second frame's render time.
    EXPECT_EQ(reports[2].renderTime, afterSecond.renderTime);
    EXPECT_GT(reports[2].behaviourTime, 0u);
    EXPECT_EQ(reports[2].fixedStepCount, 2);
    EXPECT_GT(GetPlayerLoopTimings().renderTime, 0u);
    EXPECT_EQ(GetPlayerLoopTimings().behaviourTime, 0u);
}

// What is left in the trace comes from the behaviour, the delayed calls, the screen manager and
// the device, which keep their recorders. It is the first frame after the time reset, hence a
// single fixed step.
TEST_F(PlayerLoopTest, AbsentModulesAreSkipped)
{
    GetModuleHookTable() = ModuleHookTable{};
    SetIAudio(nullptr);
    // Null selects the default hooks. The restorers returned here are dropped; TearDown uses those
    // kept by SetUp, which put back what was installed before the tracers.
    looptest::InstallTracingModules(nullptr);
    SetPlayerShell(nullptr);
    const std::vector<std::string> trace = TraceFrame();
    const std::vector<std::string> expected = {"screen.PointerInside", "delayed 4", "FixedUpdate", "delayed 1",
                                               "Update", "delayed 2", "LateUpdate", "delayed 2",
                                               "device.BeginFrame", "delayed 32", "device.EndFrame",
                                               "device.PresentBackBuffer", "screen.NoChange"};
    EXPECT_EQ(trace, expected);
}

// The edges count as inside: on the 320 by 480 screen from SetUp the point 320,480 is in, and half
// a unit past an edge is out.
TEST_F(PlayerLoopTest, TheCursorIsInsideOnlyWithinTheScreen)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    for (const Case& c : {Case{0, 0, true}, Case{320, 480, true}, Case{-0.5f, 10, false}, Case{10, 480.5f, false},
                          Case{320.5f, 10, false}})
    {
        GetInputManager().SetMousePosition(Vector2f(c.x, c.y));
        UpdateCursorInsideWindow();
        EXPECT_EQ(GetScreenManager().GetPointerInsideScreen(), c.inside) << c.x << "," << c.y;
    }
}
