// The scroll panel: clamped and rounded scroll positions, dragging, momentum, the wheel, the flow layout,
// scrolling a control into view, scroll bars in step, and the cases without an eligible child.
#include "GuiKit/Controls/dfScrollPanel.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/ScrollTestSupport.h"

#include "ScriptApi/Core/Time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ScrollPanelTestsLocal {

using namespace GuiKit;
using managed::Ref;
using scrolltest::Heard;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Drives a dfScrollPanel through its setters and event handlers and checks where the panel and its
// children end up. Build makes a panel with its children and lets a frame initialise them, and the
// test then acts on the shared panel and children members, calling Step where an effect is due in
// a later frame. A second Build in a table loop points those members at new controls without
// destroying the old ones, so each case starts from an unscrolled panel. Pointer supplies the
// mouse events, whose position and movement are set independently of each other.
class ScrollPanelTest : public guikittest::GuiKitTest
{
protected:
    // A 100 x 100 panel, initialised (one frame), with one child per size placed at the given positions.
    void Build(const std::vector<std::pair<Vector3, Vector2>>& content, Vector2 size = Vector2(100, 100))
    {
        panel = AddControl<dfScrollPanel>();
        children.clear();
        for (size_t i = 0; i < content.size(); ++i)
            children.push_back(AddControl<dfControl>(panel));
        // Sizes and positions are set after this frame, on an initialised panel. It also means
        // that a scroll bar attached after Build counts as attached after initialisation, which
        // matters for whether the bar can scroll the panel.
        Step();
        panel->set_Size(size);
        for (size_t i = 0; i < content.size(); ++i)
        {
            children[i]->set_Size(content[i].second);
            children[i]->set_RelativePosition(content[i].first);
        }
    }

    // The event is made for the point (50, 50) of the panel, but its position is then overwritten,
    // so a test controls exactly the numbers the panel compares. The position and the move delta
    // need not agree: the drag test moves the pointer by 1 pixel with a delta of 1000.
    Ref<dfMouseEventArgs> Pointer(Vector2 position, Vector2 moveDelta = Vector2())
    {
        Ref<dfMouseEventArgs> args = scrolltest::MouseAt(panel, panel, 50, 50);
        args->set_Position(position);
        args->set_MoveDelta(moveDelta);
        return args;
    }

    Ref<dfScrollPanel> panel;
    std::vector<Ref<dfControl>> children;
};

TEST_F(ScrollPanelTest, ScrollPositionIsClampedToTheContentAndRoundedHalfToEven)
{
    struct Case
    {
        Vector2 content;
        Vector2 set;  // x 2^31 or y 2^31: the scroll-to-end operations
        Vector2 expected;
    };
    // A float holds 2^31 exactly, and it is one more than the largest int32_t, so the clamp has to
    // cope with a value that does not fit that type.
    const float far = 2147483648.0f;
    // The limit on each axis is the content less the view: 300 - 100 = 200 across and 200 - 100 =
    // 100 down. Halves go to the even neighbour, so 10.5 becomes 10 while 3.5 becomes 4.
    const Case cases[] = {
        {Vector2(300, 200), Vector2(10.5f, 3.5f), Vector2(10, 4)},
        {Vector2(300, 200), Vector2(-5, -5), Vector2(0, 0)},
        {Vector2(300, 200), Vector2(1000, 1000), Vector2(200, 100)},
        {Vector2(300, 200), Vector2(far, far), Vector2(200, 100)},
        {Vector2(100, 100), Vector2(30, far), Vector2(0, 0)},  // content as large as the view
    };
    for (const Case& c : cases)
    {
        Build({{Vector3(0, 0, 0), c.content}});
        panel->set_ScrollPosition(c.set);
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, c.expected.x) << "set " << c.set.x << ", " << c.set.y;
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, c.expected.y) << "set " << c.set.x << ", " << c.set.y;
        // The children moved by the scroll.
        EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().x, -c.expected.x);
        // An expected 0 turns into -0 here, which compares equal to 0.
        EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().y, -c.expected.y);
    }
}

TEST_F(ScrollPanelTest, ScrollPositionReachesObserversEvenWhenUnchanged)
{
    Build({{Vector3(0, 0, 0), Vector2(300, 200)}});
    // The observer sits on the root's game object, not the panel's, and is not subscribed to any
    // event here, so the notification has to travel beyond the panel to be heard.
    Ref<scrolltest::ValueObserver> observer = managed::As<scrolltest::ValueObserver>(
        m_Root->get_gameObject()->AddComponent(managed::TypeOf<scrolltest::ValueObserver>()));
    ASSERT_TRUE(observer);
    panel->set_ScrollPosition(Vector2(20, 10));
    panel->set_ScrollPosition(Vector2(20, 10));
    // Stops the test before heard[1] is read if the second, unchanged assignment was not
    // announced.
    ASSERT_EQ(observer->heard.size(), 2u);
    EXPECT_EQ(observer->heard[1], "dfScrollPanel 20.000000,10.000000");
}

TEST_F(ScrollPanelTest, ScrollOperationsGoToTheEnds)
{
    Build({{Vector3(0, 0, 0), Vector2(300, 200)}});
    // The two calls also show that each keeps the other axis: the position goes to (0, 100) and
    // then to (200, 100). The way back passes (200, 0).
    panel->ScrollToBottom();
    panel->ScrollToRight();
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, 200);
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, 100);
    panel->ScrollToTop();
    panel->ScrollToLeft();
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, 0);
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, 0);
}

TEST_F(ScrollPanelTest, AssigningTheSamePositionStillNotifies)
{
    Build({{Vector3(0, 0, 0), Vector2(300, 200)}});
    panel->set_ScrollPosition(Vector2(20, 20));
    // Subscribed after the first assignment, so the one value counted below comes from the
    // repeated assignment.
    Heard<Vector2> heard;
    panel->add_ScrollPositionChanged(heard.Handler());
    const int32_t version = panel->get_Version();
    panel->set_ScrollPosition(Vector2(20, 20));
    ASSERT_EQ(heard.values.size(), 1u);
    EXPECT_FLOAT_EQ(heard.values[0].x, 20);
    // The position is the same, so the changed version is the sign that the panel was marked for
    // redrawing. The check asks for a different version, not for an increase of one.
    EXPECT_NE(panel->get_Version(), version) << "invalidated";
}

TEST_F(ScrollPanelTest, DraggingScrollsOnlyBeyondEightPixelsAndLeavesHalfTheMoveAsMomentum)
{
    Build({{Vector3(0, 0, 0), Vector2(300, 200)}});
    panel->set_UseScrollMomentum(true);
    // The press fixes the point from which the eight pixels are measured. The distance comes from
    // the event positions, not from the deltas, which are far larger than eight throughout.
    panel->OnMouseDown(Pointer(Vector2(100, 100)));
    // The virtual screen is 4 pixels wide on a 400-pixel camera: a move of 1000 camera pixels is 10.
    panel->OnMouseMove(Pointer(Vector2(108, 100), Vector2(-1000, 500)));
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, 0) << "8 pixels from the start: no scroll";
    // At 9 pixels the drag begins, with this event's delta alone: 1000 * 4 / 400 = 10 across and
    // 500 * 4 / 400 = 5 down. Had the held-back move been saved up, x would be 20. A delta to the
    // left raises the scroll position.
    panel->OnMouseMove(Pointer(Vector2(109, 100), Vector2(-1000, 500)));
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, 10);
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, 5);
    // Half of the 10 and 5 just scrolled. The 2.5 shows that momentum is not rounded as the scroll
    // position is.
    EXPECT_FLOAT_EQ(panel->scrollMomentum.x, 5);
    EXPECT_FLOAT_EQ(panel->scrollMomentum.y, 2.5f);

    panel->OnMouseUp(Pointer(Vector2(109, 100)));
    // The frame after the release adds the whole momentum, 10 + 5 = 15, and shrinks it afterwards;
    // shrinking first would leave x below 15.
    Step();
    // Read after Step, so it is the time of the frame that applied the decay. With a frame of 0.05
    // s, for example, the factor is 0.9 and a momentum of 5 falls to 4.5.
    const float decay = 0.95f - VelmoEngine::Time::get_deltaTime();
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, 15);
    EXPECT_NEAR(panel->scrollMomentum.x, 5 * decay, 1e-4);
}

TEST_F(ScrollPanelTest, ATouchMoveScrollsWithoutAPressBeforeIt)
{
    Build({{Vector3(0, 0, 0), Vector2(300, 200)}});
    panel->OnMouseEnter(Pointer(Vector2(100, 100)));
    // The touch goes through the same OnMouseMove as a mouse event, so the type of the arguments
    // is what lets it scroll without a press.
    Ref<dfTouchEventArgs> touch = managed::New<dfTouchEventArgs>(panel);
    touch->set_Position(Vector2(120, 100));
    touch->set_MoveDelta(Vector2(-1000, 500));
    panel->OnMouseMove(touch);
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, 10);
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, 5);
    EXPECT_TRUE(touch->get_Used());

    // A mouse move without a press does not scroll.
    panel->OnMouseMove(Pointer(Vector2(140, 100), Vector2(-1000, 500)));
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, 10);
}

TEST_F(ScrollPanelTest, WheelScrollsTenPixelsAgainstTheDeltaWithoutScrollBars)
{
    struct Case
    {
        dfScrollPanel::LayoutDirection axis;
        float delta;
        Vector2 expected;  // from (50, 50)
    };
    const Case cases[] = {
        {dfScrollPanel::LayoutDirection::Horizontal, 1, Vector2(40, 50)},
        {dfScrollPanel::LayoutDirection::Vertical, 1, Vector2(50, 40)},
        {dfScrollPanel::LayoutDirection::Vertical, -2, Vector2(50, 70)},
    };
    for (const Case& c : cases)
    {
        Build({{Vector3(0, 0, 0), Vector2(300, 200)}});
        // Starting at (50, 50) leaves room in both directions below the limits of 200 and 100, so
        // clamping cannot hide a wrong step.
        panel->set_ScrollPosition(Vector2(50, 50));
        panel->set_WheelScrollDirection(c.axis);
        Ref<dfMouseEventArgs> args = Pointer(Vector2(0, 0));
        args->set_WheelDelta(c.delta);
        // The step is 10 pixels times the delta, subtracted: 50 - 10 * 1 = 40, and 50 - 10 * -2 =
        // 70. The other axis stays at 50.
        panel->OnMouseWheel(args);
        EXPECT_TRUE(args->get_Used());
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, c.expected.y);
    }
}

TEST_F(ScrollPanelTest, ArrowKeysScrollByTheBarsLineStepOnlyWhenAsked)
{
    struct Case
    {
        bool enabled;
        int32_t key;
        Vector2 expected;  // from (50, 50); the vertical bar's LineStep is 7, no horizontal bar (1)
    };
    const Case cases[] = {
        {true, scrolltest::kLeft, Vector2(49, 50)}, {true, scrolltest::kRight, Vector2(51, 50)},
        {true, scrolltest::kUp, Vector2(50, 43)},   {true, scrolltest::kDown, Vector2(50, 57)},
        {false, scrolltest::kDown, Vector2(50, 50)},
    };
    for (const Case& c : cases)
    {
        Build({{Vector3(0, 0, 0), Vector2(300, 200)}});
        Ref<dfScrollbar> vertical = AddControl<dfScrollbar>();
        vertical->set_LineStep(7);
        // The panel takes the step of 7 from this bar for up and down, giving 43 and 57. Left and
        // right have no bar and fall back to 1, giving 49 and 51.
        panel->set_VerticalScrollbar(vertical);
        panel->set_ScrollWithArrowKeys(c.enabled);
        panel->set_ScrollPosition(Vector2(50, 50));
        Ref<dfKeyEventArgs> args = scrolltest::Key(panel, c.key);
        panel->OnKeyDown(args);
        // With arrow keys turned off the event must stay unused, so that another control can still
        // act on the key.
        EXPECT_EQ(args->get_Used(), c.enabled);
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().x, c.expected.x) << "key " << c.key;
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, c.expected.y) << "key " << c.key;
    }
}

TEST_F(ScrollPanelTest, ClippingPlanesSitOnTheInsetRectangle)
{
    Build({});
    // Without ClipChildren there are no planes at all: the result is null, not an empty array.
    EXPECT_FALSE(panel->GetClippingPlanes());
    Ref<VelmoEngine::RectOffset> inset = VelmoEngine::RectOffset::Create();
    inset->set_left(10);
    inset->set_right(20);
    inset->set_top(30);
    inset->set_bottom(40);
    panel->set_ScrollInset(inset);
    panel->set_ClipChildren(true);
    Ref<dfControl::PlaneArray> planes = panel->GetClippingPlanes();
    ASSERT_TRUE(planes);
    // One point on each edge, in the order of the planes: left 10, right 100 - 20 = 80, bottom 100
    // - 40 = 60, top 30.
    const Vector2 edges[] = {Vector2(10, 50), Vector2(80, 50), Vector2(50, 60), Vector2(50, 30)};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR((*planes)[i].GetDistanceToPoint(scrolltest::WorldAt(panel, edges[i].x, edges[i].y)), 0, 1e-4)
            << "plane " << i;
        // The distance above cannot tell which way a plane faces. The point (50, 45) is in the
        // middle of the inset rectangle vertically and inside it horizontally, so being on the
        // positive side of all four means that they face inwards.
        EXPECT_TRUE((*planes)[i].GetSide(scrolltest::WorldAt(panel, 50, 45))) << "plane " << i;
    }
}

TEST_F(ScrollPanelTest, FitToContentsAndCenterChildControls)
{
    Build({{Vector3(10, 10, 0), Vector2(50, 20)}, {Vector3(100, 0, 0), Vector2(30, 30)}});
    // With AutoReset on, the panel may shift its children back to the inset. It is turned off
    // first and the positions are then set again, so the sums below rest on known places.
    panel->set_AutoReset(false);
    children[0]->set_RelativePosition(Vector3(10, 10, 0));
    children[1]->set_RelativePosition(Vector3(100, 0, 0));
    Ref<VelmoEngine::RectOffset> inset = VelmoEngine::RectOffset::Create();
    inset->set_right(5);
    inset->set_bottom(7);
    // Assigned to the field, past set_ScrollInset, so no setter logic runs before FitToContents
    // reads it.
    panel->scrollInset = inset;
    panel->FitToContents();
    // The furthest right edge is 100 + 30 = 130, plus the right inset 5. Both children end at 30
    // down (10 + 20 and 0 + 30), plus the bottom inset 7.
    EXPECT_FLOAT_EQ(panel->get_Size().x, 135);
    EXPECT_FLOAT_EQ(panel->get_Size().y, 37);
    panel->set_Size(Vector2(200, 100));
    // Both children are stacked at the origin with the same size, so the group to be centred is 50
    // x 20.
    children[0]->set_RelativePosition(Vector3(0, 0, 0));
    children[1]->set_RelativePosition(Vector3(0, 0, 0));
    children[1]->set_Size(Vector2(50, 20));
    panel->CenterChildControls();
    // (200 - 50) / 2 = 75 and (100 - 20) / 2 = 40. The insets of 5 and 7 take no part in the
    // centring.
    EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().x, 75);
    EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().y, 40);
}

TEST_F(ScrollPanelTest, WrappingFlowStartsARowWhereAChildReachesTheEdge)
{
    Build({{Vector3(0, 0, 0), Vector2(50, 20)}, {Vector3(0, 0, 0), Vector2(50, 30)}, {Vector3(0, 0, 0), Vector2(40, 20)}});
    panel->set_WrapLayout(true);
    // No frame runs before the positions are read, so the flow must already be in place here, with
    // wrapping chosen beforehand.
    panel->set_AutoLayout(true);
    struct Case
    {
        size_t child;
        Vector2 position;
    };
    // The second child would end at 50 + 50 = 100, exactly the panel's width, and that already
    // wraps it to y 20. The third ends at 50 + 40 = 90 and stays beside it.
    const Case cases[] = {{0, Vector2(0, 0)}, {1, Vector2(0, 20)}, {2, Vector2(50, 20)}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(children[c.child]->get_RelativePosition().x, c.position.x) << "child " << c.child;
        EXPECT_FLOAT_EQ(children[c.child]->get_RelativePosition().y, c.position.y) << "child " << c.child;
    }
}

TEST_F(ScrollPanelTest, AutoLayoutPutsAMovedChildBackIntoTheFlowByTheNextFrame)
{
    Build({{Vector3(0, 0, 0), Vector2(50, 20)}, {Vector3(0, 0, 0), Vector2(40, 20)}});
    panel->set_AutoLayout(true);
    // Pushes the child out of the flow by hand. The layout returns it to x 50, right behind the
    // 50-wide first child, on the first row.
    children[1]->set_RelativePosition(Vector3(7, 60, 0));
    panel->Invalidate();
    Step();
    EXPECT_FLOAT_EQ(children[1]->get_RelativePosition().x, 50);
    EXPECT_FLOAT_EQ(children[1]->get_RelativePosition().y, 0);
}

TEST_F(ScrollPanelTest, ScrollIntoViewMovesTheLeastThatShowsTheControl)
{
    struct Case
    {
        Vector3 position;  // of the target, in content pixels at scroll (0, 40)
        Vector2 expected;
    };
    // At scroll 40 the view covers 40 to 140. A target from 120 to 140 therefore just fits, while
    // one from 150 to 170 needs 170 - 100 = 70.
    const Case cases[] = {
        {Vector3(0, 40, 0), Vector2(0, 40)},    // top edge on the view's: inside
        {Vector3(0, 120, 0), Vector2(0, 40)},   // bottom edge on the view's: inside
        {Vector3(0, 10, 0), Vector2(0, 10)},    // above: its top goes to the top
        {Vector3(0, 150, 0), Vector2(0, 70)},   // below: its bottom goes to the bottom
    };
    for (const Case& c : cases)
    {
        // The 400-high first child puts the scroll limit at 300, well clear of the expected
        // positions. The target is placed while the scroll is still 0, so its position is also its
        // place in the content.
        Build({{Vector3(0, 0, 0), Vector2(100, 400)}, {c.position, Vector2(20, 20)}});
        panel->set_ScrollPosition(Vector2(0, 40));
        panel->ScrollIntoView(children[1]);
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, c.expected.y) << "target y " << c.position.y;
    }
}

TEST_F(ScrollPanelTest, FocusingAChildBelowTheViewScrollsItIntoView)
{
    Build({{Vector3(0, 0, 0), Vector2(100, 400)}, {Vector3(0, 150, 0), Vector2(20, 20)}});
    panel->set_ScrollPosition(Vector2(0, 40));
    children[1]->set_CanFocus(true);
    // ScrollIntoView is not called here: the panel has to react to the focus change of its child
    // by itself.
    children[1]->Focus();
    // Without focus the scroll check would fail for a reason unrelated to scrolling, so the test
    // stops here first.
    ASSERT_TRUE(children[1]->get_HasFocus());
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, 70);
}

TEST_F(ScrollPanelTest, ScrollIntoViewOfAControlOutsideThePanelDoesNothing)
{
    Build({{Vector3(0, 0, 0), Vector2(100, 400)}});
    panel->set_ScrollPosition(Vector2(0, 40));
    // Added without the panel as its parent, so it has no place in the panel's content to scroll
    // to.
    Ref<dfControl> outside = AddControl<dfControl>();
    Step();
    outside->set_Size(Vector2(20, 20));
    panel->ScrollIntoView(outside);
    EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, 40);
}

TEST_F(ScrollPanelTest, RemovingAChildWithoutAutoLayoutLeavesTheOthersInPlace)
{
    Build({{Vector3(0, 0, 0), Vector2(50, 50)}, {Vector3(60, 0, 0), Vector2(50, 300)}});
    Ref<dfScrollbar> vertical = AddControl<dfScrollbar>();
    panel->set_VerticalScrollbar(vertical);
    // A bar attached after initialisation still receives its range from the panel: the second
    // child's height of 300.
    EXPECT_FLOAT_EQ(vertical->get_MaxValue(), 300);
    panel->RemoveControl(children[1]);
    EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().x, 0);
    // The remaining child is 50 high, less than the view, so the maximum is the view's height of
    // 100 and equals the page size: nothing is left to scroll.
    EXPECT_FLOAT_EQ(vertical->get_MaxValue(), 100);
    EXPECT_FLOAT_EQ(vertical->get_PageSize(), 100);
}

TEST_F(ScrollPanelTest, ABarSetBeforeInitialisationScrollsThePanelOneSetAfterDoesNot)
{
    for (const bool before : {true, false})
    {
        // The panel is put together by hand because Build runs the initialising frame before it
        // returns, too late for the case with the bar set first.
        panel = AddControl<dfScrollPanel>();
        Ref<dfControl> child = AddControl<dfControl>(panel);
        Ref<dfScrollbar> bar = AddControl<dfScrollbar>();
        if (before)
            panel->set_VerticalScrollbar(bar);
        Step();  // LateUpdate initialises the panel
        if (!before)
            panel->set_VerticalScrollbar(bar);
        panel->set_Size(Vector2(100, 100));
        child->set_Size(Vector2(100, 300));
        // Tests the direction from bar to panel. A position of 50 lies well within the limit of
        // 300 - 100 = 200, so a result of 0 means the panel did not follow the bar.
        bar->set_Value(50);
        EXPECT_FLOAT_EQ(panel->get_ScrollPosition().y, before ? 50 : 0) << "before " << before;
    }
}

TEST_F(ScrollPanelTest, NoEnabledChildMeansNoShift)
{
    Build({{Vector3(30, 30, 0), Vector2(20, 20)}});
    children[0]->set_enabled(false);
    // With the child disabled no position enters the search for the minimum, and the largest float
    // comes back. Code that shifts children by this result has to leave them alone in that case,
    // or they would be thrown far out of range.
    EXPECT_FLOAT_EQ(panel->CalculateMinChildPosition().x, 3.4028235e38f);
    panel->set_AutoReset(false);
    panel->set_Size(Vector2(120, 120));  // the size correction
    // Called directly because AutoReset is off. The position read next covers both the resize
    // above and this reset.
    panel->Reset();
    const Vector3 position = children[0]->get_RelativePosition();
    EXPECT_FLOAT_EQ(position.x, 30);
    EXPECT_FLOAT_EQ(position.y, 30);
    // The view size must not be spoiled by the same huge starting value when no child counts.
    EXPECT_TRUE(std::isfinite(panel->CalculateViewSize().x));
}

TEST_F(ScrollPanelTest, ResetReHomesTheChildrenToTheInset)
{
    Build({{Vector3(30, 40, 0), Vector2(20, 20)}, {Vector3(50, 70, 0), Vector2(20, 20)}});
    Ref<VelmoEngine::RectOffset> inset = VelmoEngine::RectOffset::Create();
    inset->set_left(5);
    inset->set_top(6);
    panel->set_ScrollInset(inset);  // AutoReset: Reset runs
    // The children move as a group: the smallest position (30, 40) goes to the inset (5, 6), a
    // shift of (-25, -34), which takes the second child from (50, 70) to (25, 36) and keeps their
    // spacing.
    EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().x, 5);
    EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().y, 6);
    EXPECT_FLOAT_EQ(children[1]->get_RelativePosition().x, 25);
    EXPECT_FLOAT_EQ(children[1]->get_RelativePosition().y, 36);
}

TEST_F(ScrollPanelTest, AResolutionChangeReHomesTheChildrenAtTheNextLateUpdateOnlyWhenAutoReset)
{
    for (const bool autoReset : {true, false})
    {
        Build({{Vector3(0, 0, 0), Vector2(20, 20)}});
        panel->set_AutoReset(autoReset);
        // Moves the child off the origin after Build, so that a return to 0 can be told apart from
        // no movement.
        children[0]->set_RelativePosition(Vector3(30, 40, 0));
        panel->OnResolutionChanged(Vector2(400, 200), Vector2(800, 400));
        // The handler itself must not move anything yet; the frame below carries out the reset.
        EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().x, 30) << "before the frame, autoReset " << autoReset;
        Step();
        EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().x, autoReset ? 0 : 30) << "autoReset " << autoReset;
        EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().y, autoReset ? 0 : 40) << "autoReset " << autoReset;
    }
}

} // namespace ScrollPanelTestsLocal
