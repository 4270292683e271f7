// The root's life: mesh set-up and the derived width, the settings' effects (and the refused design heights and
// scales), resolution changes handed to the controls, the camera's placement, screen conversions and the shared
// clip planes.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Render/dfUICameraSetup.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rootlifecycletests {

using GuiKit::dfControl;
using GuiKit::dfGUIManager;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Records every resolution change it is told of, in call order across probes.
struct ResolutionCall
{
    std::string name;
    Vector2 before, after;
};
std::vector<ResolutionCall> s_Calls;

class ResolutionProbe : public dfControl
{
    VELMO_SCRIPT("", ResolutionProbe, dfControl)

public:
    void OnResolutionChanged(Vector2 previous, Vector2 current) override
    {
        s_Calls.push_back({get_gameObject()->get_name()->ToUtf8(), previous, current});
        dfControl::OnResolutionChanged(previous, current);
    }
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<ResolutionProbe>(image);
});

// The half-pixel decision's inputs, faked; each starts as the engine answers it.
bool s_Editor = false;
int32_t s_Platform = 0;
std::string s_Device;
int32_t s_ShaderLevel = 0;
bool FakeEditor() { return s_Editor; }
int32_t FakePlatform() { return s_Platform; }
Ref<managed::String> FakeDevice() { return managed::String::FromUtf8(s_Device); }
int32_t FakeShaderLevel() { return s_ShaderLevel; }

int Occurrences(const std::string& text, std::string_view what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class RootLifecycleTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        UseRealPass();
        s_Calls.clear();
        // The engine's own answers first, so later suites see them through the fakes.
        static const bool bound = [] {
            s_Editor = VelmoEngine::Application::get_isEditor();
            s_Platform = VelmoEngine::Application::get_platform();
            Ref<managed::String> device = VelmoEngine::SystemInfo::get_graphicsDeviceVersion();
            s_Device = device ? device->ToUtf8() : std::string();
            s_ShaderLevel = VelmoEngine::SystemInfo::get_graphicsShaderLevel();
            return true;
        }();
        (void)bound;
        m_Engine = {s_Editor, s_Platform, s_Device, s_ShaderLevel};
        using namespace VelmoEngine::EngineCall;
        RegisterEngineCall(Application_get_isEditor, &FakeEditor);
        RegisterEngineCall(Application_get_platform, &FakePlatform);
        RegisterEngineCall(SystemInfo_get_graphicsDeviceVersion, &FakeDevice);
        RegisterEngineCall(SystemInfo_get_graphicsShaderLevel, &FakeShaderLevel);
        s_Editor = false;
    }

    void TearDown() override
    {
        s_Editor = m_Engine.editor;
        s_Platform = m_Engine.platform;
        s_Device = m_Engine.device;
        s_ShaderLevel = m_Engine.shaderLevel;
        GuiKitTest::TearDown();
    }

    struct EngineAnswers
    {
        bool editor;
        int32_t platform;
        std::string device;
        int32_t shaderLevel;
    };
    EngineAnswers m_Engine;

    // The root's first frame done (meshes made, the pass of its first invalidation run).
    void Settle()
    {
        Step();
        ASSERT_TRUE(m_Root->meshes);
        ASSERT_FALSE(m_Root->isDirty);
    }

    Ref<dfGUIManager> MakeRoot(const std::string& name)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(name);
        return managed::As<dfGUIManager>(go->AddComponent(managed::TypeOf<dfGUIManager>()));
    }
};

// 600 -> 800 and 768 -> 1024 (1.33333, rounded); a width of its own stays.
TEST_F(RootLifecycleTest, InitializeMakesTheMeshesAndDerivesTheWidth)
{
    struct Case
    {
        int32_t height, width, derived;
    };
    const Case cases[] = {{600, -1, 800}, {768, -1, 1024}, {600, 320, 320}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        m_Root->meshes.Reset();
        m_Root->fixedHeight = c.height;
        m_Root->fixedWidth = c.width;
        Step();
        EXPECT_EQ(m_Root->fixedWidth, c.derived);
        ASSERT_TRUE(m_Root->meshes);
        ASSERT_EQ(m_Root->meshes->GetLength(), 2);
        EXPECT_NE((*m_Root->meshes)[0].Get(), (*m_Root->meshes)[1].Get());
    }
    Ref<VelmoEngine::GameObject> go = m_Root->get_gameObject();
    EXPECT_EQ(go->GetComponent<VelmoEngine::MeshRenderer>().Get(), m_Root->meshRenderer.Get());
    EXPECT_EQ(go->GetComponent<VelmoEngine::MeshFilter>().Get(), m_Root->meshFilter.Get());
    EXPECT_EQ(go->GetComponent<GuiKit::dfInputManager>().Get(), m_Root->inputManager.Get());
}

TEST_F(RootLifecycleTest, WithoutACameraItLogsEveryFrameAndNeverRenders)
{
    m_Root->renderCamera = nullptr;
    LogCapture log;
    Step(3);
    EXPECT_EQ(Occurrences(log.Console(), GuiKit::KitTexts::kRootWithoutCamera), 3);
    EXPECT_FALSE(m_Root->meshes);
    EXPECT_EQ(m_Root->framesRendered, 0);
}

// A design height or UI scale of 0 or below would make the units per pixel infinite, the screen empty or
// infinite and the corners NaN: refused, set or loaded, with the old (or default) value kept.
TEST_F(RootLifecycleTest, ZeroOrNegativeHeightsAndScalesAreRefused)
{
    struct Case
    {
        const char* name;
        int32_t height;
        float scale;
        std::string_view error;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"height 0", 0, 1.0f, GuiKit::KitTexts::kFixedHeightRefused},
        {"height -5", -5, 1.0f, GuiKit::KitTexts::kFixedHeightRefused},
        {"scale 0", 2, 0.0f, GuiKit::KitTexts::kUIScaleRefused},
        {"scale -1", 2, -1.0f, GuiKit::KitTexts::kUIScaleRefused},
        {"scale NaN", 2, nan, GuiKit::KitTexts::kUIScaleRefused},
    };
    const managed::Method* loaded = m_Root->GetClass()->FindMethod("OnAfterDeserialize", 0);
    ASSERT_NE(loaded, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set: the old value stays.
        m_Root->fixedHeight = 2;
        m_Root->uiScale = 1.0f;
        {
            LogCapture log;
            m_Root->set_FixedHeight(c.height);
            m_Root->set_UIScale(c.scale);
            EXPECT_TRUE(log.Contains(std::string(c.error)));
        }
        EXPECT_EQ(m_Root->fixedHeight, 2);
        EXPECT_EQ(m_Root->uiScale, 1.0f);
        EXPECT_EQ(m_Root->PixelsToUnits(), 1.0f);
        const Vector2 size = m_Root->GetScreenSize();
        EXPECT_EQ(size.x, 4.0f);
        EXPECT_EQ(size.y, 2.0f);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(Finite((*m_Root->GetCorners())[i])) << i;

        // Loaded: the last accepted value (the default before any) comes back.
        m_Root->fixedHeight = c.height;
        m_Root->uiScale = c.scale;
        {
            LogCapture log;
            managed::Value result;
            Ref<managed::Exception> raised;
            loaded->Invoke(m_Root.Get(), {}, &result, &raised);
            EXPECT_FALSE(raised);
            EXPECT_TRUE(log.Contains(std::string(c.error)));
        }
        EXPECT_EQ(m_Root->fixedHeight, c.height > 0 ? c.height : 600);
        EXPECT_EQ(m_Root->uiScale, c.scale > 0.0f ? c.scale : 1.0f);
    }
    // A value accepted by the setter is the one a refused load keeps.
    m_Root->set_FixedHeight(768);
    m_Root->fixedHeight = 0;
    loaded->Invoke(m_Root.Get(), {}, nullptr, nullptr);
    EXPECT_EQ(m_Root->fixedHeight, 768);
}

// UIScale compares approximately; every setter does nothing for the stored value.
TEST_F(RootLifecycleTest, SettersActOnlyOnAChange)
{
    Settle();
    const Vector2 marker(7, 7);
    m_Root->cachedScreenSize = marker;
    m_Root->set_UIScale(1.0f + 1e-7f);
    m_Root->set_FixedWidth(guikittest::kFixedWidth);
    m_Root->set_FixedHeight(guikittest::kFixedHeight);
    m_Root->set_PixelPerfect(false);
    EXPECT_EQ(m_Root->cachedScreenSize.x, marker.x);
    EXPECT_EQ(m_Root->uiScale, 1.0f);
    EXPECT_FALSE(m_Root->isDirty);

    // A real change re-derives the screen from the camera's height: (2 x aspect, 2) -> (200 x aspect, 200).
    m_Root->set_UIScale(2.0f);
    EXPECT_EQ(m_Root->cachedScreenSize.x, 400.0f);
    EXPECT_EQ(m_Root->cachedScreenSize.y, 200.0f);
}

TEST_F(RootLifecycleTest, RenderCameraGetsASetUpAndReachesTheInputManager)
{
    Settle();
    Ref<VelmoEngine::GameObject> other = MakeGameObject("Other Camera");
    Ref<VelmoEngine::Camera> camera =
        managed::Cast<VelmoEngine::Camera>(other->AddComponent(managed::TypeOf<VelmoEngine::Camera>()));
    m_Root->set_RenderCamera(camera);
    EXPECT_TRUE(m_Root->isDirty);
    EXPECT_TRUE(other->GetComponent<GuiKit::dfUICameraSetup>());
    EXPECT_EQ(m_Root->inputManager->renderCamera.Get(), camera.Get());
    // CameraSetup finds the component the setter added.
    EXPECT_EQ(m_Root->CameraSetup().Get(), other->GetComponent<GuiKit::dfUICameraSetup>().Get());
}

// Start takes the root's layer out of every camera's event mask; other layers stay.
TEST_F(RootLifecycleTest, StartRemovesTheRootLayerFromEventMasks)
{
    m_Root->get_gameObject()->set_layer(5);
    m_Camera->set_eventMask(-1);
    Step();
    EXPECT_EQ(m_Camera->get_eventMask(), ~(1 << 5));
}

// A destroyed root takes its two meshes with it, off the mesh filter first.
TEST_F(RootLifecycleTest, DestroyingTheRootDestroysItsMeshes)
{
    AddControl<GuiKit::dfPanel>();
    Settle();
    Ref<dfGUIManager::MeshArray> meshes = m_Root->meshes;
    Ref<VelmoEngine::MeshFilter> filter = m_Root->meshFilter;
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(m_Root));
    EXPECT_FALSE(VelmoEngine::Object::op_Implicit((*meshes)[0].Get()));
    EXPECT_FALSE(VelmoEngine::Object::op_Implicit((*meshes)[1].Get()));
    EXPECT_FALSE(VelmoEngine::Object::op_Implicit(filter->get_sharedMesh().Get()));
}

// Enabled roots in order of enabling; a disabled one leaves the list and hides its mesh.
TEST_F(RootLifecycleTest, ActiveManagersFollowEnabling)
{
    Settle();
    Ref<dfGUIManager> other = MakeRoot("Other Root");
    auto indexOf = [](const Ref<dfGUIManager>& root) { return dfGUIManager::ActiveManagers->IndexOf(root); };
    ASSERT_GE(indexOf(m_Root), 0);
    EXPECT_GT(indexOf(other), indexOf(m_Root));
    m_Root->set_enabled(false);
    EXPECT_EQ(indexOf(m_Root), -1);
    EXPECT_FALSE(m_Root->meshRenderer->get_enabled());
    m_Root->set_enabled(true);
    EXPECT_GT(indexOf(m_Root), indexOf(other));
    EXPECT_TRUE(m_Root->meshRenderer->get_enabled());
}

// FixedHeight 600 -> 768 on a 4:3 camera: (800, 600) -> (1024, 768), told to the controls from the last in render
// order to the first.
TEST_F(RootLifecycleTest, ANewDesignHeightIsToldToEveryControl)
{
    SetWindow(1024, 768);
    m_Root->fixedHeight = 600;
    m_Root->fixedWidth = 800;
    Ref<ResolutionProbe> first = AddControl<ResolutionProbe>(nullptr, "first");
    Ref<ResolutionProbe> second = AddControl<ResolutionProbe>(nullptr, "second");
    Ref<ResolutionProbe> inner = AddControl<ResolutionProbe>(first, "inner");
    first->set_ZOrder(0);
    second->set_ZOrder(1);
    m_Root->UpdateRenderOrder();
    s_Calls.clear();
    m_Root->set_FixedHeight(768);
    ASSERT_EQ(s_Calls.size(), 3u);
    const char* order[] = {"second", "inner", "first"};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(s_Calls[i].name, order[i]);
        EXPECT_FLOAT_EQ(s_Calls[i].before.x, 800.0f);
        EXPECT_FLOAT_EQ(s_Calls[i].before.y, 600.0f);
        EXPECT_FLOAT_EQ(s_Calls[i].after.x, 1024.0f);
        EXPECT_FLOAT_EQ(s_Calls[i].after.y, 768.0f);
    }
    // Quitting: no control is told.
    s_Calls.clear();
    m_Root->OnApplicationQuit();
    m_Root->set_FixedHeight(600);
    EXPECT_TRUE(s_Calls.empty());
}

// Without a render camera the resolution operations return at once.
TEST_F(RootLifecycleTest, ResolutionWithoutACameraDoesNothing)
{
    AddControl<ResolutionProbe>(nullptr, "probe");
    m_Root->renderCamera = nullptr;
    s_Calls.clear();
    m_Root->set_FixedHeight(600);
    m_Root->set_UIScale(2.0f);
    m_Root->RefreshResolution();
    m_Root->OnResolutionChanged(Vector2(4, 2), Vector2(8, 4));
    m_Root->UpdateRenderCamera(nullptr);
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(m_Root->fixedHeight, 600);
}

// A screen size never reported (0 x 0) is taken without telling the controls (they would scale by 2 / 0); a later
// change of window is told.
TEST_F(RootLifecycleTest, UpdateTellsTheControlsOfANewScreenSize)
{
    Ref<ResolutionProbe> probe = AddControl<ResolutionProbe>(nullptr, "probe");
    probe->set_Position(Vector3(1, -1, 0));
    m_Root->cachedScreenSize = Vector2(0, 0);
    Step();
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(probe->get_Position().x, 1.0f);
    m_Root->pixelPerfect = true;
    Step();
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(m_Root->cachedScreenSize.x, 400.0f);
    EXPECT_EQ(m_Root->cachedScreenSize.y, 200.0f);
}

// The camera stands back from the surface by its height / (2 tan(fov / 2)); an odd screen side nudges it by half
// a virtual pixel on that axis (pixel-perfect: the screen is the window).
TEST_F(RootLifecycleTest, CameraPlacementAndOddSizeNudges)
{
    struct Case
    {
        int width, height;
        float nudgeX, nudgeY;
    };
    const Case cases[] = {{1024, 768, 0, 0}, {1023, 767, 0.5f, 0.5f}, {1023, 768, 0.5f, 0}, {1024, 767, 0, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetWindow(c.width, c.height);
        m_Root->pixelPerfect = true;
        m_Root->fixedHeight = 600;
        m_Root->fixedWidth = 800;
        const Vector2 size = m_Root->GetScreenSize();
        EXPECT_EQ(size.x, static_cast<float>(c.width));
        EXPECT_EQ(size.y, static_cast<float>(c.height));
        m_Root->UpdateRenderCamera(m_Camera);
        const float pixel = 2.0f / 600.0f;
        const float height = static_cast<float>(c.height) * pixel;
        const float distance = height / (2.0f * std::tan(m_Camera->get_fieldOfView() * 0.0174532924f * 0.5f));
        const Vector3 at = m_Camera->get_transform()->get_localPosition();
        EXPECT_NEAR(at.x, c.nudgeX * pixel, 1e-6f);
        EXPECT_NEAR(at.y, c.nudgeY * pixel, 1e-6f);
        EXPECT_NEAR(at.z, -distance, 1e-5f);
        EXPECT_EQ(m_Camera->get_clearFlags(), 3);
    }
}

// The root's scale is made uniform (x kept, at least 0.001) at the next invalidation; pixel-perfect play sets the
// field of view from the camera's height over the design height.
TEST_F(RootLifecycleTest, InvalidationEvensTheScaleAndSetsTheFieldOfView)
{
    Settle();
    struct Case
    {
        Vector3 scale, expected;
    };
    const Case cases[] = {{{2, 1, 1}, {2, 2, 2}}, {{0, 0, 0}, {0.001f, 0.001f, 0.001f}}, {{1, 1, 1}, {1, 1, 1}},
                          {{-3, -3, -3}, {0.001f, 0.001f, 0.001f}}};
    Ref<VelmoEngine::Transform> transform = m_Root->get_transform();
    for (const Case& c : cases)
    {
        transform->set_localScale(c.scale);
        m_Root->isDirty = false;
        m_Root->Invalidate();
        const Vector3 scale = transform->get_localScale();
        EXPECT_FLOAT_EQ(scale.x, c.expected.x) << c.scale.x;
        EXPECT_FLOAT_EQ(scale.y, c.expected.y) << c.scale.x;
        EXPECT_FLOAT_EQ(scale.z, c.expected.z) << c.scale.x;
        EXPECT_FALSE(transform->get_hasChanged());
    }
    m_Root->pixelPerfect = true;
    m_Root->isDirty = false;
    m_Root->Invalidate();
    EXPECT_FLOAT_EQ(m_Camera->get_fieldOfView(), 60.0f * (200.0f / 2.0f));
    SetPlaying(false);
    m_Root->isDirty = false;
    m_Root->Invalidate();
    EXPECT_FLOAT_EQ(m_Camera->get_fieldOfView(), 60.0f);
}

// Only pixel-perfect Windows devices of the named kind or the editor, below shader level 40; kept until the next
// resolution change.
TEST_F(RootLifecycleTest, HalfPixelDecision)
{
    struct Case
    {
        const char* name;
        bool editor, pixelPerfect;
        int32_t platform;
        const char* device;
        int32_t shaderLevel;
        bool decision;
    };
    const Case cases[] = {
        {"iOS device", false, true, 8, "Direct3D 9.0c", 30, false},
        {"Windows player, old device", false, true, 2, "Direct3D 9.0c", 30, true},
        {"Windows web player", false, true, 5, "DIRECT3D 9", 20, true},
        {"Windows editor", false, true, 7, "Direct3D 9", 30, true},
        {"Windows, high shader level", false, true, 2, "Direct3D 11", 50, false},
        {"Windows, not pixel-perfect", false, false, 2, "Direct3D 9", 30, false},
        {"Windows, other device", false, true, 2, "OpenGL 2.1", 30, false},
        {"any editor", true, false, 13, "OpenGL 2.1", 30, true},
        {"editor, high level", true, false, 13, "OpenGL 2.1", 45, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Editor = c.editor;
        s_Platform = c.platform;
        s_Device = c.device;
        s_ShaderLevel = c.shaderLevel;
        m_Root->pixelPerfect = c.pixelPerfect;
        m_Root->halfPixelDecision.reset();
        EXPECT_EQ(m_Root->ShouldOffsetHalfPixel(), c.decision);
        // Kept: a changed device changes nothing until a resolution change clears it.
        s_ShaderLevel = c.decision ? 99 : s_ShaderLevel;
        s_Editor = c.decision ? false : true;
        EXPECT_EQ(m_Root->ShouldOffsetHalfPixel(), c.decision);
        m_Root->OnResolutionChanged(Vector2(4, 2), Vector2(4, 2));
        EXPECT_FALSE(m_Root->halfPixelDecision.has_value());
    }
}

// Bottom-left pixel -> (0, height), top-right -> (width, 0), through the camera's pixel size.
TEST_F(RootLifecycleTest, ScreenToGuiCorners)
{
    struct Case
    {
        Vector2 screen, gui;
    };
    const Case cases[] = {{{0, 0}, {0, 2}}, {{400, 200}, {4, 0}}, {{200, 100}, {2, 1}}, {{100, 150}, {1, 0.5f}}};
    for (const Case& c : cases)
    {
        const Vector2 gui = m_Root->ScreenToGui(c.screen);
        EXPECT_FLOAT_EQ(gui.x, c.gui.x) << c.screen.x << "," << c.screen.y;
        EXPECT_FLOAT_EQ(gui.y, c.gui.y) << c.screen.x << "," << c.screen.y;
    }
}

// One plane array for every root: the second root's call refills the first's.
TEST_F(RootLifecycleTest, ClipPlanesAreSharedByAllRoots)
{
    Ref<dfGUIManager> other = MakeRoot("Other Root");
    other->fixedWidth = guikittest::kFixedWidth;
    other->fixedHeight = guikittest::kFixedHeight;
    other->get_transform()->set_position(Vector3(10, 0, 0));
    Ref<dfGUIManager::PlaneArray> first = m_Root->GetClippingPlanes();
    const float leftOfFirst = (*first)[0].distance;
    Ref<dfGUIManager::PlaneArray> second = other->GetClippingPlanes();
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_NE((*first)[0].distance, leftOfFirst);
    EXPECT_FLOAT_EQ((*first)[0].distance, -8.0f);  // through x = 8, the second surface's left edge
}

} // namespace rootlifecycletests
