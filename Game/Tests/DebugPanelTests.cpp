// The effect panels on the real player and its immediate-mode GUI: paging by keys and buttons (wrapping, the
// ground's material following the effect), the switches, the number field's filter, placing under the pointer,
// the spawn loop's sweep and its stop on an interval that is no number, and the placed list's Delete and clean-up.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/DebugPanel.h"
#include "Game/Core/EffectBehaviours.h"
#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/ScriptableObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/GUI/GUISkinCalls.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Runtime/IMGUI/Bindings/Tests/FakeTouchScreenKeyboard.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scene/GUIModuleHooks.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Scene/InputManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace debugpaneltest {

using Game::DebugPanel;
using Game::Tests::GameLevelTest;
using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::Vector3;
namespace GS = Game::GameStrings;
using VelmoEngine::IsSome;

// Fixture for panels drawn by the real immediate-mode GUI. It supplies the dispatcher and a skin,
// builds panels on a ground object, and turns key presses and clicks into input. Tests fill the
// panel first and then run a frame before clicking.
class DebugPanelTest : public GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        // Read before the dispatcher is created, so that TearDown destroys it only if this fixture
        // made it and leaves one that was there already.
        m_MadeDispatcher = GetGUIEventDispatcherPtr() == nullptr;
        GetGUIModuleHooks().CreateGUIEventDispatcher();
        // The player's skin comes from its built-in resources, which the fixture has none of: a skin of plain
        // styles whose controls are one row of 20 pixels high.
        s_Skin = VelmoEngine::ScriptableObject::CreateInstance<VelmoEngine::GUISkin>();
        // The setters are taken as member pointers so that each kind of control gets a style
        // object of its own, all with the same fixed height. The click points further down rely on
        // that height.
        for (auto setter : {&VelmoEngine::GUISkin::set_box, &VelmoEngine::GUISkin::set_button,
                            &VelmoEngine::GUISkin::set_toggle, &VelmoEngine::GUISkin::set_label,
                            &VelmoEngine::GUISkin::set_textField, &VelmoEngine::GUISkin::set_textArea,
                            &VelmoEngine::GUISkin::set_window})
        {
            const Ref<VelmoEngine::GUIStyle> style = VelmoEngine::GUIStyle::Create();
            style->set_fixedHeight(kRowHeight);
            ((*s_Skin).*setter)(style);
        }
        // Replaces the engine's lookup of the default skin for any skin number. The lambda
        // captures nothing, which is why the skin is a static member.
        VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::GUIUtility_Internal_GetDefaultSkin,
                                                    [](int32_t) { return Ref<managed::Object>(s_Skin); });
        Game::OrbitAround::orbitEnabled = true;
    }
    void TearDown() override
    {
        // The flag is static and outlives a test, so it is put back both before and after: a test
        // that fails halfway must not leave orbiting off for the next.
        Game::OrbitAround::orbitEnabled = true;
        GetInputEventQueue().Clear();
        GameLevelTest::TearDown();
        if (m_MadeDispatcher)
            GetGUIModuleHooks().DestroyGUIEventDispatcher();
        // The GUI's own static reference to the skin is dropped before the skin is destroyed, so
        // it is not left holding a dead object.
        VelmoEngine::GUI::s_Skin = nullptr;
        if (IsSome(s_Skin))
            VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(s_Skin));
        s_Skin = nullptr;
    }

    static constexpr float kRowHeight = 20.0f;
    static inline Ref<VelmoEngine::GUISkin> s_Skin;

    // A ground object (a cube's renderer and collider) carrying a panel of type T with effects of these names.
    template <class T>
    Ref<T> MakePanel(const std::vector<std::string>& names)
    {
        const Ref<GameObject> ground = MakeGameObject("Ground");
        Add<VelmoEngine::MeshRenderer>(ground);
        // One unit high and centred on the origin, so its top lies at 0.5, and it reaches 10 units
        // each way in x and z. The placing test depends on both.
        Add<VelmoEngine::BoxCollider>(ground)->set_size(Vector3(20, 1, 20));
        const Ref<T> panel = Add<T>(ground);
        panel->effects = DebugPanel::EffectArray::Create(static_cast<int32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
        {
            const Ref<GameObject> effect = MakeGameObject(names[i]);
            // The effects are templates and stay inactive; what a panel places are copies of them.
            effect->SetActive(false);
            (*panel->effects)[static_cast<int32_t>(i)] = effect;
        }
        panel->groundMaterial = MakeMaterial("Plain");
        panel->alternativeGroundMaterial = MakeMaterial("Dark");
        // Asked for by the base class, which finds the box collider added above.
        panel->groundCollider = ground->GetComponent<VelmoEngine::Collider>();
        return panel;
    }
    Ref<VelmoEngine::Material> MakeMaterial(const std::string& name)
    {
        const Ref<VelmoEngine::Material> material = managed::New<VelmoEngine::Material>();
        // The script-side material is joined by hand to an engine material without a shader, and
        // this comes before the name is set. The tests only compare names, so nothing has to be
        // drawn with it.
        BindScriptingObject(material.Get(), ::Material::CreateForShader(nullptr, 0));
        material->set_name(managed::String::FromUtf8(name));
        return material;
    }
    static std::string GroundMaterial(const Ref<DebugPanel>& panel)
    {
        // Reads the shared material, the one the panel assigned, and gives an empty text if there
        // is none.
        const Ref<VelmoEngine::Renderer> renderer = panel->GetComponent<VelmoEngine::Renderer>();
        const Ref<VelmoEngine::Material> material = renderer->get_sharedMaterial();
        return VelmoEngine::IsSome(material) ? material->get_name()->ToUtf8() : std::string();
    }

    // A key pressed for the next frame.
    void PressKey(int32_t key)
    {
        // The key is down for one frame and let go after it, so one call turns one page and no
        // more.
        GetInputManager().SetKeyState(key, true);
        Step();
        GetInputManager().SetKeyState(key, false);
    }
    // A click of the left button at a GUI point (from the top left), through the GUI's own event passes.
    void Click(float x, float y)
    {
        // Press and release are both queued before the dispatch, so the GUI gets a whole click
        // without a frame of game time passing.
        for (const int type : {InputEvent::kMouseDown, InputEvent::kMouseUp})
        {
            InputEvent event;
            event.type = type;
            event.mousePosition = Vector2f(x, y);
            event.button = 0;
            event.clickCount = 1;
            GetInputEventQueue().PostEvent(event);
        }
        GetGUIModuleHooks().DispatchQueuedGUIEvents();
        // Emptied so that a later dispatch does not handle the same click again.
        GetInputEventQueue().Clear();
    }

    bool m_MadeDispatcher = false;
};

// The panel's controls where the layout puts them: the area from (5, 20), rows of 20, fixed widths.
struct Control
{
    float x;
    float y;
};
// With the area starting at y 20 and rows 20 high, the first row covers 20 to 40 and the second 40
// to 60, so 30 and 50 are their middles. A change to the panel's layout or to kRowHeight means
// changing these points too.
constexpr Control kPrevious{26, 30};
constexpr Control kNext{278, 30};
constexpr Control kOrbit{50, 50};
constexpr Control kRepeat{140, 50};
constexpr Control kField{210, 50};
constexpr Control kGround{280, 50};
constexpr Control kSlowMotion{370, 50};

TEST_F(DebugPanelTest, PagingWrapsBothWaysAndTheGroundFollowsTheEffectsName)
{
    // Four effects, of which the second and third have names that call for the dark ground, so
    // paging crosses the change of material in both directions.
    const Ref<Game::EffectPanel> panel = MakePanel<Game::EffectPanel>({"Sparks", "BlueGlow", "NightFog", "Smoke"});
    Step();
    enum Action
    {
        kPreviousButton,
        kNextButton,
        kLeftKey,
        kRightKey,
    };
    struct Case
    {
        Action action;
        int32_t index;
        const char* material;
    };
    // Each case goes on from where the last one stopped: from index 0 the path is 3, 0, 1, 2, 3,
    // 0, 3, 2. It wraps at both ends, by button and by key, so changing one case shifts those
    // after it.
    const Case cases[] = {
        {kPreviousButton, 3, "Plain"}, {kNextButton, 0, "Plain"}, {kRightKey, 1, "Dark"}, {kRightKey, 2, "Dark"},
        {kNextButton, 3, "Plain"},     {kRightKey, 0, "Plain"},   {kLeftKey, 3, "Plain"}, {kPreviousButton, 2, "Dark"},
    };
    int step = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(step++);
        switch (c.action)
        {
        case kPreviousButton: Click(kPrevious.x, kPrevious.y); break;
        case kNextButton: Click(kNext.x, kNext.y); break;
        case kLeftKey: PressKey(DebugPanel::kKeyLeftArrow); break;
        case kRightKey: PressKey(DebugPanel::kKeyRightArrow); break;
        }
        EXPECT_EQ(panel->currentIndex, c.index);
        EXPECT_EQ(GroundMaterial(panel), c.material);
        // This kind of panel labels an effect with its object's name; the names panel, tested
        // last, uses a list.
        EXPECT_EQ(panel->CurrentLabel()->ToUtf8(), (*panel->effects)[c.index]->get_name()->ToUtf8());
    }
}

TEST_F(DebugPanelTest, TheSwitchesFlipOrbitingSlowMotionAndTheGround)
{
    const Ref<Game::EffectPanel> panel = MakePanel<Game::EffectPanel>({"Sparks"});
    const Ref<VelmoEngine::Renderer> ground = panel->GetComponent<VelmoEngine::Renderer>();
    Step();
    // The first pass flips each switch away from its start, the second flips it back. Orbiting and
    // the ground start on, slow motion starts off, hence the negation for that one alone.
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on);
        Click(kOrbit.x, kOrbit.y);
        EXPECT_EQ(Game::OrbitAround::orbitEnabled, on);
        Click(kSlowMotion.x, kSlowMotion.y);
        EXPECT_EQ(panel->slowMotionOn, !on);
        // The second pass ends at 1, so the time scale shared with other tests is back to normal.
        EXPECT_FLOAT_EQ(GetTimeManager().GetTimeScale(), on ? 1.0f : 0.33f);
        Click(kGround.x, kGround.y);
        EXPECT_EQ(ground->get_enabled(), on);
    }
}

TEST_F(DebugPanelTest, TheNumberFieldKeepsTenDigitsAtMost)
{
    const Ref<Game::EffectPanel> panel = MakePanel<Game::EffectPanel>({"Sparks"});
    EXPECT_EQ(panel->intervalText->ToUtf8(), "2");
    struct Case
    {
        const char* typed;
        const char* kept;
    };
    // Only digits are kept, and of those the first ten. The point is dropped like any other
    // character, so " 4.5 s" becomes 45 and not 4 or 4.5. A text without digits leaves the field
    // empty, which the panel accepts here.
    for (const Case c : {Case{"1a2b3", "123"}, Case{"12345678901234", "1234567890"}, Case{" 4.5 s", "45"},
                         Case{"abc", ""}, Case{"", ""}})
    {
        SCOPED_TRACE(c.typed);
        panel->SetIntervalText(managed::String::FromUtf8(c.typed));
        EXPECT_EQ(panel->intervalText->ToUtf8(), c.kept);
    }

    // Through the real field: a tap opens the on-screen keyboard, the next repaint takes its text, cut to the
    // field's ten characters before the filter. The keyboard is done, so it is released while the fake lives.
    FakeTouchScreenKeyboard keyboard;
    // The starting text shows up again as the text the keyboard is opened with.
    panel->SetIntervalText(managed::String::FromUtf8("7"));
    Step();
    Click(kField.x, kField.y);
    ASSERT_EQ(keyboard.Opened().size(), 1u);
    EXPECT_EQ(keyboard.Last().openedText, "7");
    // Shows the order of the two limits: cut to ten characters this is "7x3.5 seco", whose digits
    // are 735. Had the filter come first, ten digits would remain, 7351234567.
    keyboard.Last().text = "7x3.5 seconds 123456789";
    keyboard.Last().done = true;
    GetGUIModuleHooks().RepaintGUI();
    EXPECT_EQ(panel->intervalText->ToUtf8(), "735");
    managed::RunPendingFinalizers();
}

TEST_F(DebugPanelTest, AClickOnTheGroundPlacesTheEffectAndDeleteTakesTheLastBack)
{
    const Ref<Game::EffectListPanel> panel = MakePanel<Game::EffectListPanel>({"Sparks", "Smoke"});
    // Added to the point that was hit: the ground's top at 0.5 plus 1 gives the height of 1.5
    // expected below.
    panel->spawnOffset = Vector3(0, 1, 0);
    const Ref<VelmoEngine::Camera> camera = MakeMainCamera();
    camera->get_transform()->set_position(Vector3(0, 10, 0));
    // Turned 90 degrees about x, the camera looks straight down from above the origin, so the
    // middle of the screen meets the ground at x 0 and z 0.
    camera->get_transform()->set_eulerAngles(Vector3(90, 0, 0));
    Step();

    // The screen's middle, straight down onto the ground's top at 0.5.
    for (int i = 0; i < 2; ++i)
    {
        TouchBegan(240, 160);
        Step();
        TouchEnded(240, 160);
        Step();
        // Paging after each placing makes the two copies differ: first Sparks, then Smoke, by
        // which the test can tell that Delete takes the newest.
        Click(kNext.x, kNext.y);
    }
    ASSERT_EQ(panel->spawned->GetCount(), 2);
    // Kept apart from the panel's list, so that the objects can still be asked about once Delete
    // has taken them out of it.
    const Ref<GameObject> first = (*panel->spawned)[0];
    const Ref<GameObject> second = (*panel->spawned)[1];
    EXPECT_EQ(first->get_name()->ToUtf8(), "Sparks(Clone)");
    EXPECT_EQ(second->get_name()->ToUtf8(), "Smoke(Clone)");
    const Vector3 placed = first->get_transform()->get_position();
    EXPECT_NEAR(placed.x, 0.0f, 1e-3f);
    EXPECT_NEAR(placed.y, 1.5f, 1e-3f);
    EXPECT_NEAR(placed.z, 0.0f, 1e-3f);

    // A ray past the ground places nothing.
    camera->get_transform()->set_position(Vector3(100, 10, 0));
    TouchBegan(240, 160);
    Step();
    TouchEnded(240, 160);
    Step();
    EXPECT_EQ(panel->spawned->GetCount(), 2);

    PressKey(DebugPanel::kKeyDelete);
    Step();
    ASSERT_EQ(panel->spawned->GetCount(), 1);
    EXPECT_TRUE(IsSome(first));
    // The script-side reference is still held here; it counts as none because the engine's object
    // behind it has been destroyed, not merely taken off the list.
    EXPECT_TRUE(VelmoEngine::IsNone(second));
    PressKey(DebugPanel::kKeyDelete);
    PressKey(DebugPanel::kKeyDelete);  // nothing left: nothing happens
    EXPECT_EQ(panel->spawned->GetCount(), 0);
}

TEST_F(DebugPanelTest, TheRepeatButtonRunsTheSweepUntilItIsPressedAgain)
{
    const Ref<Game::EffectListPanel> panel = MakePanel<Game::EffectListPanel>({"Sparks"});
    // Placed off the origin so that the panel's share in the result shows: the expected height of
    // 3 is the panel's 2 plus the template's 1, and z is the panel's 5.
    panel->get_transform()->set_position(Vector3(0, 2, 5));
    (*panel->effects)[0]->get_transform()->set_position(Vector3(0, 1, 0));
    panel->range = 4.0f;
    // The sweep starts at the upper edge of the range and moves down by 2 each time; after -4 it
    // starts again at 4, which is the sixth value expected below.
    panel->sweepX = 4.0f;
    panel->SetIntervalText(managed::String::FromUtf8("1"));
    Step();

    Click(kRepeat.x, kRepeat.y);
    EXPECT_TRUE(panel->repeatOn);
    // The first copy comes at once and the rest a second apart, so 5.5 seconds give those at 0, 1,
    // 2, 3, 4 and 5.
    StepSeconds(5.5);  // the sixth at about 5 s, the seventh not before 6
    std::vector<float> xs;
    for (const Ref<GameObject>& placed : *panel->spawned)
    {
        const Vector3 at = placed->get_transform()->get_position();
        xs.push_back(at.x);
        EXPECT_FLOAT_EQ(at.y, 3.0f);
        EXPECT_FLOAT_EQ(at.z, 5.0f);
    }
    EXPECT_EQ(xs, (std::vector<float>{4, 2, 0, -2, -4, 4}));

    Click(kRepeat.x, kRepeat.y);
    EXPECT_FALSE(panel->repeatOn);
    // Three intervals pass without a new copy, so the loop has really ended and is not just
    // waiting.
    StepSeconds(3.0);
    EXPECT_EQ(panel->spawned->GetCount(), 6);

    // Without the sweep: anywhere within range about the panel.
    panel->sweep = false;
    Click(kRepeat.x, kRepeat.y);
    // Copies at 0, 1 and 2 seconds add three to the six already there. Their places vary, so only
    // the bounds about the panel are checked, with z measured from its 5.
    StepSeconds(2.5);
    Click(kRepeat.x, kRepeat.y);
    ASSERT_EQ(panel->spawned->GetCount(), 9);
    for (int32_t i = 6; i < 9; ++i)
    {
        const Vector3 at = (*panel->spawned)[i]->get_transform()->get_position();
        EXPECT_LE(std::fabs(at.x), 4.0f);
        EXPECT_FLOAT_EQ(at.y, 3.0f);
        EXPECT_LE(std::fabs(at.z - 5.0f), 4.0f);
    }
}

TEST_F(DebugPanelTest, AnIntervalThatIsNoNumberStopsTheLoopWithAnError)
{
    const Ref<Game::EffectListPanel> panel = MakePanel<Game::EffectListPanel>({"Sparks"});
    // The filter keeps digits only, so what the loop finds is an empty text.
    panel->SetIntervalText(managed::String::FromUtf8("none"));
    Step();
    Click(kRepeat.x, kRepeat.y);
    StepSeconds(2.0);
    // The first copy is placed before the interval is needed; the loop then fails on reading it,
    // so there is one copy and no second.
    EXPECT_EQ(panel->spawned->GetCount(), 1);
    // The loop switches itself off, so the next click on the button would start it again rather
    // than stop it.
    EXPECT_FALSE(panel->repeatOn);
    size_t errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError && entry.message.find(GS::kPanelIntervalNotNumber) != std::string::npos)
            ++errors;
    // Exactly one message in two seconds: the loop ends at the failure and does not try again each
    // frame.
    EXPECT_EQ(errors, 1u);
}

TEST_F(DebugPanelTest, TheCleanUpDropsDestroyedEntriesEveryFiveSecondsKeepingTheOrder)
{
    const Ref<Game::EffectListPanel> panel = MakePanel<Game::EffectListPanel>({"Sparks"});
    Step();
    std::vector<Ref<GameObject>> placed;
    // Placed directly at x 0 to 4, without pointer or loop, so that nothing but the clean-up
    // changes the list afterwards.
    for (int i = 0; i < 5; ++i)
        placed.push_back(panel->SpawnAt(Vector3(static_cast<float>(i), 0, 0)));
    // Destroyed behind the panel's back, so its list keeps five entries, two of them dead, until
    // the clean-up runs.
    for (const int gone : {1, 3})
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(placed[static_cast<size_t>(gone)]));
    // Together with the first frame this stays short of five seconds, so the dead entries must
    // still be there; the 0.6 that follows goes past it.
    StepSeconds(4.5);
    EXPECT_EQ(panel->spawned->GetCount(), 5);
    StepSeconds(0.6);
    ASSERT_EQ(panel->spawned->GetCount(), 3);
    // With entries 1 and 3 gone, 0, 2 and 4 remain, so place i holds what was at 2 * i. Comparing
    // the references shows that they are the same objects in the same order.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ((*panel->spawned)[i].Get(), placed[static_cast<size_t>(2 * i)].Get()) << i;
}

TEST_F(DebugPanelTest, TheNamesPanelLabelsItsEffectsFromItsList)
{
    const Ref<Game::EffectNamesPanel> panel = MakePanel<Game::EffectNamesPanel>({"fx_a", "fx_b"});
    // The list of names has a length of its own: 24 entries, although this panel has only two
    // effects.
    ASSERT_EQ(panel->effectNames->GetLength(), 24);
    EXPECT_EQ(panel->CurrentLabel()->ToUtf8(), std::string(GS::kPanelEffectNames[0]));
    // Called directly: paging and the label need neither a frame nor the GUI.
    panel->Next();
    EXPECT_EQ(panel->CurrentLabel()->ToUtf8(), std::string(GS::kPanelEffectNames[1]));
    // With no effects there is nothing for the index to select, so a fixed text stands in, even
    // though the list of names is still full.
    panel->effects = DebugPanel::EffectArray::Create(0);
    EXPECT_EQ(panel->CurrentLabel()->ToUtf8(), std::string(GS::kPanelNoEffect));
}

} // namespace debugpaneltest
