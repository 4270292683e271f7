#pragma once
// The game's real-engine fixture: the scene runtime, scripting bridge, camera and physics started once per process
// as the player starts them (every built module's classes and start hooks; the images "Tween", "Sprites",
// "GuiKit" and "Game" as their .dll), so game classes are script components with their messages run by the engine.
//
//   class MyTest : public Game::Tests::GameLevelTest {};
//   TEST_F(MyTest, Counts)
//   {
//       Ref<VelmoEngine::GameObject> go = MakeGameObject("Lives");   // destroyed in TearDown
//       Ref<Game::LivesController> lives = Add<Game::LivesController>(go);  // Awake, OnEnable now
//       Step();                         // one frame: Start, fixed steps, Update, coroutines, LateUpdate
//       EXPECT_TRUE(log.Contains("..."));
//   }
//
// Frames: Step(frames) runs the player loop's phases per frame at exactly kFrameTime (1/30 s) of engine time and
// real time (Time.deltaTime 1/30 at time scale 1; Time.realtimeSinceStartup is 0 at SetUp and moves by 1/30 per
// frame, AdvanceRealTime moves it without a frame). The engine's reset step makes Time.time start at 0.02; it
// then moves by the frame. The time scale is 1 at SetUp.
// Log: `log` (LogCapture) holds what the engine's log and Debug.Log print during the test (Contains, Entries,
// Clear); a failed test prints it.
// Preferences: every test starts on an empty in-memory store (PlayerPrefs), the player's store comes back after.
// Fakes, bound per test over the player's bindings (all of which are bound again in SetUp and TearDown, so a suite
// on the small fake scene running before does not leak its calls here), state in `fakes`:
//   - Application.LoadLevel / LoadLevelAdditive / LoadLevelAsync / LoadLevelAdditiveAsync: nothing loads; each
//     call is recorded in fakes.loads (name, or "" with the index), LoadedNames() the plain loads' names;
//     an async load answers a handle whose progress and isDone the test sets: SetAsyncProgress(i, p, done)
//     (i: the async loads' order, -1 the last). Yielding such a handle resumes the next frame.
// MakeTextAsset(text, name): an engine text asset (a level's JSON, named for its errors).
//   - Resources.Load(path, type): fakes.resources[path] (SetResource), null when absent (the type is not checked).
//   - Input.touchCount: the fingers down (TouchBegan ...), else fakes.touchCount (0).
// Touches: TouchBegan(x, y), TouchMoved(x, y), TouchEnded(x, y) move one finger in screen pixels (origin bottom
// left) through the shell's touch table; each takes effect at the next Step, where the input manager's touches and
// its mouse emulation (Input.GetKeyDown("mouse 0"), GetKeyUp, GetKey, mousePosition) see it. The screen is
// ScreenSize() (kScreenWidth x kScreenHeight pixels); a camera a test makes (tagged MainCamera) maps through it.
// Plug-in messages: the player's poster is installed (plugins::PostMessage queues), and each Step delivers the
// queue before the frame's scripts, so a posted message reaches its object's method on the next Step.
//   - Application.isEditor: false.
//   - Handheld.PlayFullScreenMovie: the path recorded in fakes.movies, answers true.
// TearDown destroys every game object made during the test (by the test or by the code under test) and the
// script assets the engine made for classes added by type, forgets every singleton's instance and shut-down flag,
// and puts Application.targetFrameRate back.

#include "Game/Core/Language.h"
#include "Game/Core/Singleton.h"
#include "Game/Level/GameImage.h"
#include "Game/Sprites/SpritesImage.h"
#include "GuiKit/GuiKitImage.h"
#include "Tween/Tweener.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/AsyncOperation.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/Device/InputCalls.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"

#include "Classes/RegistrationLists.h"
#include "Classes/Velmo/PluginMessageQueue.h"
#include "Classes/Velmo/TouchInput.h"
#include "Classes/Velmo/TouchToMouse.h"
#include "Platform/Apple/Touch.h"
#include "Platform/Apple/View.h"
#include "Platform/Plugins/PluginFake.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/TimeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Game::Tests {

using managed::Ref;

inline constexpr double kFrameTime = 1.0 / 30.0;
// The fixture's screen, in pixels.
inline constexpr int kScreenWidth = 480;
inline constexpr int kScreenHeight = 320;

// ---- Images -------------------------------------------------------------------------------------------------

inline monotest::ScriptImageRegistration s_TweenImage(Tween::kTweenImageName,
                                                      [](managed::Image&) { Tween::RegisterTweenImage(); });
inline monotest::ScriptImageRegistration s_SpritesImage(Game::kSpritesImageName,
                                                        [](managed::Image&) { Game::RegisterSpritesImage(); });
inline monotest::ScriptImageRegistration s_GuiKitImage(GuiKit::kGuiKitImageName,
                                                       [](managed::Image&) { GuiKit::RegisterGuiKitImage(); });
inline monotest::ScriptImageRegistration s_GameImage(Game::kGameImageName,
                                                     [](managed::Image&) { Game::RegisterGameImage(); });
// Every built module's classes, with the engine's (keyed by the camera's class: declared when it is not).
inline const bool s_GameModuleClasses =
    (scenetest::TestClassDeclarations().emplace(kCameraClassID, &DeclareBuiltModuleClasses), true);

// ---- Fakes ----------------------------------------------------------------------------------------------------

struct LevelLoad
{
    std::string name;  // "" for a load by index
    int32_t index = -1;
    bool additive = false;
    bool async = false;
};

struct AsyncLoad
{
    Ref<VelmoEngine::AsyncOperation> handle;
    float progress = 0.0f;
    bool isDone = false;
};

struct EngineFakes
{
    std::vector<LevelLoad> loads;
    std::vector<AsyncLoad> asyncLoads;
    std::map<std::string, Ref<managed::Object>> resources;
    int32_t touchCount = 0;
    std::vector<std::string> movies;

    // The names of the loads of this kind, in call order.
    std::vector<std::string> LoadedNames(bool additive = false, bool async = false) const
    {
        std::vector<std::string> names;
        for (const LevelLoad& load : loads)
            if (load.additive == additive && load.async == async)
                names.push_back(load.name);
        return names;
    }

    static EngineFakes*& Current()
    {
        static EngineFakes* s_Fakes = nullptr;
        return s_Fakes;
    }
};

inline double s_GameClock = 1000.0;
inline int64_t s_GameFrames = 0;
inline double GameClock() { return s_GameClock + static_cast<double>(s_GameFrames) * kFrameTime; }

namespace fake {
namespace ec = VelmoEngine::EngineCall;

inline Ref<managed::Object> LoadLevelAsync(const managed::String* name, int32_t index, bool additive,
                                           bool mustCompleteNextFrame)
{
    EngineFakes* fakes = EngineFakes::Current();
    if (fakes == nullptr)
        return nullptr;
    fakes->loads.push_back({name != nullptr ? name->ToUtf8() : std::string(), index, additive, !mustCompleteNextFrame});
    if (mustCompleteNextFrame)
        return nullptr;
    Ref<VelmoEngine::AsyncOperation> handle = managed::New<VelmoEngine::AsyncOperation>();
    fakes->asyncLoads.push_back({handle, 0.0f, false});
    return handle;
}

inline AsyncLoad* FindAsync(managed::Object* self)
{
    EngineFakes* fakes = EngineFakes::Current();
    if (fakes == nullptr)
        return nullptr;
    for (AsyncLoad& load : fakes->asyncLoads)
        if (load.handle.Get() == self)
            return &load;
    return nullptr;
}
// The engine's own operation behind a handle the engine made (an asset unload), none for a faked load.
inline ::AsyncOperation* EngineOperation(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::AsyncOperation*>(self);
    return handle != nullptr ? static_cast<::AsyncOperation*>(handle->m_Ptr) : nullptr;
}
inline bool AsyncIsDone(managed::Object* self)
{
    if (AsyncLoad* load = FindAsync(self))
        return load->isDone;
    ::AsyncOperation* operation = EngineOperation(self);
    return operation != nullptr && operation->IsDone();
}
inline float AsyncProgress(managed::Object* self)
{
    if (AsyncLoad* load = FindAsync(self))
        return load->progress;
    ::AsyncOperation* operation = EngineOperation(self);
    return operation != nullptr ? operation->GetProgress() : 0.0f;
}
// A faked load holds no engine operation; an engine-made handle gives its reference back, as the player does.
inline void AsyncDestroy(managed::Object* self)
{
    if (::AsyncOperation* operation = EngineOperation(self))
        operation->Release();
}

inline Ref<managed::Object> ResourcesLoad(const managed::String* path, managed::Object*)
{
    EngineFakes* fakes = EngineFakes::Current();
    if (fakes == nullptr)
        return nullptr;
    auto it = fakes->resources.find(path != nullptr ? path->ToUtf8() : std::string());
    return it != fakes->resources.end() ? it->second : nullptr;
}

inline int32_t TouchCount()
{
    if (const InputManager* input = GetInputManagerPtr(); input != nullptr && input->GetTouchCount() > 0)
        return static_cast<int32_t>(input->GetTouchCount());
    EngineFakes* fakes = EngineFakes::Current();
    return fakes != nullptr ? fakes->touchCount : 0;
}
inline bool IsEditor() { return false; }
inline bool IsPlaying() { return true; }
inline bool PlayMovie(const managed::String* path, const VelmoEngine::Color*, int32_t, int32_t)
{
    if (EngineFakes* fakes = EngineFakes::Current())
        fakes->movies.push_back(path != nullptr ? path->ToUtf8() : std::string());
    return true;
}
inline float Realtime() { return static_cast<float>(GetTimeManager().GetRealtimeSinceStartup()); }

inline void Bind()
{
    ec::RegisterEngineCall(ec::Application_LoadLevelAsync, &LoadLevelAsync);
    ec::RegisterEngineCall(ec::AsyncOperation_get_isDone, &AsyncIsDone);
    ec::RegisterEngineCall(ec::AsyncOperation_get_progress, &AsyncProgress);
    ec::RegisterEngineCall(ec::AsyncOperation_InternalDestroy, &AsyncDestroy);
    ec::RegisterEngineCall(ec::Resources_Load, &ResourcesLoad);
    ec::RegisterEngineCall(ec::Input_get_touchCount, &TouchCount);
    ec::RegisterEngineCall(ec::Application_get_isEditor, &IsEditor);
    ec::RegisterEngineCall(ec::Application_get_isPlaying, &IsPlaying);
    ec::RegisterEngineCall(ec::Handheld_INTERNAL_CALL_PlayFullScreenMovie, &PlayMovie);
    ec::RegisterEngineCall(ec::Time_get_realtimeSinceStartup, &Realtime);
}
} // namespace fake

// Every binding the player makes: the bridge's, the modules' start hooks', the kept families (the player's own).
inline void BindPlayerCalls()
{
    RegisterScriptBindings();
    RunModuleStartHooks();
    RegisterKeptInternalCalls();
}

// Once per process: the modules' start hooks installed, the engine and scripting started.
inline void EnsureGameRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RuntimeInitialize();
    InstallPropertyNameHooks();
    SetDirectNativeEntriesEnabled(true);
    InstallBuiltModules();
    monotest::EnsureMonoRuntime();
    RegisterKeptInternalCalls();
}

// Started before the fixture's members: the runtime's start-up captures its own log, and the test's capture
// must be the one installed last.
struct GameRuntimeStarter
{
    GameRuntimeStarter() { EnsureGameRuntime(); }
};

class GameLevelTest : public ::testing::Test, private GameRuntimeStarter
{
protected:
    void SetUp() override
    {
        BindPlayerCalls();
        physicstest::ResetPhysicsForTest();
        if (GetCameraManagerPtr() == nullptr)
        {
            CreateCameraManager();
            m_MadeCameraManager = true;
        }
        EngineFakes::Current() = &fakes;
        fake::Bind();
        m_PreviousPrefs = GetPreferenceStore();
        m_Prefs = std::make_unique<MemoryPreferenceStore>();
        SetPreferenceStore(m_Prefs.get());

        s_GameFrames = 0;
        SetTimeSinceStartupOverride(&GameClock);
        TimeManager& time = GetTimeManager();
        time.SetTimeScale(1.0f);
        time.ResetTime();
        // The reset's first two updates (the first keeps 0, the second steps 0.02): from here on every update
        // follows the clock, so the first Step is a full frame.
        time.Update();
        time.Update();
        m_ScriptsBefore = ScriptAssetIDs();
        m_GameObjectsBefore = InstanceIDs(kGameObjectClassID);
        m_TargetFrameRate = VelmoEngine::Application::get_targetFrameRate();
        Game::SingletonSupport::ResetAll();
        // Localisation initialises on first use: each test starts from its own resources.
        Game::Language::ResetForTests();
        SetUpInput();
        GetPluginMessageQueue().Clear();
        plugins::SetMessagePoster(&PostPluginMessage);
    }

    void TearDown() override
    {
        plugins::SetMessagePoster(nullptr);
        GetPluginMessageQueue().Clear();
        TearDownInput();
        for (const Ref<VelmoEngine::TextAsset>& asset : m_Assets)
            if (asset)
                VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(asset));
        m_Assets.clear();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (*it)
                VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(*it));
        m_Objects.clear();
        // What the code under test made on demand (a singleton's holder, a spawned object).
        for (SInt32 id : InstanceIDs(kGameObjectClassID))
            if (std::find(m_GameObjectsBefore.begin(), m_GameObjectsBefore.end(), id) == m_GameObjectsBefore.end())
                if (::Object* go = ::Object::IDToPointer(id))
                    if (!go->IsPersistent())
                        DestroyObjectChecked(go);
        Game::SingletonSupport::ResetAll();
        Game::Language::ResetForTests();
        VelmoEngine::Application::set_targetFrameRate(m_TargetFrameRate);
        for (SInt32 id : ScriptAssetIDs())
            if (std::find(m_ScriptsBefore.begin(), m_ScriptsBefore.end(), id) == m_ScriptsBefore.end())
                if (::Object* script = ::Object::IDToPointer(id))
                    DestroyObjectChecked(script);
        GetTimeManager().SetTimeScale(1.0f);
        SetTimeSinceStartupOverride(nullptr);
        SetPreferenceStore(m_PreviousPrefs);
        m_Prefs.reset();
        EngineFakes::Current() = nullptr;
        fakes = EngineFakes{};
        BindPlayerCalls();
        managed::RunPendingFinalizers();
        if (m_MadeCameraManager)
            DestroyCameraManager();
        CleanupPhysics();
        if (HasFailure())
            std::printf("---- log of %s ----\n%s", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                        log.Console().c_str());
    }

    static std::vector<SInt32> InstanceIDs(int classID)
    {
        dynamic_array<SInt32> ids;
        FindAllDerivedObjects(classID, &ids, false);
        return std::vector<SInt32>(ids.begin(), ids.end());
    }
    static std::vector<SInt32> ScriptAssetIDs() { return InstanceIDs(kMonoScriptClassID); }

    // ---- Scene --------------------------------------------------------------------------------------------------

    // An active game object at the scene's top, destroyed in TearDown.
    Ref<VelmoEngine::GameObject> MakeGameObject(const std::string& name)
    {
        Ref<VelmoEngine::GameObject> go = VelmoEngine::GameObject::Create(managed::String::FromUtf8(name));
        m_Objects.push_back(go);
        return go;
    }
    // A child of parent's object, destroyed with it.
    Ref<VelmoEngine::GameObject> MakeChild(const Ref<VelmoEngine::GameObject>& parent, const std::string& name)
    {
        Ref<VelmoEngine::GameObject> go = VelmoEngine::GameObject::Create(managed::String::FromUtf8(name));
        go->get_transform()->set_parent(parent->get_transform());
        return go;
    }

    // A component of class T added by the engine: its Awake and OnEnable run now, Start at the next Step.
    template <class T>
    Ref<T> Add(const Ref<VelmoEngine::GameObject>& go)
    {
        Ref<T> component = managed::As<T>(go->AddComponent(managed::TypeOf<T>()));
        EXPECT_TRUE(component) << "no " << managed::ClassOf<T>()->GetName() << " was added";
        return component;
    }
    // A new object named name holding a T.
    template <class T>
    Ref<T> Make(const std::string& name)
    {
        return Add<T>(MakeGameObject(name));
    }

    // An engine text asset named name holding text (a level's JSON), destroyed in TearDown.
    Ref<VelmoEngine::TextAsset> MakeTextAsset(const std::string& text, const std::string& name = "asset")
    {
        ::TextAsset* native = static_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, 0));
        native->SetScript(EngineString(text));
        native->SetName(name.c_str());
        Ref<VelmoEngine::TextAsset> asset = managed::New<VelmoEngine::TextAsset>();
        BindScriptingObject(asset.Get(), native);
        m_Assets.push_back(asset);
        return asset;
    }

    // ---- Frames -------------------------------------------------------------------------------------------------

    // Frames as the player loop runs them: time, the delayed calls (Start), the fixed steps, Update, coroutines
    // after Update, LateUpdate, the end of the frame; the clock moves on by kFrameTime before each.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            ++s_GameFrames;
            // Before the player loop: the frame's touches (and the mouse made of them), then the plug-ins' posts.
            EndInputFrame();
            DeliverPluginMessages(GetPluginMessageQueue());
            TimeManager& time = GetTimeManager();
            const ModuleHookTable& hooks = GetModuleHookTable();
            DelayedCallManager& delayed = GetDelayedCallManager();
            time.Update();
            delayed.Update(DelayedCallManager::kRunStartupFrame);
            while (time.StepFixedTime())
            {
                GetFixedBehaviourManager().Update();
                CallModuleHook(hooks.PhysicsFixedUpdate);
            }
            delayed.Update(DelayedCallManager::kRunFixedFrameRate);
            GetBehaviourManager().Update();
            delayed.Update(DelayedCallManager::kRunDynamicFrameRate);
            GetLateBehaviourManager().Update();
            delayed.Update(DelayedCallManager::kEndOfFrame);
            // As the player's frame ends: this frame's key changes and events forgotten, what lost its last
            // reference finalized (engine handles released).
            GetInputManager().InputEndFrame();
            GetInputEventQueue().Clear();
            managed::RunPendingFinalizers();
        }
    }
    // Steps whole frames until at least seconds of frame time have passed.
    void StepSeconds(double seconds)
    {
        Step(static_cast<int>(seconds / kFrameTime + 0.999));
    }
    // Real time moves on without a frame (the next frame's Time.deltaTime is clamped by the engine).
    static void AdvanceRealTime(double seconds) { s_GameClock += seconds; }

    // ---- Touches ------------------------------------------------------------------------------------------------

    static VelmoEngine::Vector2 ScreenSize()
    {
        return VelmoEngine::Vector2(static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight));
    }
    // A camera on a new object tagged MainCamera (Camera.main), drawing to the fixture's screen.
    Ref<VelmoEngine::Camera> MakeMainCamera(const std::string& name = "Main Camera")
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(name);
        // The engine's built-in tag: the fixture's tag manager holds no names.
        if (auto* native = dynamic_cast<::GameObject*>(::Object::IDToPointer(go->GetInstanceID())))
            native->SetTag(kMainCameraTag);
        return Add<VelmoEngine::Camera>(go);
    }
    // One finger, in screen pixels (origin bottom left); each takes effect at the next Step.
    void TouchBegan(float x, float y)
    {
        m_Finger.phase = apple::kTouchPhaseBegan;
        m_Finger.location = m_Finger.previousLocation = ViewPoint(x, y);
        SendFinger(true);
    }
    void TouchMoved(float x, float y)
    {
        m_Finger.previousLocation = m_Finger.location;
        m_Finger.location = ViewPoint(x, y);
        m_Finger.phase = apple::kTouchPhaseMoved;
        SendFinger(true);
    }
    void TouchEnded(float x, float y)
    {
        m_Finger.previousLocation = m_Finger.location;
        m_Finger.location = ViewPoint(x, y);
        m_Finger.phase = apple::kTouchPhaseEnded;
        SendFinger(false);
    }

    // ---- Fakes --------------------------------------------------------------------------------------------------

    void SetResource(const std::string& path, Ref<managed::Object> object) { fakes.resources[path] = object; }
    // The async load's progress and done flag (index in async-load order, -1 the last).
    void SetAsyncProgress(int index, float progress, bool isDone = false)
    {
        if (index < 0)
            index = static_cast<int>(fakes.asyncLoads.size()) - 1;
        ASSERT_TRUE(index >= 0 && index < static_cast<int>(fakes.asyncLoads.size())) << "no async load " << index;
        fakes.asyncLoads[static_cast<size_t>(index)].progress = progress;
        fakes.asyncLoads[static_cast<size_t>(index)].isDone = isDone;
    }

    // The view is the screen's size in points, so a point is a pixel with y from the top.
    static apple::Point ViewPoint(float x, float y)
    {
        return apple::Point{x, static_cast<float>(kScreenHeight) - y};
    }
    void SendFinger(bool down)
    {
        m_Finger.view = m_TouchView.get();
        m_Finger.timestamp = GameClock();
        apple::Touch* changed[] = {&m_Finger};
        ProcessTouches(changed, down ? std::span<apple::Touch* const>(changed) : std::span<apple::Touch* const>());
    }
    void SetUpInput()
    {
        ScreenManager& screen = GetScreenManager();
        m_PreviousScreen = {screen.GetWidth(), screen.GetHeight()};
        screen.SetScreenSize(static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight));
        // The cameras draw to the whole screen.
        m_PreviousWindow = GetCameraManager().GetWindowRect();
        GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)));
        InitTouchInput();
        ResetTouchMouseEmulation();
        GetInputEventQueue().Clear();
        InputManager& input = GetInputManager();
        input.ResetInputAxes();
        input.InputEndFrame();
        input.SetMousePosition(Vector2f());
        input.SetSimulateMouseWithTouches(true);
        m_TouchView = std::make_unique<apple::Window>(apple::MakeRect(0, 0, kScreenWidth, kScreenHeight));
        SetTouchMainView(m_TouchView.get());
    }
    void TearDownInput()
    {
        SetTouchMainView(nullptr);
        InitTouchInput();
        ResetTouchMouseEmulation();
        GetInputEventQueue().Clear();
        GetInputManager().ResetInputAxes();
        m_TouchView.reset();
        GetCameraManager().SetWindowRect(m_PreviousWindow);
        GetScreenManager().SetScreenSize(static_cast<float>(m_PreviousScreen.first),
                                         static_cast<float>(m_PreviousScreen.second));
    }

    EngineFakes fakes;
    LogCapture log;
    std::unique_ptr<apple::Window> m_TouchView;
    apple::Touch m_Finger;
    std::pair<int, int> m_PreviousScreen;
    Rectf m_PreviousWindow;
    std::vector<Ref<VelmoEngine::GameObject>> m_Objects;
    std::vector<Ref<VelmoEngine::TextAsset>> m_Assets;
    ScopedRecordingGfxDevice m_Device;
    bool m_MadeCameraManager = false;
    std::vector<SInt32> m_ScriptsBefore;
    std::vector<SInt32> m_GameObjectsBefore;
    int32_t m_TargetFrameRate = 0;
    PreferenceStore* m_PreviousPrefs = nullptr;
    std::unique_ptr<MemoryPreferenceStore> m_Prefs;
};

} // namespace Game::Tests
