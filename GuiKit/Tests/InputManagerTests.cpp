// The input manager: its start, the frame's order (touch, mouse, typed characters, joystick), the hit selection
// and the root's hit test, keys from the GUI's event, typed characters and the joystick, over the input fixture.
// The mouse and touch dispatchers are not run here: a mouse frame shows its pick in ControlUnderMouse.
#include "GuiKit/Input/dfDefaultInputAdapter.h"
#include "GuiKit/Input/dfDeviceTouchInputSource.h"
#include "GuiKit/Input/dfMouseInputManager.h"
#include "GuiKit/Input/dfTouchInputManager.h"
#include "GuiKit/Tests/InputFixture.h"

#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace inputmanagertests {

using namespace GuiKit;
using managed::Ref;
using guikittest::FakeInput;
using Log = std::vector<std::string>;

// The GUI's current event, as its fake engine calls answer it.
struct FakeEvent
{
    // The cases use type 4 for a key going down, 5 for one going up and 0 for a mouse event. The
    // modifiers are bits: 1 shift, 2 control, 4 alt, 8 command.
    int32_t type = 0, keyCode = 0, modifiers = 0;
};
// One record for the whole process, kept between tests, so a test fills it before it makes an
// event current.
FakeEvent s_Event;

// The fakes ignore the Event object they are called on, so a plain new Event reads whatever
// s_Event holds at that moment. A test that makes an event current binds these first.
void BindEventFakes()
{
    namespace ec = VelmoEngine::EngineCall;
    using Obj = managed::Object;
    ec::RegisterEngineCall(ec::Event_get_type, [](Obj*) { return s_Event.type; });
    ec::RegisterEngineCall(ec::Event_set_type, [](Obj*, int32_t value) { s_Event.type = value; });
    ec::RegisterEngineCall(ec::Event_get_keyCode, [](Obj*) { return s_Event.keyCode; });
    ec::RegisterEngineCall(ec::Event_set_keyCode, [](Obj*, int32_t value) { s_Event.keyCode = value; });
    ec::RegisterEngineCall(ec::Event_get_modifiers, [](Obj*) { return s_Event.modifiers; });
    ec::RegisterEngineCall(ec::Event_set_modifiers, [](Obj*, int32_t value) { s_Event.modifiers = value; });
    // Using an event turns its type into 12. A test can therefore tell a consumed event from an
    // untouched one by comparing the type afterwards.
    ec::RegisterEngineCall(ec::Event_Use, [](Obj*) { s_Event.type = 12; });
}

// The table tests call TearDown and SetUp by hand at the top of each row. The calls stay paired,
// because the framework's own SetUp precedes the first row and its TearDown follows the last one.
class InputManager : public guikittest::InputFixtureTest
{
public:  // the case tables' set-ups reach in
    void TearDown() override
    {
        // The current event is static, so it would still be there for the next test. It is dropped
        // before the base fixture takes the scene down.
        VelmoEngine::Event::SetCurrent(nullptr);
        InputFixtureTest::TearDown();
    }

    // The control the root's hit test finds under a virtual pixel.
    std::string HitTestAt(float x, float y)
    {
        const VelmoEngine::Vector3 screen = ScreenOf(x, y);
        // This asks the root directly, without a frame or the mouse position. A miss comes back as
        // "-", the same text NameOf gives for a null ControlUnderMouse.
        return NameOf(m_Root->HitTest(VelmoEngine::Vector2(screen.x, screen.y)));
    }

    // A touch component on the root's object offering a source with count touches (none: no source).
    Ref<guikittest::InputFixtureTouchSource> AddTouchSource(int32_t priority, int32_t count, bool offered = true,
                                                            bool enabled = true)
    {
        Ref<guikittest::InputFixtureTouchComponent> component = managed::As<guikittest::InputFixtureTouchComponent>(
            m_Root->get_gameObject()->AddComponent(managed::TypeOf<guikittest::InputFixtureTouchComponent>()));
        Ref<guikittest::InputFixtureTouchSource> source = managed::New<guikittest::InputFixtureTouchSource>();
        source->count = count;
        component->Priority = priority;
        // With offered false the component is there and may be enabled, but its source is null.
        // That is a different case from having no component at all.
        component->source = offered ? Ref<IDFTouchInputSource>(source) : nullptr;
        component->set_enabled(enabled);
        return source;
    }

    // Focus on button A, the stick to the right and a typed character, for the cases of what a frame reads.
    void Busy()
    {
        // The focus is on A while the pointer below is over B. The results then show which part of
        // the frame acted: keys and characters name ButtonA, the mouse pick names ButtonB.
        dfGUIManager::SetFocus(m_ButtonA);
        // The joystick is off by default, so without this the stick's deflection would never be
        // read.
        m_Manager->set_UseJoystick(true);
        FakeInput::State().axes["Horizontal"] = 1.0f;
        FakeInput::State().inputString = "x";
        // Buttons A and B overlap at this point and B, with the higher render order, is the one
        // picked.
        PointAt(0.8f, 0.6f);
        // Well past the first navigation step's interval.
        AdvanceTime(1.0);
    }
};

// ---- Start ----------------------------------------------------------------------------------------------------

TEST_F(InputManager, StartMakesTheDispatchersTakesTheObjectsAdapterAndSetsTheMouseSimulation)
{
    struct Row
    {
        const char* name;
        bool useTouch;
        bool adapterOnObject;
    };
    for (const Row& row : {Row{"touch, engine adapter", true, false}, Row{"no touch, engine adapter", false, false},
                           Row{"touch, the object's adapter", true, true}})
    {
        SCOPED_TRACE(row.name);
        // The start runs once for a manager, so each row needs a new scene and a new manager.
        TearDown();
        SetUp();
        Ref<dfInputManager> manager = m_Root->inputManager;
        ASSERT_TRUE(manager);
        // Both the touch setting and the adapter component have to be in place before the Step
        // below, which runs the start.
        manager->set_UseTouch(row.useTouch);
        Ref<guikittest::InputFixtureAdapter> own;
        if (row.adapterOnObject)
            own = managed::As<guikittest::InputFixtureAdapter>(
                m_Root->get_gameObject()->AddComponent(managed::TypeOf<guikittest::InputFixtureAdapter>()));
        Step();
        EXPECT_TRUE(manager->mouseInputManager);
        EXPECT_EQ(static_cast<bool>(manager->touchInputManager), row.useTouch);
        if (row.adapterOnObject)
            EXPECT_EQ(managed::ObjectOf(manager->get_Adapter().Get()), own.Get());
        else
            EXPECT_TRUE(managed::Is<dfDefaultInputAdapter>(manager->get_Adapter()));
        // The fake's flag is already true after a reset, which is also what the rows without touch
        // expect. Counting the writes shows that the start really set it, and did so once.
        EXPECT_EQ(FakeInput::State().simulateMouseWrites, 1);
        EXPECT_EQ(FakeInput::State().simulateMouseWithTouches, !row.useTouch);
    }
}

TEST_F(InputManager, TouchTurnedOnAfterTheStartMakesItsDispatcherAndStopsTheMouseSimulationOnTheNextFrame)
{
    // Set before Build, so that the start already sees touch turned off and makes no touch
    // dispatcher.
    m_Root->inputManager->set_UseTouch(false);
    Build();
    ASSERT_FALSE(m_Manager->touchInputManager);
    ASSERT_TRUE(FakeInput::State().simulateMouseWithTouches);
    m_Manager->set_UseTouch(true);
    // The setter only stores the value; the dispatcher appears when the next frame notices the
    // change.
    EXPECT_FALSE(m_Manager->touchInputManager);
    Frame();
    EXPECT_TRUE(m_Manager->touchInputManager);
    EXPECT_FALSE(FakeInput::State().simulateMouseWithTouches);
}

TEST_F(InputManager, SettersStoreButANullAdapterIsTheEnginesAndTheClickRadiusIsAtLeastZero)
{
    Ref<dfInputManager> manager = m_Root->inputManager;
    // Null does not leave the manager without an adapter: the getter then answers a
    // dfDefaultInputAdapter.
    manager->set_Adapter(nullptr);
    EXPECT_TRUE(managed::Is<dfDefaultInputAdapter>(manager->get_Adapter()));
    // A negative radius is raised to 0 and not refused: -5 reads back as 0, while 7 is kept as it
    // is.
    manager->set_TouchClickRadius(-5);
    EXPECT_EQ(manager->get_TouchClickRadius(), 0);
    manager->set_TouchClickRadius(7);
    EXPECT_EQ(manager->get_TouchClickRadius(), 7);
    // From here on these are the defaults, read before any frame has run. Other tests lean on
    // them, such as touch being on and 351 being the joystick's click button.
    EXPECT_EQ(manager->get_HorizontalAxis()->ToUtf8(), "Horizontal");
    EXPECT_EQ(manager->get_VerticalAxis()->ToUtf8(), "Vertical");
    EXPECT_EQ(manager->get_JoystickClickButton(), 351);
    EXPECT_TRUE(manager->get_UseTouch());
    EXPECT_FALSE(manager->get_UseJoystick());
    EXPECT_FALSE(manager->get_RetainFocus());
}

// ---- What a frame reads ---------------------------------------------------------------------------------------

TEST_F(InputManager, WhatAFrameReads)
{
    struct Row
    {
        const char* name;
        // Runs after Busy, so a row describes one change to a frame that otherwise has a focus, a
        // typed x, a deflected stick and a pointer over B.
        std::function<void(InputManager&)> arrange;
        Log expected;
        std::string under;  // ControlUnderMouse after the frame
    };
    const Row rows[] = {
        {"mouse, then characters (the joystick waits for a frame without them)", [](InputManager&) {},
         {"ButtonA KeyPress 120 x"}, "ButtonB"},
        {"a touch: no mouse, characters or joystick", [](InputManager& t) { t.AddTouchSource(0, 1); }, {}, "-"},
        {"touch off: the touch source is not asked", [](InputManager& t) {
             // The source reports one touch, which in the row above silences the mouse, the
             // characters and the joystick. Here they must come through as if it were not there.
             t.AddTouchSource(0, 1);
             t.m_Manager->set_UseTouch(false);
         },
         {"ButtonA KeyPress 120 x"}, "ButtonB"},
        {"no focus: the mouse only", [](InputManager&) { dfGUIManager::SetFocus(nullptr); }, {}, "ButtonB"},
        {"the on-screen keyboard shown: the mouse only",
         [](InputManager&) { FakeInput::State().keyboardVisible = true; }, {}, "ButtonB"},
        {"nothing typed: the joystick", [](InputManager&) { FakeInput::State().inputString.clear(); },
         {"ButtonA KeyDown 275"}, "ButtonB"},
        {"only backspaces and line feeds: nothing delivered, yet no joystick",
         [](InputManager&) { FakeInput::State().inputString = "\b\n\b"; }, {}, "ButtonB"},
        {"backspace and line feed skipped, carriage return delivered",
         [](InputManager&) { FakeInput::State().inputString = "a\b\n\rb"; },
         {"ButtonA KeyPress 97 a", "ButtonA KeyPress 13 #13", "ButtonA KeyPress 98 b"}, "ButtonB"},
        {"joystick off", [](InputManager& t) {
             // The typed x has to go in this and the next two rows. A typed character alone keeps
             // the joystick out, so the row would pass without testing its own condition.
             FakeInput::State().inputString.clear();
             t.m_Manager->set_UseJoystick(false);
         },
         {}, "ButtonB"},
        {"a navigation key held: no joystick", [](InputManager&) {
             FakeInput::State().inputString.clear();
             // Held keys and keys going up are separate sets in the fake input, so this row and
             // the next reach two different checks.
             FakeInput::State().keysHeld.insert(97);
         },
         {}, "ButtonB"},
        {"a navigation key going up: no joystick", [](InputManager&) {
             FakeInput::State().inputString.clear();
             FakeInput::State().keysUp.insert(274);
         },
         {}, "ButtonB"},
        {"no render camera: nothing", [](InputManager& t) { t.m_Manager->set_RenderCamera(nullptr); }, {}, "-"},
        {"not playing: nothing", [](InputManager&) { SetPlaying(false); }, {}, "-"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Build();
        Busy();
        row.arrange(*this);
        // Drops whatever the set-up and the focus change logged, so that only this frame's events
        // are compared.
        m_Log.clear();
        Frame();
        EXPECT_EQ(m_Log, row.expected);
        EXPECT_EQ(NameOf(dfInputManager::ControlUnderMouse), row.under);
    }
}

TEST_F(InputManager, TheTouchSourceIsTheEnabledOfferedOneOfHighestPriorityChosenOnce)
{
    Build();
    // The sources here report no touches. Being asked for an update is thus the only trace a frame
    // leaves on the chosen one.
    AddTouchSource(1, 0);
    AddTouchSource(5, 0, true, false);  // disabled
    AddTouchSource(3, 0, false);        // offers none
    // Priority 5 is disabled and the first 3 offers nothing, which leaves this one, the later 3
    // and the 1. Between equal priorities the earlier component wins.
    Ref<guikittest::InputFixtureTouchSource> chosen = AddTouchSource(3, 0);
    AddTouchSource(3, 0);  // equal priority, later
    Frame();
    EXPECT_EQ(managed::ObjectOf(m_Manager->get_TouchInputSource().Get()), chosen.Get());
    EXPECT_EQ(chosen->updates, 1);
    // A higher priority arriving after the choice changes nothing: the second frame updates the
    // same source again, taking its count from 1 to 2.
    AddTouchSource(9, 0);
    Frame();
    EXPECT_EQ(managed::ObjectOf(m_Manager->get_TouchInputSource().Get()), chosen.Get());
    EXPECT_EQ(chosen->updates, 2);
}

TEST_F(InputManager, WithoutAnOfferedTouchSourceTheDevicesIsUsed)
{
    Build();
    // An enabled component that offers null must not be taken as the choice; the manager falls
    // back to the device's source.
    AddTouchSource(1, 0, false);
    Frame();
    EXPECT_TRUE(managed::Is<dfDeviceTouchInputSource>(m_Manager->get_TouchInputSource()));
}

// ---- Hit selection and the root's hit test --------------------------------------------------------------------

TEST_F(InputManager, HitSelection)
{
    struct Row
    {
        const char* name;
        // Runs before the boxes are made again, so changes to position, opacity or hot zone are in
        // the colliders when the ray is cast.
        std::function<void(InputManager&)> arrange;
        float x, y;
        const char* picked;
        std::function<Ref<dfControl>(InputManager&)> modal;  // shown modal once the boxes are made again
    };
    const auto clipPanel = [](InputManager& t) -> Ref<dfControl> { return t.m_ClipPanel; };
    const auto list = [](InputManager& t) -> Ref<dfControl> { return t.m_List; };
    // Opacity in steps of 1/255, to place a control just on either side of the limit: 2/255 is
    // about 0.0078 and lets the ray through, 3/255 is about 0.0118 and is picked.
    auto alpha = [](const Ref<dfControl>& control, uint8_t a) {
        control->set_Opacity(static_cast<float>(a) / 255.0f);
    };
    // The camera looks along positive z, so a smaller z brings the control closer to it and its
    // hit comes first by distance.
    auto nearer = [](const Ref<dfControl>& control) {
        VelmoEngine::Vector3 position = control->get_transform()->get_localPosition();
        position.z = -0.1f;
        control->get_transform()->set_localPosition(position);
    };
    const Row rows[] = {
        {"one button", [](InputManager&) {}, 0.4f, 0.3f, "ButtonA"},
        {"overlap: the higher render order", [](InputManager&) {}, 0.8f, 0.6f, "ButtonB"},
        {"overlap, equal render orders, B nearer: the farther", [&](InputManager& t) {
             nearer(t.m_ButtonB);
             // Equal render orders take that rule out, leaving distance to decide. B is hit first,
             // yet the farther A is picked.
             t.m_ButtonB->renderOrder = t.m_ButtonA->renderOrder;
         },
         0.8f, 0.6f, "ButtonA"},
        {"overlap, equal render orders, A nearer: the farther", [&](InputManager& t) {
             nearer(t.m_ButtonA);
             t.m_ButtonB->renderOrder = t.m_ButtonA->renderOrder;
         },
         0.8f, 0.6f, "ButtonB"},
        {"overlap, B nearer but lower: the higher", [&](InputManager& t) {
             nearer(t.m_ButtonB);
             t.m_ButtonB->renderOrder = t.m_ButtonA->renderOrder - 1;
         },
         0.8f, 0.6f, "ButtonA"},
        {"own alpha 2 / 255: transparent", [&](InputManager& t) { alpha(t.m_ButtonA, 2); }, 0.4f, 0.3f, "Panel"},
        {"own alpha 3 / 255: still picked", [&](InputManager& t) { alpha(t.m_ButtonA, 3); }, 0.4f, 0.3f,
         "ButtonA"},
        {"inherited alpha product 25 x 25 / 255^2: transparent", [&](InputManager& t) {
             // Neither value is transparent alone, 25/255 being about 0.098. Their product is
             // 625/65025, about 0.0096, below the 3/255 that is still picked. The panel has only
             // its own 25/255 to count and so takes the hit.
             alpha(t.m_Panel, 25);
             alpha(t.m_ButtonA, 25);
         },
         0.4f, 0.3f, "Panel"},
        {"not enabled", [](InputManager& t) { t.m_ButtonA->set_IsEnabled(false); }, 0.4f, 0.3f, "Panel"},
        {"component disabled", [](InputManager& t) { t.m_ButtonA->set_enabled(false); }, 0.4f, 0.3f, "Panel"},
        {"a box past its control (hot zone 1.5) is cut by the control's own planes", [](InputManager& t) {
             // At 1.5 times the size the box reaches x 3.4, so the ray does hit it. The hit is
             // then thrown out because the point lies outside the control's own clipping planes.
             t.m_ClipPanel->set_HotZoneScale(VelmoEngine::Vector2(1.5f, 1.5f));
         },
         3.4f, 0.3f, "-"},
        {"... which a control that does not clip keeps", [](InputManager& t) {
             t.m_ClipPanel->set_HotZoneScale(VelmoEngine::Vector2(1.5f, 1.5f));
             t.m_ClipPanel->set_ClipChildren(false);
         },
         3.4f, 0.3f, "ClipPanel"},
        {"clipped child, inside its parent", [](InputManager&) {}, 2.9f, 0.9f, "Clipped"},
        {"clipped child, cut away by its parent's planes", [](InputManager&) {}, 3.5f, 0.9f, "-"},
        {"nothing", [](InputManager&) {}, 3.9f, 0.1f, "-"},
        {"modal: outside its subtree", [](InputManager&) {}, 0.4f, 0.3f, "-", clipPanel},
        {"modal: the modal control's child", [](InputManager&) {}, 2.9f, 0.9f, "Clipped", clipPanel},
        {"modal: the modal control", [](InputManager&) {}, 2.3f, 0.3f, "ClipPanel", clipPanel},
        {"modal list: the list", [](InputManager&) {}, 2.5f, 1.6f, "List", list},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Build();
        row.arrange(*this);
        Step();
        RemakeColliders();
        // Rows that name no modal control leave this function empty, and calling an empty
        // std::function throws.
        if (row.modal)
            dfGUIManager::PushModal(row.modal(*this));
        PointAt(row.x, row.y);
        Frame();
        EXPECT_EQ(NameOf(dfInputManager::ControlUnderMouse), row.picked);
        // The frame's pick and the root's own hit test are two ways in, and they must agree in
        // every row.
        EXPECT_EQ(HitTestAt(row.x, row.y), row.picked);
    }
}

TEST_F(InputManager, ARayHittingNothingPassesNullOnAndTheControlLeft)
{
    Build();
    Log moves;
    m_ButtonA->MouseEnter.Add(dfMouseEventHandler::FromCallable(
        [&](Ref<dfControl>, Ref<dfMouseEventArgs>) { moves.push_back("enter"); }));
    m_ButtonA->MouseLeave.Add(dfMouseEventHandler::FromCallable(
        [&](Ref<dfControl>, Ref<dfMouseEventArgs>) { moves.push_back("leave"); }));
    PointAt(0.4f, 0.3f);
    Frame();
    // The leave below means something only if the pointer was over the button first.
    ASSERT_EQ(NameOf(dfInputManager::ControlUnderMouse), "ButtonA");
    PointAt(3.9f, 0.1f);
    Frame();
    EXPECT_EQ(NameOf(dfInputManager::ControlUnderMouse), "-");
    // The frame that hits nothing must still reach the mouse dispatcher with null, or the button
    // would never hear that the pointer has left.
    EXPECT_EQ(moves, (Log{"enter", "leave"}));
}

// The latest hit lives in a static: a manager going away lets go of its screen's control, or the control would
// outlive its scene.
TEST_F(InputManager, ADisabledManagerLetsGoOfTheControlUnderTheMouse)
{
    Build();
    PointAt(0.4f, 0.3f);
    Frame();
    ASSERT_EQ(NameOf(dfInputManager::ControlUnderMouse), "ButtonA");
    // No frame runs between this and the check, so the control has to be released by the disabling
    // itself.
    m_Manager->set_enabled(false);
    EXPECT_EQ(NameOf(dfInputManager::ControlUnderMouse), "-");
}

TEST_F(InputManager, ATouchFrameRunsNoMouseDispatch)
{
    Build();
    int entered = 0;
    m_ButtonA->MouseEnter.Add(
        dfMouseEventHandler::FromCallable([&](Ref<dfControl>, Ref<dfMouseEventArgs>) { ++entered; }));
    Ref<guikittest::InputFixtureTouchSource> source = AddTouchSource(0, 1);
    PointAt(0.4f, 0.3f);
    Frame();
    EXPECT_EQ(entered, 0);
    // The pointer has been over the button since before the first frame. Once the touch is gone,
    // the next frame dispatches the mouse and the enter arrives.
    source->count = 0;
    Frame();
    EXPECT_EQ(entered, 1);
}

TEST_F(InputManager, AControlOutsideTheManagerIsNeverPicked)
{
    Build();
    // A second manager on the clipping panel's object: the buttons lie outside it.
    Ref<dfInputManager> inner = managed::As<dfInputManager>(
        m_ClipPanel->get_gameObject()->AddComponent(managed::TypeOf<dfInputManager>()));
    // Skips the frame and gives either manager the hits of the same kind of cast, so a difference
    // in the result comes from the manager's own filter.
    auto pickAt = [&](const Ref<dfInputManager>& manager, float x, float y) {
        const VelmoEngine::Ray ray = m_Camera->ScreenPointToRay(ScreenOf(x, y));
        return NameOf(manager->FindControl(dfInputManager::CastSorted(*m_Camera, ray)));
    };
    EXPECT_EQ(pickAt(m_Manager, 0.4f, 0.3f), "ButtonA");
    EXPECT_EQ(pickAt(inner, 0.4f, 0.3f), "-");
    EXPECT_EQ(pickAt(inner, 2.9f, 0.9f), "Clipped");
    // A null hit array counts as no hits.
    EXPECT_EQ(NameOf(inner->FindControl(nullptr)), "-");
}

TEST_F(InputManager, HitsSortByDistanceKeepingTheEnginesOrderForEqualOnes)
{
    Build();
    const VelmoEngine::Ray ray = m_Camera->ScreenPointToRay(ScreenOf(0.8f, 0.6f));
    Ref<dfInputManager::HitArray> hits = dfInputManager::CastSorted(*m_Camera, ray);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->GetLength(), 3);  // the panel and both buttons, all in one plane
    // The same ray cast straight through the physics gives the order before sorting. The three
    // distances are equal, so the sort must leave that order alone.
    Ref<dfInputManager::HitArray> engine = VelmoEngine::Physics::RaycastAll(
        ray, m_Camera->get_farClipPlane() - m_Camera->get_nearClipPlane(), m_Camera->get_cullingMask());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ((*hits)[i].m_Collider.Get(), (*engine)[i].m_Collider.Get()) << i;
    VelmoEngine::RaycastHit near, far;
    near.m_Distance = 1.0f;
    // The next float after 1, the smallest difference there is at this size. The comparison has to
    // see it, so it cannot round or allow a tolerance.
    far.m_Distance = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(dfInputManager::CompareHits(near, far), -1);
    EXPECT_EQ(dfInputManager::CompareHits(far, near), 1);
    EXPECT_EQ(dfInputManager::CompareHits(near, near), 0);
}

TEST_F(InputManager, TheRootsHitTestWithoutACameraFindsNothing)
{
    Build();
    // The root's own camera is cleared here, not the manager's, as the hit test is a method of the
    // root.
    m_Root->renderCamera.Reset();
    EXPECT_EQ(HitTestAt(0.4f, 0.3f), "-");
}

// ---- Keys from the GUI's event --------------------------------------------------------------------------------

TEST_F(InputManager, KeyEventsGoToTheFocusedControlWithTheirModifiersAndCharacter)
{
    struct Row
    {
        const char* name;
        int32_t type, key, modifiers;
        std::function<void(InputManager&)> arrange;
        Log expected;
    };
    // Characters come from the key code: 32 and 97 give one, 31 and the arrow 273 do not. Shift
    // turns 97 into A, while control leaves 99 as a small c.
    const Row rows[] = {
        {"a", 4, 97, 0, {}, {"ButtonA KeyDown 97 a"}},
        {"shift+a", 4, 97, 1, {}, {"ButtonA KeyDown 97 A +s"}},
        {"control", 4, 99, 2, {}, {"ButtonA KeyDown 99 c +c"}},
        {"command counts as control", 4, 99, 8, {}, {"ButtonA KeyDown 99 c +c"}},
        {"alt, key up", 5, 120, 4, {}, {"ButtonA KeyUp 120 x +a"}},
        {"up arrow: no character", 4, 273, 1, {}, {"ButtonA KeyDown 273 +s"}},
        {"space, the first character key", 4, 32, 0, {}, {"ButtonA KeyDown 32  "}},
        {"31: no character", 4, 31, 0, {}, {"ButtonA KeyDown 31"}},
        {"key code 0: nothing", 4, 0, 0, {}, {}},
        {"a mouse event: nothing", 0, 97, 0, {}, {}},
        {"no focus: nothing", 4, 97, 0, [](InputManager&) { dfGUIManager::SetFocus(nullptr); }, {}},
        {"focused control not enabled: nothing", 4, 97, 0,
         [](InputManager& t) { t.m_ButtonA->set_IsEnabled(false); }, {}},
        {"no current event: nothing", 4, 97, 0, [](InputManager&) { VelmoEngine::Event::SetCurrent(nullptr); }, {}},
    };
    BindEventFakes();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        BindEventFakes();
        Build();
        dfGUIManager::SetFocus(m_ButtonA);
        s_Event = {row.type, row.key, row.modifiers};
        // The object carries no values of its own here; it has to exist because the manager looks
        // for a current event before reading anything.
        VelmoEngine::Event::SetCurrent(managed::New<VelmoEngine::Event>());
        if (row.arrange)
            row.arrange(*this);
        m_Log.clear();
        // Called directly and without a frame, so neither typed characters nor the joystick can
        // add to the log.
        m_Manager->OnGUI();
        EXPECT_EQ(m_Log, row.expected);
        EXPECT_EQ(s_Event.type, row.type) << "the event is not used";
    }
}

TEST_F(InputManager, AFocusedControlOutsideTheManagerGetsNoKeysCharactersOrJoystick)
{
    Build();
    BindEventFakes();
    Ref<dfInputManager> inner = managed::As<dfInputManager>(
        m_ClipPanel->get_gameObject()->AddComponent(managed::TypeOf<dfInputManager>()));
    // A manager without a render camera does nothing in a frame, and the empty log would then
    // prove nothing about the focus.
    inner->set_RenderCamera(m_Camera);
    // This has to come before Busy: disabling a manager takes the focus from its controls, and the
    // focus must be on button A for the test.
    m_Manager->set_enabled(false);
    Busy();
    // Busy turns the joystick on for m_Manager alone.
    inner->set_UseJoystick(true);
    s_Event = {4, 97, 0};
    VelmoEngine::Event::SetCurrent(managed::New<VelmoEngine::Event>());
    // Keys arrive through OnGUI, characters and the joystick through the frame, so both are run
    // before the log is checked.
    inner->OnGUI();
    Frame();
    EXPECT_EQ(m_Log, Log{});
    // The counter-check: with the focus on a control inside the inner manager, the same character
    // is delivered.
    dfGUIManager::SetFocus(m_Clipped);
    FakeInput::State().inputString = "x";
    Frame();
    EXPECT_EQ(m_Log, Log{"Clipped KeyPress 120 x"});
}

// ---- Joystick -------------------------------------------------------------------------------------------------

class InputManagerJoystick : public InputManager
{
public:
    // Being virtual, this also runs when a table test calls SetUp for a new row, so every row
    // starts with the focus on A and the stick at rest.
    void SetUp() override
    {
        InputManager::SetUp();
        Build();
        dfGUIManager::SetFocus(m_ButtonA);
        m_Manager->set_UseJoystick(true);
        // Nothing lies under this point, so the mouse adds no events to the log.
        PointAt(3.9f, 0.1f);
        // A frame with the stick at rest: the next deflection steps at once.
        Frame();
        m_Log.clear();
    }
    // The axes keep their values from frame to frame until set again; ending a frame clears typed
    // text and key changes but not them.
    static void Stick(float h, float v)
    {
        FakeInput::State().axes["Horizontal"] = h;
        FakeInput::State().axes["Vertical"] = v;
    }
};

TEST_F(InputManagerJoystick, AHeldStickStepsAtOnceThenWhenMoreThanTheIntervalHasPassed)
{
    Stick(1, 0);
    Frame();  // t
    EXPECT_EQ(m_Log, Log{"ButtonA KeyDown 275"});
    AdvanceTime(0.05);
    // 0.1 after the first step is still too early, 0.2 is late enough.
    Frame();  // t + 0.1
    EXPECT_EQ(m_Log.size(), 1u);
    AdvanceTime(0.05);
    Frame();  // t + 0.2
    EXPECT_EQ(m_Log, (Log{"ButtonA KeyDown 275", "ButtonA KeyDown 275"}));
    // Back to the centre: the next deflection steps at once.
    Stick(0, 0);
    Frame();  // t + 0.25
    Stick(-1, 0);
    // Only 0.1 has passed since the last step, the gap that was too short before. The step comes
    // because the frame at the centre ended the wait.
    Frame();  // t + 0.3
    EXPECT_EQ(m_Log, (Log{"ButtonA KeyDown 275", "ButtonA KeyDown 275", "ButtonA KeyDown 276"}));
}

TEST_F(InputManagerJoystick, Deflections)
{
    struct Row
    {
        float h, v;
        Log expected;
    };
    // A deflection of exactly 0.5 counts and 0.49 does not. Right is 275, left 276, up 273 and
    // down 274, and with both axes deflected the horizontal key comes first.
    const Row rows[] = {
        {1, -1, {"ButtonA KeyDown 275", "ButtonA KeyDown 274"}},
        {-0.5f, 0.5f, {"ButtonA KeyDown 276", "ButtonA KeyDown 273"}},
        {0.49f, 0, {}},
        {0, -0.7f, {"ButtonA KeyDown 274"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.h) + ", " + std::to_string(row.v));
        // A frame at the centre between rows ends the wait left by the previous deflection, so
        // each row's step comes at once.
        Stick(0, 0);
        AdvanceTime(1.0);
        Frame();
        m_Log.clear();
        Stick(row.h, row.v);
        Frame();
        EXPECT_EQ(m_Log, row.expected);
    }
}

TEST_F(InputManagerJoystick, TheClickButton)
{
    struct Row
    {
        const char* name;
        int32_t clickButton;
        // Empty in the rows where nothing happens between the press and the release.
        std::function<void(InputManagerJoystick&)> between;  // after the press's frame
        Log expected;
    };
    // A click needs the focus to be on the same control at the press and at the release. The up
    // goes to whichever control has the focus at the release.
    const Row rows[] = {
        {"pressed and released on one control: down, key, click, up", 351, {},
         {"ButtonA MouseDown", "ButtonA KeyDown 351", "ButtonA Click", "ButtonA MouseUp"}},
        {"the focus moved in between: the up without a click goes to the new one", 351,
         [](InputManagerJoystick& t) { dfGUIManager::SetFocus(t.m_ButtonB); },
         {"ButtonA MouseDown", "ButtonA KeyDown 351", "ButtonB MouseUp"}},
        {"click button 0: the key only", 0, {}, {"ButtonA KeyDown 351"}},
        {"another click button: 351 is a joystick key", 352, {}, {"ButtonA KeyDown 351"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        m_Manager->set_JoystickClickButton(row.clickButton);
        FakeInput::State().keysDown.insert(351);
        FakeInput::State().keysHeld.insert(351);
        Frame();
        if (row.between)
            row.between(*this);
        // Held keys outlast the end of a frame, so a release is made by hand: out of the held set
        // and into the one for keys going up.
        FakeInput::State().keysHeld.erase(351);
        FakeInput::State().keysUp.insert(351);
        Frame();
        EXPECT_EQ(m_Log, row.expected);
        // The control remembered from the press must be forgotten after the release, whether or
        // not a click came of it.
        EXPECT_FALSE(m_Manager->buttonDownTarget);
    }
}

TEST_F(InputManagerJoystick, TheClickUsesTheControlsCentreOnScreen)
{
    // Keeps the arguments alive after the handler returns, so they can be examined once the frame
    // is over.
    Ref<dfMouseEventArgs> down;
    m_ButtonA->MouseDown.Add(dfMouseEventHandler::FromCallable([&](Ref<dfControl>, Ref<dfMouseEventArgs> args) {
        down = args;
    }));
    FakeInput::State().keysDown.insert(351);
    Frame();
    ASSERT_TRUE(down);
    EXPECT_EQ(down->Buttons, dfMouseButtons::Left);
    EXPECT_EQ(down->Clicks, 0);
    EXPECT_EQ(down->WheelDelta, 0.0f);
    // Button A spans 0.2 .. 1.2 by 0.2 .. 0.8: its centre is window pixel (70, 150).
    EXPECT_NEAR(down->Position.x, 70.0f, 0.01f);
    EXPECT_NEAR(down->Position.y, 150.0f, 0.01f);
    // The arguments also carry a ray through that point, running into the scene.
    EXPECT_GT(down->Ray.direction.z, 0.0f);
}

TEST_F(InputManagerJoystick, JoystickButtonsGoDownInAscendingOrderWhileTheStickStillNavigates)
{
    m_Manager->set_JoystickClickButton(0);
    // 350 and 369 are the ends of the range read as joystick buttons; 349 and 370 lie just outside
    // and must not show up. The fake answers one code at a time, so the ascending order is the
    // manager's.
    FakeInput::State().keysDown = {369, 350, 370, 349};
    Stick(1, 0);
    Frame();
    EXPECT_EQ(m_Log, (Log{"ButtonA KeyDown 275", "ButtonA KeyDown 350", "ButtonA KeyDown 369"}));
}

// ---- Disable --------------------------------------------------------------------------------------------------

TEST_F(InputManager, DisablingTheManagerTakesTheFocusOnlyFromItsOwnControls)
{
    Build();
    Ref<dfInputManager> inner = managed::As<dfInputManager>(
        m_ClipPanel->get_gameObject()->AddComponent(managed::TypeOf<dfInputManager>()));
    dfGUIManager::SetFocus(m_ButtonA);
    // Button A lies outside the clipping panel, so the inner manager has no claim on it and the
    // focus stays.
    inner->set_enabled(false);
    EXPECT_EQ(NameOf(dfGUIManager::get_FocusedControl()), "ButtonA");
    m_Manager->set_enabled(false);
    EXPECT_EQ(NameOf(dfGUIManager::get_FocusedControl()), "-");
}

} // namespace inputmanagertests
