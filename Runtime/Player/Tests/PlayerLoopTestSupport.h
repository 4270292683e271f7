#pragma once
// Recorders for player-loop tests: every module hook, IAudio, the modules'
// hook interfaces, the shell, the screen manager and the recording device
// write what is called, in order, into one trace. PlayerLoopTest installs them all around
// each test, with a test clock, a recording device made the way start-up
// makes its device (InitializeGfxDevice), and a behaviour "A" whose phases
// and whose delayed calls (masks 4, 1, 2 and 32) are traced too.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PreloadManager.h"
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
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Tests/TestBehaviour.h"
#include "Runtime/Scene/TextModuleHooks.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/WebStreamHooks.h"

namespace looptest
{
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}
inline void Record(std::string entry) { Trace().push_back(std::move(entry)); }

// Called by a recorder after it recorded, by entry name (a test's action
// inside a step, such as losing the device).
inline std::function<void(const std::string&)>& OnRecord()
{
    static std::function<void(const std::string&)> action;
    return action;
}
inline void RecordAndAct(const std::string& entry)
{
    Record(entry);
    if (OnRecord())
        OnRecord()(entry);
}

// One tracer for every module the loop calls, installed in each module's slot.
struct TracingModules final : TextureModuleHooks,
                              TextModuleHooks,
                              ShaderModuleHooks,
                              CameraModuleHooks,
                              MeshModuleHooks,
                              GUIModuleHooks,
                              ParticleModuleHooks,
                              WebStreamHooks
{
    void UpdateProceduralTextureQueue(bool force) override { RecordAndAct(force ? "ProceduralQueue(force)" : "ProceduralQueue"); }
    // A procedural queue with work of the load, so that the preload step's share is seen.
    bool IsProceduralTextureQueueBusy() override { return true; }
    void ReleaseUnusedTemporaryRenderTextures(int age) override { RecordAndAct("ReleaseTemporaryRT(" + std::to_string(age) + ")"); }
    void ReleaseUnusedTextMeshes(int age) override { RecordAndAct("ReleaseTextMeshes(" + std::to_string(age) + ")"); }
    void UpdateDeferredShaders() override { RecordAndAct("DeferredShaders"); }
    void RenderCameras() override { RecordAndAct("RenderCameras"); }
    void UpdateRendererVisibility() override { RecordAndAct("RendererVisibility"); }
    void UpdateRendererSceneCulling() override { RecordAndAct("RendererSceneCulling"); }
    void SkinAllSkinnedMeshes() override { RecordAndAct("Skinning"); }
    void ClearOneFrameRenderers() override { RecordAndAct("ClearOneFrameRenderers"); }
    // One record per event the dispatcher would run: the queue but its mouse moves.
    void DispatchQueuedGUIEvents() override
    {
        InputEventQueue& queue = GetInputEventQueue();
        for (size_t i = 0; i < queue.GetEventCount(); ++i)
            if (queue.GetEvent(i).type != InputEvent::kMouseMove)
                RecordAndAct("GUIEvent(" + std::to_string(queue.GetEvent(i).type) + ")");
    }
    bool GUIUsedLastEvent() override
    {
        RecordAndAct("GUIUsedLastEvent");
        return false;
    }
    void RepaintGUI() override { RecordAndAct("RepaintGUI"); }
    void BeginParticleSystemsUpdate() override { RecordAndAct("BeginParticles"); }
    void EndParticleSystemsUpdate() override { RecordAndAct("EndParticles"); }
    void SyncParticleJobs() override { RecordAndAct("SyncParticleJobs"); }
    void UpdateLegacyParticleEmitters() override { RecordAndAct("LegacyParticles"); }
    void UpdateWebStreams() override { RecordAndAct("WebStreams"); }
};

struct TracingAudio final : IAudio
{
    void SetPause(bool pause) override { RecordAndAct(pause ? "audio.Pause" : "audio.Resume"); }
    void FixedUpdate() override { RecordAndAct("audio.FixedUpdate"); }
    void Update() override { RecordAndAct("audio.Update"); }
    void StopVideoTextures() override { RecordAndAct("audio.StopVideoTextures"); }
    void UpdateVideoTextures() override { RecordAndAct("audio.UpdateVideoTextures"); }
    void PauseVideoTextures() override { RecordAndAct("audio.PauseVideoTextures"); }
};

struct TracingShell final : PlayerShell
{
    void DeliverPendingScriptCallbacks() override { RecordAndAct("shell.ScriptCallbacks"); }
    void DeliverPluginMessages() override { RecordAndAct("shell.PluginMessages"); }
    void DeliverGameCenterCallback() override { RecordAndAct("shell.GameCenterCallback"); }
};

struct TracingScreenManager final : ScreenManager
{
    bool UpdateResolutionRequests() override
    {
        const bool applied = ScreenManager::UpdateResolutionRequests();
        RecordAndAct(applied ? "screen.Applied" : "screen.NoChange");
        return applied;
    }
    void SetPointerInsideScreen(bool inside) override
    {
        ScreenManager::SetPointerInsideScreen(inside);
        RecordAndAct(inside ? "screen.PointerInside" : "screen.PointerOutside");
    }
};

// Every hook of the table records its own name.
#define LOOPTEST_HOOKS(X)                                                                                             \
    X(AnimatorFixedUpdateLate) X(AnimatorUpdateLate) X(AnimatorUpdateEarly) X(AnimatorFixedUpdateEarly)                \
    X(PhysicsFixedUpdate) X(PhysicsInterpolate) X(PhysicsZeroTimeStep) X(PhysicsClothUpdate) X(PhysicsRestorePoses)     \
    X(Physics2DInterpolate) X(Physics2DFixedUpdate) X(NavigationUpdate) X(AnimationUpdate) X(CanvasBeforeRendering)    \
    X(CanvasRenderOverlays) X(CanvasLayoutUpdate) X(TestModuleFrame)

inline ModuleHookTable TracingHookTable()
{
    ModuleHookTable table;
#define LOOPTEST_SET_HOOK(name) table.name = [] { RecordAndAct(#name); };
    LOOPTEST_HOOKS(LOOPTEST_SET_HOOK)
#undef LOOPTEST_SET_HOOK
    return table;
}

// Installs hooks in one slot; the answer puts back what the slot held.
template<class Interface>
std::function<void()> InstallHooks(void (*set)(Interface*), Interface& (*get)(), std::type_identity_t<Interface>* hooks)
{
    Interface* previous = &get();
    set(hooks);
    return [set, previous] { set(previous); };
}

// Every slot TracingModules fills, with modules (null: the defaults).
inline std::vector<std::function<void()>> InstallTracingModules(TracingModules* modules)
{
    return {InstallHooks(&SetTextureModuleHooks, &GetTextureModuleHooks, modules),
            InstallHooks(&SetTextModuleHooks, &GetTextModuleHooks, modules),
            InstallHooks(&SetShaderModuleHooks, &GetShaderModuleHooks, modules),
            InstallHooks(&SetCameraModuleHooks, &GetCameraModuleHooks, modules),
            InstallHooks(&SetMeshModuleHooks, &GetMeshModuleHooks, modules),
            InstallHooks(&SetGUIModuleHooks, &GetGUIModuleHooks, modules),
            InstallHooks(&SetParticleModuleHooks, &GetParticleModuleHooks, modules),
            InstallHooks(&SetWebStreamHooks, &GetWebStreamHooks, modules)};
}

// The test clock the time manager reads.
inline double& ClockSeconds()
{
    static double seconds = 100.0;
    return seconds;
}
inline double ReadClock() { return ClockSeconds(); }

// A delayed call that records its pass and schedules itself again for the
// next pass of the same mode (the user data is the mask).
inline void RecordDelayedPass(Object* object, void* userData)
{
    const int mask = static_cast<int>(reinterpret_cast<intptr_t>(userData));
    RecordAndAct("delayed " + std::to_string(mask));
    GetDelayedCallManager().CallDelayed(&RecordDelayedPass, object, 0.0f, userData, 0.0f, nullptr, mask);
}

class PlayerLoopTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        scenetest::SceneTest::SetUp();
        ClockSeconds() = 100.0;
        SetTimeSinceStartupOverride(&ReadClock);
        GetTimeManager().SetTimeScale(1.0f);
        GetTimeManager().ResetTime();
        GetInputManager().ResetInputAxes();
        GetInputManager().SetTextFieldInput(false);
        GetInputManager().SetMousePosition(Vector2f(0.0f, 0.0f)); // inside the screen set below
        GetInputEventQueue().Clear();

        ASSERT_TRUE(InitializeGfxDevice());
        m_Device = ScopedRecordingGfxDeviceChooser::Get();
        m_Device->onRecord = [](const RecordedCall& call) { RecordAndAct("device." + call.name); };
        InitScreenManager(new TracingScreenManager);
        GetScreenManager().SetScreenSize(320.0f, 480.0f);
        m_PreviousHooks = GetModuleHookTable();
        GetModuleHookTable() = TracingHookTable();
        m_PreviousAudio = GetIAudio();
        SetIAudio(&m_Audio);
        m_RestoreModules = InstallTracingModules(&m_Modules);
        m_PreviousShell = &GetPlayerShell();
        SetPlayerShell(&m_Shell);

        m_Actor = scenetest::CreateTestGameObject("A");
        m_Behaviour = scenetest::AddTestBehaviour(*m_Actor);
        m_Behaviour->onFixedUpdate = [](TestBehaviour&) { RecordAndAct("FixedUpdate"); };
        m_Behaviour->onUpdate = [](TestBehaviour&) { RecordAndAct("Update"); };
        m_Behaviour->onLateUpdate = [](TestBehaviour&) { RecordAndAct("LateUpdate"); };
        for (int mask : {DelayedCallManager::kRunStartupFrame, DelayedCallManager::kRunFixedFrameRate,
                         DelayedCallManager::kRunDynamicFrameRate, DelayedCallManager::kEndOfFrame})
            GetDelayedCallManager().CallDelayed(&RecordDelayedPass, m_Behaviour, 0.0f,
                                                reinterpret_cast<void*>(intptr_t(mask)), 0.0f, nullptr, mask);
        Trace().clear();
        OnRecord() = nullptr;
    }

    void TearDown() override
    {
        OnRecord() = nullptr;
        GetDelayedCallManager().CancelCallDelayed(m_Behaviour, &RecordDelayedPass, nullptr, nullptr);
        scenetest::DestroyTestGameObject(m_Actor);
        SetPlayerShell(m_PreviousShell);
        for (const std::function<void()>& restore : m_RestoreModules)
            restore();
        SetIAudio(m_PreviousAudio);
        GetModuleHookTable() = m_PreviousHooks;
        ReleaseScreenManager();
        m_Device->onRecord = nullptr;
        // Leaves no frame pending for the next test.
        if (IsPlayerFramePending())
            PlayerLoopPresentFrame();
        SetTimeSinceStartupOverride(nullptr);
        GetTimeManager().SetTimeScale(1.0f);
        DestroyPreloadManager(); // the loop's preloading step made one
    }

    // One loop, the clock first advanced by seconds.
    void Frame(double seconds = 0.05)
    {
        ClockSeconds() += seconds;
        PlayerLoop();
    }

    // The trace of one loop, the clock first advanced by seconds.
    std::vector<std::string> TraceFrame(double seconds = 0.05)
    {
        Trace().clear();
        Frame(seconds);
        return Trace();
    }

    ScopedRecordingGfxDeviceChooser m_Chooser;
    RecordingGfxDevice* m_Device = nullptr;
    TracingModules m_Modules;
    TracingAudio m_Audio;
    TracingShell m_Shell;
    ModuleHookTable m_PreviousHooks;
    IAudio* m_PreviousAudio = nullptr;
    std::vector<std::function<void()>> m_RestoreModules;
    PlayerShell* m_PreviousShell = nullptr;
    GameObject* m_Actor = nullptr;
    TestBehaviour* m_Behaviour = nullptr;
};

inline size_t CountEntries(const std::vector<std::string>& trace, const std::string& entry)
{
    size_t n = 0;
    for (const std::string& line : trace)
        n += line == entry;
    return n;
}

// The registrations the loop tests need (once per test file that includes this).
inline scenetest::SceneTestClass<Behaviour> s_LoopBehaviourClass;
inline scenetest::SceneTestClass<TestBehaviour> s_LoopTestBehaviourClass;
inline scenetest::SceneTestClass<TimeManager> s_LoopTimeManagerClass;
inline scenetest::SceneTestClass<InputManager> s_LoopInputManagerClass;
inline scenetest::SceneTestClass<DelayedCallManager> s_LoopDelayedCallManagerClass;
} // namespace looptest
