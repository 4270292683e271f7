#pragma once
// The kit's test fixture: the real scene runtime, scripting bridge, camera and physics, started once per process
// as the player starts them (every built module's classes and start hooks, the kit's image as "GuiKit.dll"), and
// for each test a scene of a camera and a UI root holding the atlas fixture and a recording font.
//
//   class MyTest : public guikittest::GuiKitTest {};
//   TEST_F(MyTest, Draws)
//   {
//       Ref<dfSprite> sprite = AddControl<dfSprite>();           // below the root, by the engine
//       Ref<dfPanel> panel = AddControl<dfPanel>();
//       Ref<dfButton> button = AddControl<dfButton>(panel, "Ok"); // below a control
//       sprite->set_Size(Vector2(40, 20));
//       Step();                                                   // one frame: Start, Update, LateUpdate
//       std::vector<guikittest::Rendered> buffers = RenderPass(); // render order, then each control's buffers
//   }
//
// RenderPass takes a multi-buffer control's RenderBuffers (by name), every other control's GetRenderData. The
// root's own pass (dfGUIManager::Render) is suspended until a test calls UseRealPass.
// The root: fixed height 2 and width 4, UI scale 1, not pixel-perfect, so one virtual pixel is one local unit and
// the virtual screen is (4, 2) in and out of play mode (the camera's window is 400 x 200 pixels). Its default atlas
// is the atlas fixture (m_Atlas), its default font the recording bitmap font (m_Font, drawing with the atlas's
// material), both on the root's object (RenderTestSupport.h: items, glyph metrics, BufferMatches, the font's log).
//
// AddLanguageTable({{"key", "text"}}) puts the language table on the root's object, for localized controls.
// Fakes: play mode (Application.isPlaying, on by default: SetPlaying), the clock (the engine's time and real time
// since start-up both read it: AdvanceTime), the window size (SetWindow: the screen's and the camera's). A test file's own script classes go
// into monotest::kTestScriptsImage with a monotest::ScriptImageRegistration; no GuiKit test declares engine
// classes of its own (every module's are declared here).
//
// Objects made here are destroyed in TearDown, with the script assets the engine made for classes added by type;
// the focus and modal stack are cleared then.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/RenderTestSupport.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Value.h"
#include "Platform/Managed/String.h"

#include "Classes/RegistrationLists.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/TimeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace guikittest {

using managed::Ref;

inline constexpr int32_t kFixedWidth = 4;
inline constexpr int32_t kFixedHeight = 2;
inline constexpr int kWindowWidth = 400;
inline constexpr int kWindowHeight = 200;
inline constexpr double kFrameTime = 0.05;

// Time.realtimeSinceStartup on a test's own clock (exact binary steps), and the engine's clock again afterwards.
// Only this one call is bound again: other suites keep their own fakes of the time calls.
inline float EngineRealtime() { return static_cast<float>(GetTimeManager().GetRealtimeSinceStartup()); }
inline void BindRealtime(float (*answer)())
{
    VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::Time_get_realtimeSinceStartup, answer);
}
inline void RestoreRealtime() { BindRealtime(&EngineRealtime); }

// The kit's image is one of the scripts' assemblies, as in the player.
inline monotest::ScriptImageRegistration s_GuiKitImage(GuiKit::kGuiKitImageName,
                                                       [](managed::Image&) { GuiKit::RegisterGuiKitImage(); });
// The recording fonts are test script classes.
inline monotest::ScriptImageRegistration s_RenderTestClasses(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    GuiKit::RenderTest::DeclareRenderTestClasses(image);
});
// Every built module's classes, with the engine's (keyed by the camera's class: declared when it is not).
inline const bool s_ModuleClasses =
    (scenetest::TestClassDeclarations().emplace(kCameraClassID, &DeclareBuiltModuleClasses), true);

// ---- Fakes ----------------------------------------------------------------------------------------------------

inline bool s_Playing = true;
inline bool FakeIsPlaying() { return s_Playing; }
inline double s_Clock = 100.0;
inline double FakeClock() { return s_Clock; }

// Once per process: the modules' start hooks installed (the bindings they register), the engine and scripting
// started (the play-mode fake is bound by each test's SetUp, over the player's binding).
inline void EnsureGuiKitRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RuntimeInitialize();  // the test main's step already
    // As the player's registration lists do: property names, direct native entries, the modules' start hooks
    // (their bindings), then the kept internal-call families once scripting runs.
    InstallPropertyNameHooks();
    SetDirectNativeEntriesEnabled(true);
    InstallBuiltModules();
    monotest::EnsureMonoRuntime();
    RegisterKeptInternalCalls();
}

// One control's buffer of a render pass.
struct Rendered
{
    Ref<GuiKit::dfControl> control;
    Ref<GuiKit::dfRenderData> data;
    std::string Name() const { return control ? control->get_gameObject()->get_name()->ToUtf8() : std::string(); }
};

class GuiKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGuiKitRuntime();
        physicstest::ResetPhysicsForTest();
        if (GetCameraManagerPtr() == nullptr)
        {
            CreateCameraManager();
            m_MadeCameraManager = true;
        }
        // Bound for every test: a suite starting the runtime its own way may have bound the player's again.
        VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::Application_get_isPlaying, &FakeIsPlaying);
        s_Playing = true;
        s_Clock = 100.0;
        SetTimeSinceStartupOverride(&FakeClock);
        GetTimeManager().SetTimeScale(1.0f);
        GetTimeManager().ResetTime();
        SetWindow(kWindowWidth, kWindowHeight);

        m_ScriptsBefore = ScriptAssetIDs();
        Ref<VelmoEngine::GameObject> cameraObject = MakeGameObject("UI Camera");
        m_Camera = managed::Cast<VelmoEngine::Camera>(cameraObject->AddComponent(managed::TypeOf<VelmoEngine::Camera>()));
        Ref<VelmoEngine::GameObject> rootObject = MakeGameObject("UI Root");
        m_Root = managed::Cast<GuiKit::dfGUIManager>(rootObject->AddComponent(managed::TypeOf<GuiKit::dfGUIManager>()));
        m_Root->renderCamera = m_Camera;
        m_Root->fixedWidth = kFixedWidth;
        m_Root->fixedHeight = kFixedHeight;
        m_Root->pixelPerfect = false;
        m_Atlas = GuiKit::RenderTest::AddAtlasFixture(*rootObject);
        m_Font = managed::As<GuiKit::RenderTest::RecordingFont>(
            rootObject->AddComponent(managed::TypeOf<GuiKit::RenderTest::RecordingFont>()));
        m_Font->material = m_Atlas->material;
        m_Root->defaultAtlas = m_Atlas;
        m_Root->defaultFont = m_Font;
        // The root's own pass waits for UseRealPass: the tests of controls read buffers through RenderPass, which
        // rebuilds what an earlier pass would already have rebuilt.
        m_Root->SuspendRendering();
    }

    void TearDown() override
    {
        GuiKit::dfGUIManager::SetFocus(nullptr);
        GuiKit::dfGUIManager::FocusedControl.Reset();
        GuiKit::dfGUIManager::ModalStack().clear();
        if (m_Atlas)
            GuiKit::RenderTest::DestroyAtlasMaterial(m_Atlas->material);
        m_Atlas.Reset();
        m_Font.Reset();
        m_Root.Reset();
        m_Camera.Reset();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (*it)
                VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(*it));
        m_Objects.clear();
        // The script assets the engine made for the classes added by type (their lookup drops dead entries).
        for (SInt32 id : ScriptAssetIDs())
            if (std::find(m_ScriptsBefore.begin(), m_ScriptsBefore.end(), id) == m_ScriptsBefore.end())
                if (::Object* script = ::Object::IDToPointer(id))
                    DestroyObjectChecked(script);
        s_Playing = true;
        SetTimeSinceStartupOverride(nullptr);
        if (m_MadeCameraManager)
            DestroyCameraManager();
        CleanupPhysics();
    }

    static std::vector<SInt32> ScriptAssetIDs()
    {
        dynamic_array<SInt32> ids;
        FindAllDerivedObjects(kMonoScriptClassID, &ids, false);
        return std::vector<SInt32>(ids.begin(), ids.end());
    }

    // ---- Scene --------------------------------------------------------------------------------------------------

    // An active game object at the scene's top, destroyed in TearDown.
    Ref<VelmoEngine::GameObject> MakeGameObject(const std::string& name)
    {
        Ref<VelmoEngine::GameObject> go = VelmoEngine::GameObject::Create(managed::String::FromUtf8(name));
        m_Objects.push_back(go);
        return go;
    }

    // A new control of class T on a new game object below parent's (the root's when null), added by the engine:
    // its Awake and OnEnable run now, Start and Update at the next Step. The object is named name, else the class.
    template <class T>
    Ref<T> AddControl(Ref<VelmoEngine::Component> parent = nullptr, const std::string& name = {})
    {
        Ref<VelmoEngine::GameObject> go =
            VelmoEngine::GameObject::Create(managed::String::FromUtf8(name.empty() ? T::kScriptName : name));
        Ref<VelmoEngine::Component> under = parent ? parent : Ref<VelmoEngine::Component>(m_Root);
        go->get_transform()->set_parent(under->get_transform());
        go->set_layer(under->get_gameObject()->get_layer());
        Ref<T> control = managed::As<T>(go->AddComponent(managed::TypeOf<T>()));
        EXPECT_TRUE(control) << "no " << T::kScriptName << " was added";
        return control;
    }

    // The root's language table (added on first use) with these texts by key; localized controls find it.
    Ref<GuiKit::dfLocalizationTable> AddLanguageTable(
        std::initializer_list<std::pair<const char*, const char*>> texts = {})
    {
        Ref<VelmoEngine::GameObject> root = m_Root->get_gameObject();
        Ref<GuiKit::dfLocalizationTable> table = root->GetComponent<GuiKit::dfLocalizationTable>();
        if (!table)
            table = managed::As<GuiKit::dfLocalizationTable>(
                root->AddComponent(managed::TypeOf<GuiKit::dfLocalizationTable>()));
        for (const auto& [key, text] : texts)
            table->strings->Set(managed::String::FromUtf8(key), managed::String::FromUtf8(text));
        return table;
    }

    // ---- Frames, play mode, time, window -------------------------------------------------------------------------

    // Frames as the player loop runs them: time, the delayed calls (Start), the fixed steps with the physics
    // hooks, Update, LateUpdate, the end of the frame; the clock moves on by kFrameTime after each.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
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
            s_Clock += kFrameTime;
        }
    }
    // Application.isPlaying as scripts see it.
    static void SetPlaying(bool playing) { s_Playing = playing; }
    // Moves the clock (time and real time since start-up) on without a frame.
    static void AdvanceTime(double seconds) { s_Clock += seconds; }
    // The window, in pixels: the screen's size (Screen.width and height) and the rectangle the camera draws into
    // (the camera's pixel size).
    static void SetWindow(int width, int height)
    {
        GetScreenManager().SetScreenSize(static_cast<float>(width), static_cast<float>(height));
        GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    }

    // ---- Render pass --------------------------------------------------------------------------------------------

    // From now on the root runs its own render pass at the end of every Step that follows an invalidation.
    void UseRealPass() { m_Root->ResumeRendering(); }

    using BufferList = GuiKit::dfList<Ref<GuiKit::dfRenderData>>;

    // The root's pass in small: UpdateRenderOrder, then every control below the root on an active game object in
    // render order, each giving its GetRenderData (none when it draws nothing), or, for a multi-buffer control,
    // every buffer of its RenderBuffers in list order. The buffers stay the controls'.
    std::vector<Rendered> RenderPass()
    {
        m_Root->UpdateRenderOrder();
        std::vector<Ref<GuiKit::dfControl>> controls = ControlsBelow(m_Root);
        std::stable_sort(controls.begin(), controls.end(), [](const auto& a, const auto& b) {
            return a->get_RenderOrder() < b->get_RenderOrder();
        });
        std::vector<Rendered> out;
        for (const Ref<GuiKit::dfControl>& control : controls)
        {
            if (const managed::Method* renderBuffers = MultiBufferMethod(control))
            {
                managed::Value result;
                Ref<managed::Exception> raised;
                renderBuffers->Invoke(control.Get(), {}, &result, &raised);
                EXPECT_FALSE(raised) << control->get_gameObject()->get_name()->ToUtf8() << ".RenderBuffers raised "
                                     << raised->GetMessageUtf8();
                Ref<BufferList> buffers = managed::As<BufferList>(result.object);
                for (int32_t i = 0; buffers && i < buffers->get_Count(); ++i)
                    if (Ref<GuiKit::dfRenderData> data = buffers->get_Item(i))
                        out.push_back({control, data});
            }
            else if (Ref<GuiKit::dfRenderData> data = control->GetRenderData())
                out.push_back({control, data});
        }
        return out;
    }

    // One control's buffers of a render pass, in its list's order.
    std::vector<Ref<GuiKit::dfRenderData>> BuffersOf(const Ref<GuiKit::dfControl>& control)
    {
        std::vector<Ref<GuiKit::dfRenderData>> out;
        for (const Rendered& rendered : RenderPass())
            if (rendered.control.Get() == control.Get())
                out.push_back(rendered.data);
        return out;
    }

    // The control's RenderBuffers when its class implements the multi-buffer interface (found by name: the
    // fixture names no control class).
    static const managed::Method* MultiBufferMethod(const Ref<GuiKit::dfControl>& control)
    {
        managed::Class* klass = control->GetClass();
        managed::Image* image = managed::Image::Find(GuiKit::kGuiKitImageName);
        managed::Class* multiBuffer = image != nullptr ? image->FindClass("", "IDFMultiBufferControl") : nullptr;
        if (klass == nullptr || multiBuffer == nullptr || !klass->IsSubclassOf(multiBuffer, true))
            return nullptr;
        return klass->FindMethod("RenderBuffers", 0);
    }

    // Every control on the component's game object and its active descendants, in transform order.
    static std::vector<Ref<GuiKit::dfControl>> ControlsBelow(const Ref<VelmoEngine::Component>& top)
    {
        std::vector<Ref<GuiKit::dfControl>> controls;
        Ref<VelmoEngine::ObjectArray> found =
            top->get_gameObject()->GetComponentsInChildren(managed::TypeOf<GuiKit::dfControl>());
        for (int32_t i = 0; found && i < found->GetLength(); ++i)
            if (Ref<GuiKit::dfControl> control = managed::As<GuiKit::dfControl>(found->GetObjectAt(i)))
                controls.push_back(control);
        return controls;
    }

    Ref<VelmoEngine::Camera> m_Camera;
    Ref<GuiKit::dfGUIManager> m_Root;
    Ref<GuiKit::dfAtlas> m_Atlas;                     // the atlas fixture, on the root's object
    Ref<GuiKit::RenderTest::RecordingFont> m_Font;    // the recording bitmap font, on the root's object
    std::vector<Ref<VelmoEngine::GameObject>> m_Objects;
    ScopedRecordingGfxDevice m_Device;
    bool m_MadeCameraManager = false;
    std::vector<SInt32> m_ScriptsBefore;
};

} // namespace guikittest
