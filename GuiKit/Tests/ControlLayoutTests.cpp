// The base control's geometry: anchoring in both modes, nested resizing, a resolution change, the collider, and
// the size, pivot and layout-suspension edge cases.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"

#include <cmath>

namespace controllayouttests {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using A = dfAnchorStyle;

// Positions here are relative to the parent's upper-left corner with y downwards, so expected
// values can be worked out from the sizes alone.
class ControlLayout : public guikittest::GuiKitTest
{
protected:
    // A parent of the given size below the root and a child placed in it.
    Ref<dfControl> MakeParent(Vector2 size)
    {
        Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
        parent->set_Size(size);
        return parent;
    }
    // The anchor is set last, when size and position are final, so that the margins the layout
    // works from describe this placement and not a passing state.
    Ref<dfControl> MakeChild(const Ref<dfControl>& parent, Vector3 position, Vector2 size, A anchor)
    {
        Ref<dfControl> child = AddControl<dfControl>(parent, "child");
        child->set_Size(size);
        child->set_RelativePosition(position);
        child->set_Anchor(anchor);
        return child;
    }
};

// For right and bottom anchoring the gaps are kept: 100 - 10 - 30 = 60 on the right, so at width
// 200 the child moves to 200 - 60 - 30 = 110. With left and right both anchored it stretches to
// 200 - 10 - 60 = 130. Centring 50 in 101 gives 25.5, which rounds to the even 26.
TEST_F(ControlLayout, AnchoredChildFollowsItsParent)
{
    struct Case
    {
        A anchor;
        Vector3 position;
        Vector2 size;
        Vector2 parentFrom, parentTo;
        // Expected relative position after the parent has gone from parentFrom to parentTo.
        Vector3 placed;
        Vector2 sized;
    };
    const Case cases[] = {
        {A::Top | A::Left, {10, 20, 0}, {30, 40}, {100, 100}, {200, 150}, {10, 20, 0}, {30, 40}},
        {A::Top | A::Left | A::Right, {10, 20, 0}, {30, 40}, {100, 100}, {200, 150}, {10, 20, 0}, {130, 40}},
        {A::Right | A::Bottom, {10, 20, 0}, {30, 40}, {100, 100}, {200, 150}, {110, 70, 0}, {30, 40}},
        {A::Top | A::Bottom | A::Left, {10, 20, 0}, {30, 40}, {100, 100}, {200, 150}, {10, 20, 0}, {30, 90}},
        // Absolute centring wins over the edge anchors and rounds to whole pixels (halves to even).
        {A::CenterHorizontal | A::Left, {10, 20, 0}, {30, 40}, {100, 100}, {200, 150}, {85, 20, 0}, {30, 40}},
        {A::CenterHorizontal | A::CenterVertical, {10, 20, 0}, {30, 40}, {100, 100}, {200, 150}, {85, 55, 0}, {30, 40}},
        {A::CenterHorizontal | A::Top, {0, 0, 0}, {50, 10}, {100, 100}, {101, 100}, {26, 0, 0}, {50, 10}},
        // Proportional: fractions of the parent; an edge anchor wins over centring.
        {A::Proportional | A::Left | A::Right | A::Top, {25, 10, 0}, {50, 10}, {100, 100}, {200, 100}, {50, 10, 0}, {100, 10}},
        {A::Proportional | A::CenterHorizontal | A::Left | A::Top, {10, 10, 0}, {30, 10}, {100, 100}, {200, 100}, {20, 10, 0}, {30, 10}},
        {A::Proportional | A::CenterHorizontal | A::Top, {10, 10, 0}, {30, 10}, {100, 100}, {200, 100}, {85, 10, 0}, {30, 10}},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        Ref<dfControl> parent = MakeParent(c.parentFrom);
        Ref<dfControl> child = MakeChild(parent, c.position, c.size, c.anchor);
        ASSERT_EQ(child->get_Parent(), parent);
        // Only proportional rows have fractions to check, and this happens before the resize,
        // while the parent still has the size they were taken from.
        if (dfFlagExtensions::IsFlagSet(c.anchor, A::Proportional))
        {
            Ref<dfAnchorMargins> margins = child->layout->margins;
            ASSERT_TRUE(margins) << "row " << row;
            EXPECT_FLOAT_EQ(margins->Left, c.position.x / c.parentFrom.x) << "row " << row;
            // The right margin is the fraction at which the right edge lies, not the gap beside
            // it: (25 + 50) / 100 = 0.75. At width 200 the edges land on 50 and 150, so the child
            // becomes 100 wide.
            EXPECT_FLOAT_EQ(margins->Right, (c.position.x + c.size.x) / c.parentFrom.x) << "row " << row;
        }
        parent->set_Size(c.parentTo);
        const Vector3 placed = child->get_RelativePosition();
        // Compared exactly, as the results are meant to be whole pixels.
        EXPECT_EQ(placed.x, c.placed.x) << "row " << row;
        EXPECT_EQ(placed.y, c.placed.y) << "row " << row;
        EXPECT_EQ(child->get_Size().x, c.sized.x) << "row " << row;
        EXPECT_EQ(child->get_Size().y, c.sized.y) << "row " << row;
        // Removes the parent together with its child, so the next row starts without leftovers of
        // the same names.
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(parent->get_gameObject()));
        ++row;
    }
}

// Every level keeps a margin of 10 on all sides. The outer size of 300 by 250 therefore gives 280
// by 230 in the middle and 260 by 210 inside.
TEST_F(ControlLayout, NestedResizeSettles)
{
    const A all = A::Top | A::Bottom | A::Left | A::Right;
    Ref<dfControl> outer = MakeParent({200, 200});
    Ref<dfControl> middle = MakeChild(outer, {10, 10, 0}, {180, 180}, all);
    Ref<dfControl> inner = AddControl<dfControl>(middle, "inner");
    inner->set_Size({160, 160});
    inner->set_RelativePosition({10, 10, 0});
    inner->set_Anchor(all);
    Step();
    // The counters catch a layout that ends correctly but gets there in several passes. They are
    // attached after the first step, so changes made while building do not count.
    int middleSizes = 0, innerSizes = 0, innerMoves = 0;
    middle->SizeChanged.Add(dfPropertyChangedEventHandler<Vector2>::FromCallable([&](Ref<dfControl>, Vector2) { ++middleSizes; }));
    inner->SizeChanged.Add(dfPropertyChangedEventHandler<Vector2>::FromCallable([&](Ref<dfControl>, Vector2) { ++innerSizes; }));
    inner->PositionChanged.Add(dfPropertyChangedEventHandler<Vector2>::FromCallable([&](Ref<dfControl>, Vector2) { ++innerMoves; }));
    outer->set_Size({300, 250});
    // Steps twice, so that a late second layout would still show up in the counts.
    Step(2);
    EXPECT_EQ(middle->get_Size().x, 280.0f);
    EXPECT_EQ(middle->get_Size().y, 230.0f);
    EXPECT_EQ(inner->get_Size().x, 260.0f);
    EXPECT_EQ(inner->get_Size().y, 210.0f);
    EXPECT_EQ(inner->get_RelativePosition().x, 10.0f);
    EXPECT_EQ(middleSizes, 1);
    EXPECT_EQ(innerSizes, 1);
    // The inner control keeps its upper-left corner at (10, 10) in its parent and only grows, so
    // no move may be reported.
    EXPECT_EQ(innerMoves, 0);
    EXPECT_FALSE(inner->layout->HasPendingLayout());
}

// A parent side of 0 gives no fractions on that axis: its margins stay, and an axis never captured is not placed.
TEST_F(ControlLayout, ProportionalCaptureSkipsAZeroParentSide)
{
    const A anchor = A::Proportional | A::Left | A::Right | A::Top | A::Bottom;
    // The height of 0 would be the divisor for the vertical fractions, so only the horizontal ones
    // can be taken: 0.25 and 0.75.
    Ref<dfControl> parent = MakeParent({100, 0});
    Ref<dfControl> child = MakeChild(parent, {25, 5, 0}, {50, 10}, anchor);
    parent->set_Size({200, 40});
    EXPECT_EQ(child->get_RelativePosition().x, 50.0f);
    EXPECT_EQ(child->get_Size().x, 100.0f);
    EXPECT_TRUE(std::isfinite(child->get_RelativePosition().y));
    // With no vertical fractions to apply, the height set at the start survives the parent's
    // growth to 40.
    EXPECT_EQ(child->get_Size().y, 10.0f);
    Ref<dfAnchorMargins> margins = child->layout->margins;
    EXPECT_TRUE(std::isfinite(margins->Top) && std::isfinite(margins->Bottom));

    // Captured once at height 100, re-captured at height 0: the vertical fractions of the first capture stay.
    Ref<dfControl> other = MakeParent({100, 100});
    Ref<dfControl> second = MakeChild(other, {10, 20, 0}, {50, 30}, anchor);
    other->set_Size({100, 0});
    // Asks for a new capture while the height is 0. The fractions from height 100 have to remain:
    // 20 / 100 = 0.2 and (20 + 30) / 100 = 0.5.
    second->ResetLayout(false, true);
    EXPECT_FLOAT_EQ(second->layout->margins->Top, 0.2f);
    EXPECT_FLOAT_EQ(second->layout->margins->Bottom, 0.5f);
    // Shows that the kept fractions are still in use: the top lands at 0.2 * 200 = 40 and the
    // height becomes (0.5 - 0.2) * 200 = 60.
    other->set_Size({100, 200});
    EXPECT_FLOAT_EQ(second->get_RelativePosition().y, 40.0f);
    EXPECT_FLOAT_EQ(second->get_Size().y, 60.0f);
}

// The local position is scaled by old over new resolution, here 400 / 800 = 0.5, which turns (10,
// -20) into (5, -10).
TEST_F(ControlLayout, ResolutionChangeRescales)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "scaled");
    control->set_Size({20, 10});
    Step();
    // Written to the transform directly, so the position to be scaled is known exactly and no
    // control setter has a part in it.
    control->get_transform()->set_localPosition(Vector3(10, -20, 0));
    control->OnResolutionChanged(Vector2(400, 200), Vector2(800, 400));
    const Vector3 local = control->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(local.x, 5.0f);
    EXPECT_FLOAT_EQ(local.y, -10.0f);
    // The control's own copy of the position has to follow the transform, otherwise the two would
    // disagree after the rescale.
    EXPECT_EQ(control->cachedPosition.x, local.x);
}

TEST_F(ControlLayout, ColliderHitWithTheBodysCollisionsOff)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "target");
    control->set_Size({40, 20});
    Step();
    // The control hands out its collider as the general type; the size can be read only from the
    // box.
    Ref<VelmoEngine::BoxCollider> box = managed::As<VelmoEngine::BoxCollider>(control->get_collider());
    ASSERT_TRUE(box);
    ASSERT_TRUE(control->get_rigidbody());
    EXPECT_EQ(box->get_size().x, 40.0f);
    EXPECT_EQ(box->get_size().y, 20.0f);
    const Vector3 centre = control->GetCenter();
    VelmoEngine::RaycastHit hit;
    // Asks this one collider, so other objects in the scene cannot change the answer.
    EXPECT_TRUE(box->Raycast(VelmoEngine::Ray(Vector3(centre.x, centre.y, -10), Vector3(0, 0, 1)), hit, 100.0f));
    EXPECT_EQ(hit.get_collider().Get(), box.Get());
    // Half of the width is 20, so a ray 30 to the right of the centre passes beside the box.
    EXPECT_FALSE(box->Raycast(VelmoEngine::Ray(Vector3(centre.x + 30, centre.y, -10), Vector3(0, 0, 1)), hit, 100.0f));
}

TEST_F(ControlLayout, SizePivotAndSuspension)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "sized");
    control->set_Size({40, 20});
    int sizes = 0;
    control->SizeChanged.Add(dfPropertyChangedEventHandler<Vector2>::FromCallable([&](Ref<dfControl>, Vector2) { ++sizes; }));
    // Setting the size it already has must not raise the event.
    control->set_Size({40, 20});
    EXPECT_EQ(sizes, 0);
    control->set_MinimumSize({50, 30});
    EXPECT_EQ(control->get_Size().x, 40.0f);  // a bound does not re-clamp
    // Both sides are below the minimum now in force, so 10 by 10 is raised to 50 by 30.
    control->set_Size({10, 10});
    EXPECT_EQ(control->get_Size().x, 50.0f);
    EXPECT_EQ(control->get_Size().y, 30.0f);
    // A maximum of 0 means no limit on that axis: of 90 by 90 the width is cut to 60 and the
    // height stays.
    control->set_MaximumSize({60, 0});
    control->set_Size({90, 90});
    EXPECT_EQ(control->get_Size().x, 60.0f);
    EXPECT_EQ(control->get_Size().y, 90.0f);

    // The pivot moves the transform, not the upper-left corner nor the children.
    Ref<dfControl> child = AddControl<dfControl>(control, "child");
    child->set_Size({10, 10});
    child->set_RelativePosition({5, 5, 0});
    const Vector3 before = control->get_Position();
    // Taken in world space, because the transform that the child hangs from is about to move; a
    // local position would not show whether the child stayed put.
    const Vector3 childWorld = child->get_transform()->get_position();
    control->set_Pivot(dfPivotPoint::MiddleCenter);
    EXPECT_EQ(control->get_Position().x, before.x);
    EXPECT_EQ(control->get_Position().y, before.y);
    EXPECT_FLOAT_EQ(child->get_transform()->get_position().x, childWorld.x);
    EXPECT_FLOAT_EQ(child->get_transform()->get_position().y, childWorld.y);

    // Two suspensions, one resumption: still suspended; the second performs what was asked in between.
    control->SuspendLayout();
    // Suspensions are counted, so each needs its own resumption.
    control->SuspendLayout();
    control->ResumeLayout();
    EXPECT_TRUE(control->get_IsLayoutSuspended());
    // The child's layout is held back by its parent's suspension: the request is only noted as
    // pending and carried out by the last resumption.
    child->layout->PerformLayout();
    EXPECT_TRUE(child->layout->HasPendingLayout());
    control->ResumeLayout();
    EXPECT_FALSE(control->get_IsLayoutSuspended());
    EXPECT_FALSE(child->layout->HasPendingLayout());
}

// Covers a control added straight to a game object, first on its own and then below a parent
// object, with no root above it in either case.
TEST_F(ControlLayout, WithoutRootOrParent)
{
    Ref<VelmoEngine::GameObject> loose = MakeGameObject("loose");
    Ref<dfControl> top = managed::As<dfControl>(loose->AddComponent(managed::TypeOf<dfControl>()));
    ASSERT_TRUE(top);
    // Asks twice, so that a remembered answer is checked as well as the one first worked out.
    for (int i = 0; i < 2; ++i)
    {
        const Vector3 p = top->get_RelativePosition();
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
    // Without a root to derive the scale from, a fixed value is returned.
    EXPECT_FLOAT_EQ(top->PixelsToUnits(), 0.0026f);
    // Below an object without a root: no root, so (0, 0, 0) and the logged error.
    Ref<VelmoEngine::GameObject> holder = MakeGameObject("holder");
    Ref<VelmoEngine::GameObject> inner = MakeGameObject("inner");
    inner->get_transform()->set_parent(holder->get_transform());
    Ref<dfControl> orphan = managed::As<dfControl>(inner->AddComponent(managed::TypeOf<dfControl>()));
    const Vector3 p = orphan->get_RelativePosition();
    EXPECT_EQ(p.x, 0.0f);
    // The version of -1 shows that this zero position was not stored as a valid cached result.
    EXPECT_EQ(orphan->cachedRelativePositionVersion, -1);
}

} // namespace controllayouttests

namespace controllayouttests {

// The margins printed for absolute anchoring are gaps to the parent's edges: 100 - 10 - 30 = 60 on
// the right and 100 - 20 - 40 = 40 at the bottom. The names are joined by a dot here and by a
// slash in GetPath.
TEST_F(ControlLayout, LayoutTextForms)
{
    Ref<dfControl> parent = MakeParent({100, 100});
    Ref<dfControl> child = MakeChild(parent, {10, 20, 0}, {30, 40}, A::Top | A::Left);
    EXPECT_EQ(child->layout->ToString()->ToUtf8(), "parent.child - Left: 10, Top: 20, Right: 60, Bottom: 40.");
    EXPECT_EQ(dfControl::AnchorLayout::GetPath(child)->ToUtf8(), "parent/child");
    // A layout made without an owning control has no names or margins to print, and asking for its
    // text must still work.
    Ref<dfControl::AnchorLayout> loose = managed::New<dfControl::AnchorLayout>();
    EXPECT_EQ(loose->ToString()->ToUtf8(), "AnchorLayout (none)");
}

} // namespace controllayouttests
