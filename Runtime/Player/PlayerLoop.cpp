/*
 * Runs one player frame in a fixed order: device check, time and input, fixed steps, per-frame
 * scripts and animation, late scripts, particles and skinning, then rendering, presenting and
 * clean-up. PlayerLoop drives the sequence and reaches the modules through hook tables and manager
 * pointers; a null manager has its step passed over. RenderFrame marks a frame as pending, and
 * PlayerLoopPresentFrame shows it, drops the mark and zeroes the timings. Depending on the device
 * this happens at the end of the same call or early in the next, so the pending flag outlives a
 * call.
 */
#include "Runtime/Player/PlayerLoop.h"
#include <cmath>
#include "Platform/Managed/GC.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/GUIModuleHooks.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/AudioInterface.h"
#include "Runtime/Scene/ParticleModuleHooks.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/ShaderModuleHooks.h"
#include "Runtime/Scene/TextModuleHooks.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/WebStreamHooks.h"

namespace
{
PlayerLoopTimings g_Timings = {};
bool g_Running = false;
// True from a completed RenderFrame until the present. Also dropped without a present when the
// next frame starts on an invalid device or the resolution changes.
bool g_FramePending = false;
// While false, the next rendered frame is presented at once, even on a device that otherwise
// presents at the start of the following frame.
bool g_PresentedOnce = false;

// Below this magnitude the time scale counts as zero.
const float kZeroTimeScale = 9.99999997e-7f;
// Temporary render textures and text meshes unused this many frames go.
const int kTemporaryRenderTextureMaxAge = 15;
const int kTextMeshMaxAge = 5;
// A device whose invalid state is handled but stays invalid is given up on
// after this many tries, so rendering never spins.
const int kMaxInvalidStateRecoveries = 3;

// Adds the absolute time from construction to destruction to one field.
class ScopedTiming
{
public:
    explicit ScopedTiming(UInt64 PlayerLoopTimings::*field) : m_Field(field), m_Start(GetAbsoluteTime()) {}
    // The field is looked up in g_Timings only now, so a record zeroed during the scope still
    // receives the whole elapsed time.
    ~ScopedTiming() { g_Timings.*m_Field += GetAbsoluteTime() - m_Start; }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    UInt64 PlayerLoopTimings::*m_Field;
    UInt64 m_Start;
};

void RunDelayedCalls(DelayedCallManager* delayedCalls, int mask)
{
    if (delayedCalls != nullptr)
        delayedCalls->Update(mask);
}

void RunTimedDelayedCalls(DelayedCallManager* delayedCalls, int mask)
{
    // End-of-frame calls go straight to RunDelayedCalls instead, so their time counts as
    // renderTime and not as delayedCallTime.
    ScopedTiming timing(&PlayerLoopTimings::delayedCallTime);
    RunDelayedCalls(delayedCalls, mask);
}

void RunBehaviours(BaseBehaviourManager* behaviours, UInt64 PlayerLoopTimings::*field)
{
    ScopedTiming timing(field);
    if (behaviours != nullptr)
        behaviours->Update();
}

void SendMouseEvents(bool guiUsedLastEvent)
{
    const BuildSettings* buildSettings = GetBuildSettingsPtr();
    // With no build settings, or with the flag off, the frame is spared a script invocation.
    if (!IsWorldPlaying() || buildSettings == nullptr || !buildSettings->m_UsesOnMouseEvents)
        return;
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr || scripting->GetCommonClasses().doSendMouseEvents == nullptr)
        return;
    ScriptingInvocation invocation(scripting->GetCommonClasses().doSendMouseEvents);
    invocation.arguments.AddInt(guiUsedLastEvent ? 1 : 0);
    invocation.arguments.AddInt(1); // render-texture cameras are skipped
    invocation.Invoke();
}

void UpdateNetworkManagers()
{
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
    {
        if (GameManager* manager = GetManagerPtrFromContext(slot))
            manager->NetworkFrameHook();
    }
}

// The fixed-step simulation of one frame; answers the number of steps.
int RunFixedSteps(const ModuleHookTable& hooks, IAudio* audio, TimeManager& time, DelayedCallManager* delayedCalls)
{
    int steps = 0;
    // StepFixedTime is asked before the play test, so a frame out of play still calls it once and
    // then runs no step. If it answers true three times and then false, the body runs three times
    // and the result is 3. A script that ends play inside a step lets that step finish but starts
    // no other.
    while (time.StepFixedTime() && IsWorldPlaying())
    {
        // Once per frame, before the first step, and not at all in a frame without steps. The
        // interpolation hooks run after this loop, so the steps must not start from poses they
        // left.
        if (steps == 0)
            CallModuleHook(hooks.PhysicsRestorePoses);
        ++steps;
        if (audio != nullptr)
            audio->FixedUpdate();
        // Scripts go before animation and physics, so what they change takes part in the same
        // step.
        RunBehaviours(GetFixedBehaviourManagerPtr(), &PlayerLoopTimings::fixedBehaviourTime);
        {
            ScopedTiming timing(&PlayerLoopTimings::animationTime);
            CallModuleHook(hooks.AnimatorFixedUpdateEarly);
            CallModuleHook(hooks.AnimationUpdate);
        }
        {
            ScopedTiming timing(&PlayerLoopTimings::physicsTime);
            CallModuleHook(hooks.PhysicsFixedUpdate);
            CallModuleHook(hooks.Physics2DFixedUpdate);
        }
        CallModuleHook(hooks.AnimatorFixedUpdateLate);
        RunTimedDelayedCalls(delayedCalls, DelayedCallManager::kRunFixedFrameRate);
    }
    return steps;
}
} // namespace

void UpdateCursorInsideWindow()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    ScreenManager& screen = GetScreenManager();
    const Vector2f& mouse = input->GetMousePosition();
    // Both edges count as inside: with a width of 800, x = 0 and x = 800 pass and x = 801 does
    // not.
    const bool inside = mouse.x >= 0.0f && mouse.x <= float(screen.GetWidth()) && mouse.y >= 0.0f &&
                        mouse.y <= float(screen.GetHeight());
    screen.SetPointerInsideScreen(inside);
}

void RenderFrame()
{
    GfxDevice& device = GetGfxDevice();
    for (int recoveries = 0;; ++recoveries)
    {
        // Tested in each round, because handling an invalid state may have left the frame closed.
        if (!device.IsInsideFrame())
            device.BeginFrame();
        if (device.IsValidState())
            break;
        // With the limit of 3, rounds 0, 1 and 2 each try a recovery; round 3 only tests the state
        // once more and then gives up. A refused recovery ends the loop at once.
        if (recoveries == kMaxInvalidStateRecoveries || !device.HandleInvalidState())
        {
            LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    GetCameraModuleHooks().RenderCameras();
    CallModuleHook(GetModuleHookTable().CanvasRenderOverlays);
    // Cleared before the repaint, so a true value that PlayerLoop reads afterwards was set during
    // or after it.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    GetGUIModuleHooks().RepaintGUI();
    g_FramePending = true;
}

void PlayerLoopPresentFrame()
{
    // The device presents before the record is zeroed, so the frame's figures are still there
    // during the call.
    GetGfxDevice().PresentFrame();
    g_FramePending = false;
    g_Timings = PlayerLoopTimings{};
}

void PlayerLoopPresentIfNeeded(bool presentsAtEndOfFrame)
{
    if (!g_FramePending)
        return;
    // On a device that presents at the start of a frame, only the first picture gets through here;
    // later ones stay pending until the next PlayerLoop shows them.
    if (presentsAtEndOfFrame || !g_PresentedOnce)
    {
        PlayerLoopPresentFrame();
        g_PresentedOnce = true;
    }
}

void PlayerLoop()
{
    // 1. Re-entry guard; the outer call keeps the flag.
    if (g_Running)
    {
        ErrorString("PlayerLoop called recursively!");
        return;
    }
    // Each exit below has to clear this by hand. One that forgot would make all later calls stop
    // at the recursion guard.
    g_Running = true;

    // 2. Device check: a lost device skips the whole frame.
    if (!IsGfxDevicePresent())
    {
        ErrorString("PlayerLoop needs a graphics device; the frame is skipped");
        g_Running = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
    {
        // What was rendered before the device became invalid is not shown; step 5 then finds
        // nothing to present.
        g_FramePending = false;
        // A true answer lets the frame go on without a new validity test here, so cloth, skinning
        // and video textures each ask again before they run.
        if (!device.HandleInvalidState())
        {
            LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
            g_Running = false;
            return;
        }
    }

    TextureModuleHooks& textures = GetTextureModuleHooks();
    TextModuleHooks& text = GetTextModuleHooks();
    ShaderModuleHooks& shaders = GetShaderModuleHooks();
    CameraModuleHooks& cameras = GetCameraModuleHooks();
    GUIModuleHooks& gui = GetGUIModuleHooks();
    ParticleModuleHooks& particles = GetParticleModuleHooks();
    PlayerShell& shell = GetPlayerShell();
    const ModuleHookTable& hooks = GetModuleHookTable();
    IAudio* audio = GetIAudio();
    InputManager* input = GetInputManagerPtr();
    DelayedCallManager* delayedCalls = GetDelayedCallManagerPtr();
    TimeManager* time = GetTimeManagerPtr();

    textures.UpdateProceduralTextureQueue(false); // 3
    UpdateCursorInsideWindow();                   // 4

    // 5. A device that does not present at the end of the frame shows the
    // previous frame now.
    const bool presentsAtEndOfFrame = device.PresentsAtEndOfFrame();
    // The answer is kept for the whole frame, so the statistics are reset in exactly one place:
    // here, after the previous frame was shown, or in step 46.
    if (!presentsAtEndOfFrame)
    {
        if (g_FramePending)
            PlayerLoopPresentFrame();
        device.ResetFrameStats();
    }

    if (time != nullptr)
        time->Update();                         // 6
    GetWebStreamHooks().UpdateWebStreams();     // 7
    GetPreloadManager().UpdatePreloading();     // 8
    cameras.UpdateRendererVisibility();         // 9
    textures.ReleaseUnusedTemporaryRenderTextures(kTemporaryRenderTextureMaxAge); // 10
    text.ReleaseUnusedTextMeshes(kTextMeshMaxAge);
    CallModuleHook(hooks.CanvasLayoutUpdate);   // 11
    CallModuleHook(hooks.TestModuleFrame);
    if (IsWorldPlaying() && input != nullptr)
        input->UpdateInput();                   // 12
    RunTimedDelayedCalls(delayedCalls, DelayedCallManager::kRunStartupFrame); // 13
    // The absolute value makes tiny negative scales count as zero too: 0 and -0.0000001 pass, 0.01
    // does not.
    if (time != nullptr && std::fabs(time->GetTimeScale()) < kZeroTimeScale)
        CallModuleHook(hooks.PhysicsZeroTimeStep); // 14
    shell.DeliverPendingScriptCallbacks();      // 15

    // 16. The fixed steps the time manager owes.
    g_Timings.fixedStepCount = time != nullptr ? RunFixedSteps(hooks, audio, *time, delayedCalls) : 0;

    if (IsWorldPlaying())                       // 17
    {
        CallModuleHook(hooks.PhysicsInterpolate);
        CallModuleHook(hooks.Physics2DInterpolate);
    }
    // Remembered before the GUI events and the repaint, so step 43 can tell a field focused in
    // this frame from one that already had the input.
    const bool textFieldInputBefore = input != nullptr && input->GetTextFieldInput(); // 18
    // Must come before the mouse events, which pass on to scripts whether the GUI used the last
    // event.
    gui.DispatchQueuedGUIEvents();              // 19
    SendMouseEvents(gui.GUIUsedLastEvent());    // 20
    CallModuleHook(hooks.NavigationUpdate);     // 21
    RunBehaviours(GetBehaviourManagerPtr(), &PlayerLoopTimings::behaviourTime); // 22
    RunTimedDelayedCalls(delayedCalls, DelayedCallManager::kRunDynamicFrameRate); // 23
    // Asked again rather than remembered, since the scripts just run may have ended play.
    if (IsWorldPlaying())                       // 24
    {
        {
            // Adds to the same field as the fixed steps, so animationTime holds the sum of both.
            ScopedTiming timing(&PlayerLoopTimings::animationTime);
            CallModuleHook(hooks.AnimatorUpdateEarly);
            CallModuleHook(hooks.AnimationUpdate);
            CallModuleHook(hooks.AnimatorUpdateLate);
        }
        UpdateNetworkManagers();
    }
    // Begin and End enclose the late behaviours, audio and cloth; an early return between them
    // would leave the update open.
    particles.BeginParticleSystemsUpdate();     // 25
    RunBehaviours(GetLateBehaviourManagerPtr(), &PlayerLoopTimings::behaviourTime); // 26
    // Second pass with the mask of step 23, so dynamic-rate calls are looked at both before and
    // after the late behaviours.
    RunTimedDelayedCalls(delayedCalls, DelayedCallManager::kRunDynamicFrameRate); // 27
    if (audio != nullptr)
        audio->Update();                        // 28
    particles.UpdateLegacyParticleEmitters();   // 29
    if (IsWorldPlaying() && device.IsValidState())
        CallModuleHook(hooks.PhysicsClothUpdate); // 30
    particles.EndParticleSystemsUpdate();       // 31
    particles.SyncParticleJobs();
    MeshModuleHooks& renderers = GetMeshModuleHooks();
    renderers.UpdateRendererSceneCulling();
    if (device.IsValidState())                  // 32
    {
        ScopedTiming timing(&PlayerLoopTimings::skinningTime);
        renderers.SkinAllSkinnedMeshes();
    }
    shell.DeliverPluginMessages();              // 33
    if (UpdateManager* updates = GetUpdateManagerPtr())
        updates->Update();                      // 34
    if (audio != nullptr && device.IsValidState())
        audio->UpdateVideoTextures();           // 35
    CallModuleHook(hooks.CanvasBeforeRendering); // 36

    {                                           // 37
        // Added after the present zeroed the record: the next report carries it.
        ScopedTiming timing(&PlayerLoopTimings::renderTime);
        RenderFrame();
        // Runs between rendering and EndFrame, so these calls come after the cameras and the GUI
        // but before the picture is presented. They run even when RenderFrame gave up.
        RunDelayedCalls(delayedCalls, DelayedCallManager::kEndOfFrame);
        device.EndFrame();
        PlayerLoopPresentIfNeeded(presentsAtEndOfFrame);
    }

    cameras.ClearOneFrameRenderers();           // 38
    // After a resolution change the old picture is not shown, and the next rendered frame is
    // presented at once as if it were the first.
    if (GetScreenManager().UpdateResolutionRequests()) // 39
    {
        g_FramePending = false;
        g_PresentedOnce = false;
    }
    if (input != nullptr)                       // 40
        input->InputEndFrame();
    // Done even without an input manager; events still queued now do not reach the next frame.
    GetInputEventQueue().Clear();
    AdvancePlayerFrameCounter();                 // 41 (wraps)
    shaders.UpdateDeferredShaders();            // 42
    // 43. Keys typed into a text field focused this frame are not game input.
    if (input != nullptr && !textFieldInputBefore && input->GetTextFieldInput())
        input->ResetInputAxes();
    GetMemoryManager().FrameMaintenance(false); // 44
    managed::RunPendingFinalizers();
    shell.DeliverGameCenterCallback();          // 45
    if (presentsAtEndOfFrame)                   // 46
        device.ResetFrameStats();
    g_Running = false;                          // 47
}

// The live record, not a copy: it holds what was added since the last present, and callers can
// write to it.
PlayerLoopTimings& GetPlayerLoopTimings() { return g_Timings; }
bool IsPlayerLoopRunning() { return g_Running; }
bool IsPlayerFramePending() { return g_FramePending; }
bool HasPlayerPresentedOnce() { return g_PresentedOnce; }
