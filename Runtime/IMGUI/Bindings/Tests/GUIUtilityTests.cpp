// The managed GUIUtility over the real GUI state: state objects by type, the guard against GUI calls outside a
// pass, the ends of a pass (a behaviour's GUI method leaving through ExitGUI or another exception) and the GUI
// matrix helpers.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cmath>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ScreenManager.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUILayoutUtility.h"
#include "ScriptApi/GUI/GUIUtility.h"

namespace guiutilitytest
{
using managed::Ref;
using Utility = VelmoEngine::GUIUtility;
using VelmoEngine::Matrix4x4;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// How the GUI method below leaves.
enum class PassEnd
{
    kExitGUI,
    kOtherException,
    kExitGUIAsInner,
};

class GUIPassScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", GUIPassScript, VelmoEngine::MonoBehaviour)

public:
    void OnGUI()
    {
        if (s_End == PassEnd::kExitGUI)
            Utility::ExitGUI();
        if (s_End == PassEnd::kOtherException)
            managed::Throw(managed::New<managed::InvalidOperationException>("the GUI method failed"));
        managed::Throw(managed::New<managed::InvalidOperationException>(
            "wrapped", Ref<managed::Exception>(managed::New<VelmoEngine::ExitGUIException>())));
    }
    static inline PassEnd s_End = PassEnd::kExitGUI;
};

// A plain class and one derived from it, for the state-object cache.
class SliderMemory : public managed::Object
{
    VELMO_MEMBERS(SliderMemory)
};
class FieldMemory : public SliderMemory
{
    VELMO_MEMBERS(FieldMemory)
};
class OtherMemory : public managed::Object
{
    VELMO_MEMBERS(OtherMemory)
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<GUIPassScript>(image);
    managed::ClassBuilder<SliderMemory>(image, "GUITests", "SliderMemory").Members();
    managed::ClassBuilder<FieldMemory>(image, "GUITests", "FieldMemory").Parent<SliderMemory>().Members();
    managed::ClassBuilder<OtherMemory>(image, "GUITests", "OtherMemory").Members();
});

class GUIUtilityTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        if (GetGUIStatePtr() == nullptr)
            CreateGUIState();
    }
    void TearDown() override
    {
        Utility::set_hotControl(0);
        Matrix4x4 identity = Matrix4x4::get_identity();
        VelmoEngine::GUI::set_matrix(identity);
    }
};

TEST_F(GUIUtilityTest, StateObjectsAreKeptPerControlIDAndReplacedByAnotherType)
{
    Ref<managed::Object> first = Utility::GetStateObject(managed::TypeOf<SliderMemory>(), 900);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetClass(), managed::ClassOf<SliderMemory>());
    EXPECT_EQ(Utility::GetStateObject(managed::TypeOf<SliderMemory>(), 900), first);

    // Exactly the type asked for: a derived one replaces the stored base object.
    Ref<managed::Object> derived = Utility::GetStateObject(managed::TypeOf<FieldMemory>(), 900);
    EXPECT_NE(derived, first);
    EXPECT_EQ(Utility::GetStateObject(managed::TypeOf<FieldMemory>(), 900), derived);

    // Finding accepts a base type of what is stored, nothing unrelated.
    EXPECT_EQ(Utility::FindStateObject(managed::TypeOf<SliderMemory>(), 900), derived);
    EXPECT_EQ(Utility::FindStateObject(managed::TypeOf<FieldMemory>(), 900), derived);
    EXPECT_FALSE(Utility::FindStateObject(managed::TypeOf<OtherMemory>(), 900));
    EXPECT_EQ(monotest::RaisedBy([] { Utility::FindStateObject(managed::TypeOf<SliderMemory>(), 901); }).first,
              "KeyNotFoundException");
}

TEST_F(GUIUtilityTest, CheckOnGUIRaisesOnlyOutsideAPass)
{
    GUIState& state = GetGUIState();
    ASSERT_EQ(state.guiDepth, 0);
    EXPECT_EQ(monotest::RaisedBy([] { Utility::CheckOnGUI(); }).first, "ArgumentException");

    ObjectGUIState object;
    state.BeginGUI(&object);
    EXPECT_EQ(monotest::RaisedBy([] { Utility::CheckOnGUI(); }), monotest::Raised());
    state.EndGUI();
}

TEST_F(GUIUtilityTest, EndGUIFromExceptionRecognisesOnlyAnExitRequest)
{
    using managed::New;
    const Ref<managed::Exception> exit = New<VelmoEngine::ExitGUIException>();
    EXPECT_TRUE(Utility::EndGUIFromException(exit));
    EXPECT_TRUE(Utility::EndGUIFromException(New<managed::InvalidOperationException>("outer", exit)));
    EXPECT_FALSE(Utility::EndGUIFromException(nullptr));
    EXPECT_FALSE(Utility::EndGUIFromException(New<managed::ArgumentException>("plain")));
    // Only one level down: an exit request two levels deep is an ordinary failure.
    EXPECT_FALSE(Utility::EndGUIFromException(
        New<managed::ArgumentException>("outer", New<managed::ArgumentException>("middle", exit))));
}

// A behaviour's GUI pass through the bridge: an exit request ends it quietly, whether thrown directly or wrapped
// once; any other exception is reported with the GUI method in its trace.
TEST_F(GUIUtilityTest, AGUIPassEndsQuietlyOnExitAndReportsOtherExceptionsWithTheirTrace)
{
    GameObject* gameObject = CreateGameObject("GUI pass", "Transform", nullptr);
    EngineString error;
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(
        *gameObject, MonoBehaviour::kClassID, ToScriptingClass(monotest::FindScriptClass("GUIPassScript")), &error));
    ASSERT_NE(behaviour, nullptr) << error;

    struct Case
    {
        PassEnd end;
        bool reported;
    };
    for (const Case& c : {Case{PassEnd::kExitGUI, false}, Case{PassEnd::kExitGUIAsInner, false},
                          Case{PassEnd::kOtherException, true}})
    {
        SCOPED_TRACE(static_cast<int>(c.end));
        GUIPassScript::s_End = c.end;
        LogCapture log;
        behaviour->DoGUI(0, 0);
        EXPECT_EQ(log.Contains("the GUI method failed"), c.reported) << log.Console();
        EXPECT_EQ(log.Contains("GUIPassScript") && log.Contains("OnGUI"), c.reported) << log.Console();
        EXPECT_FALSE(log.Contains("ExitGUIException")) << log.Console();
    }
    DestroyObjectChecked(gameObject);
}

// A layout pass through the brackets: layout type 1 fits the tree to its content (at most the screen), 2 gives it
// the whole screen, 0 lays nothing out.
TEST_F(GUIUtilityTest, EndGUILaysTheTreeOutByItsLayoutTypeInTheLayoutEvent)
{
    GetScreenManager().SetScreenSize(480.0f, 320.0f);
    const Ref<VelmoEngine::Event> event = VelmoEngine::Event::Create();
    event->set_type(VelmoEngine::EventType::layout);
    VelmoEngine::Event::SetCurrent(event);
    ObjectGUIState object;
    GetGUIState().BeginGUI(&object);
    struct Case
    {
        int32_t layoutType;
        float treeWidth;  // negative: as it was before the end of the pass
    };
    for (const Case& c : {Case{0, -1.0f}, Case{1, 200.0f}, Case{2, 480.0f}})
    {
        SCOPED_TRACE(c.layoutType);
        const int32_t client = 7100 + c.layoutType;
        Utility::BeginGUI(0, client, 1);
        VelmoEngine::GUILayoutUtility::GetRect(200.0f, 10.0f);
        const Ref<VelmoEngine::LayoutGroup> tree = VelmoEngine::GUILayoutUtility::current->topGroup;
        const float before = tree->rect.width;
        Utility::EndGUI(c.layoutType);
        EXPECT_EQ(tree->rect.width, c.treeWidth < 0.0f ? before : c.treeWidth);
    }
    GetGUIState().EndGUI();
    VelmoEngine::Event::SetCurrent(nullptr);
}

Vector3 Apply(const Matrix4x4& matrix, float x, float y)
{
    return matrix.MultiplyPoint3x4(Vector3(x, y, 0.0f));
}

// The screen's clip, as a GUI pass has it.
struct ScreenClip
{
    ScreenClip() { GetGUIState().clip->BeginOnGUI(GetGUIState().GetCurrentEvent()); }
    ~ScreenClip() { GetGUIState().clip->EndOnGUI(GetGUIState().GetCurrentEvent()); }
};

// Under a GUI matrix that scales by 2, the rotation turns about the pivot taken as a screen point (the pivot is
// unclipped with the identity matrix), while the scaling keeps the GUI point under the pivot where it is (the pivot
// is unclipped with the matrix in place).
TEST_F(GUIUtilityTest, PivotHelpersUnclipThePivotWithoutAndWithTheCurrentMatrix)
{
    ScreenClip screen;
    const Matrix4x4 doubled = Matrix4x4::TRS(Vector3(0.0f, 0.0f, 0.0f), VelmoEngine::Quaternion::get_identity(), Vector3(2.0f, 2.0f, 1.0f));

    VelmoEngine::GUI::set_matrix(doubled);
    Utility::RotateAroundPivot(90.0f, Vector2(10.0f, 0.0f));
    const Matrix4x4 rotated = VelmoEngine::GUI::get_matrix();
    const Vector3 pivot = Apply(rotated, 5.0f, 0.0f);  // the GUI point drawn at the screen pivot
    EXPECT_NEAR(pivot.x, 10.0f, 1e-4f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-4f);
    const Vector3 turned = Apply(rotated, 5.0f, 5.0f);  // 10 pixels below it on screen, turned a quarter
    EXPECT_NEAR(std::fabs(turned.x - 10.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-4f);

    VelmoEngine::GUI::set_matrix(doubled);
    Utility::ScaleAroundPivot(Vector2(3.0f, 0.5f), Vector2(10.0f, 4.0f));
    const Matrix4x4 scaled = VelmoEngine::GUI::get_matrix();
    const Vector3 fixed = Apply(scaled, 10.0f, 4.0f);
    EXPECT_NEAR(fixed.x, 20.0f, 1e-4f);
    EXPECT_NEAR(fixed.y, 8.0f, 1e-4f);
    const Vector3 away = Apply(scaled, 11.0f, 6.0f);  // (2, 4) screen pixels off the pivot before scaling
    EXPECT_NEAR(away.x, 26.0f, 1e-4f);
    EXPECT_NEAR(away.y, 10.0f, 1e-4f);
}

TEST_F(GUIUtilityTest, ScreenRectanglesKeepTheirSize)
{
    ScreenClip clip;
    VelmoEngine::GUI::set_matrix(Matrix4x4::TRS(Vector3(0.0f, 0.0f, 0.0f), VelmoEngine::Quaternion::get_identity(), Vector3(2.0f, 2.0f, 1.0f)));
    const VelmoEngine::Rect screen = Utility::GUIToScreenRect(VelmoEngine::Rect(3.0f, 4.0f, 30.0f, 40.0f));
    EXPECT_FLOAT_EQ(screen.x, 6.0f);
    EXPECT_FLOAT_EQ(screen.y, 8.0f);
    EXPECT_FLOAT_EQ(screen.width, 30.0f);
    EXPECT_FLOAT_EQ(screen.height, 40.0f);
    const VelmoEngine::Rect back = Utility::ScreenToGUIRect(screen);
    EXPECT_FLOAT_EQ(back.x, 3.0f);
    EXPECT_FLOAT_EQ(back.y, 4.0f);
    EXPECT_FLOAT_EQ(back.width, 30.0f);
}
} // namespace guiutilitytest
