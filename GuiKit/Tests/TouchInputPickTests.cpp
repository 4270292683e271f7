// The touch dispatcher's pick (real ray hits, its own transparency and hierarchy tests), the control under the
// finger written per touch, the GUI event marked used at a touch-down, and bad input.
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Tests/TouchInputTestSupport.h"

#include "ScriptApi/Physics/Physics.h"

#include <functional>

namespace touchinputpicktests {

using namespace touchinputtest;

int s_Uses = 0;

// low and high cover the same screen rectangle (x 100..160, y 110..150), high drawn later; child sits in a
// parent control at screen (260..300, 70..100); cut reaches from screen x 40 to 80 out of its clipping panel,
// which ends at x 60.
class TouchPick : public TouchInputTest
{
protected:
    void SetUp() override
    {
        TouchInputTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Event_Use, [](managed::Object*) { ++s_Uses; });
        s_Uses = 0;
        low = Place("low", {100, 50}, {60, 40});
        high = Place("high", {100, 50}, {60, 40});
        parent = Place("parent", {250, 90}, {100, 60});
        child = Place("child", {10, 10}, {40, 30}, parent);
        clipper = Place<dfPanel>("clipper", {20, 120}, {40, 40});
        clipper->set_ClipChildren(true);
        cut = Place("cut", {20, 10}, {40, 20}, clipper);
        Settle();
        m_Root->UpdateRenderOrder();
    }
    void TearDown() override
    {
        VelmoEngine::Event::SetCurrent(nullptr);
        low.Reset();
        high.Reset();
        parent.Reset();
        child.Reset();
        clipper.Reset();
        cut.Reset();
        TouchInputTest::TearDown();
    }

    Ref<TouchInputManager::HitArray> HitsAt(Vector2 screen)
    {
        const VelmoEngine::Ray ray = m_Camera->ScreenPointToRay(Vector3(screen.x, screen.y, 0));
        return VelmoEngine::Physics::RaycastAll(ray, 1000.0f, -1);
    }
    Ref<dfControl> PickAt(Vector2 screen, Ref<VelmoEngine::Transform> root = nullptr)
    {
        return m_Touch->FindControl(root ? root : m_Root->get_transform(), HitsAt(screen));
    }

    Ref<dfControl> low, high, parent, child, clipper, cut;
};

// Each skip test of the touch pick, one at a time over the two stacked controls.
TEST_F(TouchPick, SkipsWhatCannotTakeATouch)
{
    struct Case
    {
        const char* what;
        std::function<void()> change, undo;
        Ref<dfControl> expected;
    };
    const Case cases[] = {
        {"both take touches: the later drawn", [] {}, [] {}, high},
        {"hidden", [&] { high->set_IsVisible(false); }, [&] { high->set_IsVisible(true); }, low},
        {"not enabled", [&] { high->set_IsEnabled(false); }, [&] { high->set_IsEnabled(true); }, low},
        {"component off", [&] { high->set_enabled(false); }, [&] { high->set_enabled(true); }, low},
        {"own alpha 2 of 255 (below 0.01)", [&] { high->color.a = 2; },
         [&] { high->color.a = 255; }, low},
        {"own alpha 3 of 255", [&] { high->color.a = 3; },
         [&] { high->color.a = 255; }, high},
        {"the lower one modal", [&] { dfGUIManager::PushModal(low); }, [] { dfGUIManager::PopModal(); }, low},
    };
    const Vector2 over = At(low, {30, 20});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        Settle();
        m_Root->UpdateRenderOrder();
        EXPECT_EQ(Name(PickAt(over)), Name(c.expected));
        c.undo();
        Settle();
    }
    EXPECT_EQ(Log(), Lines{});
}

// Only the control's own alpha counts: a child of a fully faded parent still takes the touch.
TEST_F(TouchPick, AFadedParentDoesNotHideItsChild)
{
    parent->set_Opacity(0.0f);
    Settle();
    EXPECT_EQ(Name(PickAt(At(child, {5, 5}))), "child");
    Frame({Touch(0, TouchPhase::Began, At(child, {5, 5}))});
    EXPECT_EQ(Log(), (Lines{"child Enter 0 (265,95)", "parent Enter 0 (265,95)", "child Down 0 (265,95)",
                            "parent Down 0 (265,95)"}));
}

// A part of a control that its parent's clipping cuts away takes no touch: a finger going down there is ignored.
TEST_F(TouchPick, AClippedAwayPartTakesNoTouch)
{
    EXPECT_EQ(Name(PickAt(At(cut, {5, 5}))), "cut");
    const Vector2 cutAway = At(cut, {30, 5});
    EXPECT_FALSE(PickAt(cutAway));
    Frame({Touch(0, TouchPhase::Began, cutAway)});
    Frame({Touch(0, TouchPhase::Moved, At(cut, {5, 5}))});
    Frame({Touch(0, TouchPhase::Ended, At(cut, {5, 5}))});
    EXPECT_EQ(Log(), Lines{});
}

// Only controls at or below the given root are picked; nothing hit is no pick.
TEST_F(TouchPick, PicksUnderTheGivenRootOnly)
{
    const Vector2 over = At(low, {30, 20});
    EXPECT_EQ(Name(PickAt(over, low->get_transform())), "low");
    EXPECT_EQ(Name(PickAt(At(child, {5, 5}), parent->get_transform())), "child");
    EXPECT_FALSE(PickAt(over, child->get_transform()));
    EXPECT_FALSE(PickAt({20, 20}));
    EXPECT_FALSE(m_Touch->FindControl(m_Root->get_transform(), nullptr));
    EXPECT_FALSE(m_Touch->FindControl(m_Root->get_transform(), TouchInputManager::HitArray::Create(0)));
    EXPECT_FALSE(m_Touch->FindControl(nullptr, HitsAt(over)));
}

// Hits are visited from the last to the first as the engine lists them; on equal render orders the first visited
// (the last listed) stays.
TEST_F(TouchPick, EqualRenderOrdersKeepTheLastListedHit)
{
    Ref<TouchInputManager::HitArray> hits = HitsAt(At(low, {30, 20}));
    ASSERT_EQ(hits->GetLength(), 2);
    low->renderOrder = high->renderOrder = 7;
    const VelmoEngine::RaycastHit first = (*hits)[0], second = (*hits)[1];
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "reversed" : "as listed");
        Ref<TouchInputManager::HitArray> order =
            reversed ? TouchInputManager::HitArray::Create({second, first}) : TouchInputManager::HitArray::Create({first, second});
        const VelmoEngine::RaycastHit last = (*order)[1];
        EXPECT_EQ(m_Touch->FindControl(m_Root->get_transform(), order).Get(),
                  last.get_transform()->GetComponent<dfControl>().Get());
    }
}

// The control under the finger is written for each touch of the frame, the last one's pick staying.
TEST_F(TouchPick, ControlUnderMouseIsWrittenPerTouch)
{
    Ref<dfControl> atDown;
    high->MouseDown.Add(dfMouseEventHandler::FromCallable(
        [&atDown](Ref<dfControl>, Ref<dfMouseEventArgs>) { atDown = dfInputManager::ControlUnderMouse; }));
    struct Case
    {
        const char* what;
        std::vector<dfTouchInfo> frame;
        const char* after;
    };
    const Vector2 over = At(high, {30, 20});
    const Case cases[] = {
        {"over a control, then over nothing", {Touch(0, TouchPhase::Began, over), Touch(1, TouchPhase::Began, {20, 20})}, "-"},
        {"over nothing, then over a control", {Touch(1, TouchPhase::Began, {20, 20}), Touch(0, TouchPhase::Began, over)}, "high"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Touch = managed::New<TouchInputManager>(m_Manager);
        atDown.Reset();
        Frame(c.frame);
        EXPECT_EQ(Name(atDown), "high");
        EXPECT_EQ(Name(dfInputManager::ControlUnderMouse), c.after);
        Log();
    }
}

// A finger going down on a control marks the current GUI event used; nothing else does, and without a current
// event nothing is asked.
TEST_F(TouchPick, TouchDownMarksTheCurrentGuiEventUsed)
{
    struct Case
    {
        const char* what;
        bool current;
        std::vector<std::vector<dfTouchInfo>> frames;
        int uses;
    };
    const Vector2 over = At(high, {30, 20}), beside = At(high, {40, 20});
    const Case cases[] = {
        {"down on a control", true, {{Touch(0, TouchPhase::Began, over)}}, 1},
        {"down over nothing", true, {{Touch(0, TouchPhase::Began, {20, 20})}}, 0},
        {"first seen moving", true, {{Touch(0, TouchPhase::Moved, over)}}, 0},
        {"a second finger", true,
         {{Touch(0, TouchPhase::Began, over)}, {Touch(0, TouchPhase::Stationary, over), Touch(1, TouchPhase::Began, beside)}},
         1},
        {"no current event", false, {{Touch(0, TouchPhase::Began, over)}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Touch = managed::New<TouchInputManager>(m_Manager);
        VelmoEngine::Event::SetCurrent(c.current ? managed::New<VelmoEngine::Event>() : nullptr);
        s_Uses = 0;
        for (const std::vector<dfTouchInfo>& frame : c.frames)
            Frame(frame);
        EXPECT_EQ(s_Uses, c.uses);
        Log();
    }
}

// A missing root, camera or source is refused before anything is dispatched; an empty frame and a null raycast
// do nothing.
TEST_F(TouchPick, MissingPiecesDispatchNothing)
{
    m_Source->Set({Touch(0, TouchPhase::Began, At(high, {30, 20}))});
    const auto refused =
        monotest::Raised("NullReferenceException", std::string(GuiKit::KitTexts::kTouchProcessMissingPiece));
    EXPECT_EQ(monotest::RaisedBy([&] { m_Touch->Process(nullptr, m_Camera, m_Source, false); }), refused);
    EXPECT_EQ(monotest::RaisedBy([&] { m_Touch->Process(m_Root->get_transform(), nullptr, m_Source, false); }), refused);
    EXPECT_EQ(monotest::RaisedBy([&] { m_Touch->Process(m_Root->get_transform(), m_Camera, nullptr, false); }), refused);
    Frame({});
    EXPECT_EQ(m_Touch->trackers->GetCount(), 0);
    EXPECT_EQ(Log(), Lines{});
    Ref<TouchInputManager::ControlTouchTracker> tracker =
        managed::New<TouchInputManager::ControlTouchTracker>(m_Manager, high);
    EXPECT_FALSE(tracker->Process(nullptr));
    EXPECT_FALSE(tracker->CanRaiseClick(nullptr, nullptr));
}

// A control destroyed under a finger raises nothing more; the finger stays its tracker's until it ends, the
// tracker takes no new finger, and the dispatcher goes on serving the others.
TEST_F(TouchPick, ADestroyedControlsFingerEndsQuietly)
{
    const Vector2 over = At(high, {30, 20});
    Frame({Touch(0, TouchPhase::Began, over)});
    EXPECT_EQ(Log(), (Lines{"high Enter 0 (130,130)", "high Down 0 (130,130)"}));
    Ref<TouchInputManager::ControlTouchTracker> tracker = m_Touch->trackers->GetItem(0);
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(high->get_gameObject()));
    Step();
    Frame({Touch(0, TouchPhase::Moved, At(low, {35, 20}))});
    Frame({Touch(0, TouchPhase::Ended, At(low, {35, 20}))});
    EXPECT_EQ(Log(), Lines{});
    EXPECT_EQ(tracker->get_TouchCount(), 0);
    // A destroyed control compares equal to null, yet its tracker takes no finger that is over nothing.
    Frame({Touch(2, TouchPhase::Moved, {20, 20})});
    EXPECT_FALSE(tracker->IsTrackingFinger(2));
    Frame({Touch(2, TouchPhase::Ended, {20, 20})});
    Frame({Touch(1, TouchPhase::Began, over)});
    Frame({Touch(1, TouchPhase::Ended, over)});
    EXPECT_EQ(Log(), (Lines{"low Enter 1 (130,130)", "low Down 1 (130,130)", "low Click 1 (130,130)",
                            "low Up 1 (130,130)"}));
}

// A dispatcher made without a manager clicks within the default radius and lists stored records.
TEST_F(TouchPick, WithoutAManagerTheDefaultRadiusHolds)
{
    m_Touch = managed::New<TouchInputManager>();
    const Vector2 down = At(high, {10, 10});
    for (float travel : {24.0f, 25.0f})
    {
        SCOPED_TRACE(travel);
        const Vector2 end(down.x + travel, down.y);
        Frame({Touch(0, TouchPhase::Began, down)});
        Frame({Touch(0, TouchPhase::Ended, end)});
        Lines expected = {"high Enter 0 (110,140)", "high Down 0 (110,140)"};
        if (travel < 25.0f)
            expected.push_back("high Click 0 " + Pixel(end));
        expected.push_back("high Up 0 " + Pixel(end));
        EXPECT_EQ(Log(), expected);
    }
}

} // namespace touchinputpicktests
