// The base control's focus and input operations: the mouse-down focus request, Tab navigation, hit positions.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <string>
#include <vector>

namespace controlinputtests {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Ray;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Each test builds its controls below the fixture's root and calls the input operations directly,
// with arguments it makes itself, so no real mouse or keyboard input is involved.
class ControlInput : public guikittest::GuiKitTest
{
protected:
    // A control without a parent control, made able to take focus. The index decides its place in
    // the Tab order, and -1 keeps it out of that order although it can be focused.
    Ref<dfControl> Focusable(const std::string& name, int32_t tabIndex)
    {
        Ref<dfControl> control = AddControl<dfControl>(nullptr, name);
        control->set_Size({10, 10});
        control->set_CanFocus(true);
        control->set_TabIndex(tabIndex);
        return control;
    }
    static Ref<dfKeyEventArgs> Tab(const Ref<dfControl>& on, bool shift)
    {
        // The 9 is the Tab key's code. Shift is the only modifier that varies, as it reverses the
        // direction.
        return managed::New<dfKeyEventArgs>(on, 9, false, shift, false);
    }
};

// Three states of one control: nearly transparent it gets the event but not the focus, at half
// opacity it gets the focus, and without interactivity it loses it again.
TEST_F(ControlInput, MouseDownFocusesOnlyAVisibleOpaqueControl)
{
    Ref<dfControl> faint = Focusable("faint", 0);
    int downs = 0;
    faint->MouseDown.Add(dfMouseEventHandler::FromCallable([&](Ref<dfControl>, Ref<dfMouseEventArgs>) { ++downs; }));
    faint->set_Opacity(0.01f);
    faint->OnMouseDown(managed::New<dfMouseEventArgs>(faint));
    EXPECT_FALSE(faint->get_HasFocus());
    // The refusal concerns the focus alone; listeners still hear of the press.
    EXPECT_EQ(downs, 1);
    faint->set_Opacity(0.5f);
    faint->OnMouseDown(managed::New<dfMouseEventArgs>(faint));
    EXPECT_TRUE(faint->get_HasFocus());
    // Not interactive: no focus, and a focused control that stops being interactive loses it.
    faint->set_IsInteractive(false);
    // The focus is gone as soon as the setter returns, with no step in between.
    EXPECT_FALSE(faint->get_HasFocus());
    // CanFocus was set to true and never reset, so the getter takes interactivity into account
    // too.
    EXPECT_FALSE(faint->get_CanFocus());
}

// The order is a (1), b (1), c (2), with the fourth control left out. Shift-Tab from c reaches b,
// not a, because b is the later of the two that share index 1.
TEST_F(ControlInput, TabNavigation)
{
    Ref<dfControl> a = Focusable("a", 1);
    Ref<dfControl> b = Focusable("b", 1);
    Ref<dfControl> c = Focusable("c", 2);
    Ref<dfControl> unreachable = Focusable("unreachable", -1);
    Step();
    m_Root->UpdateRenderOrder();
    struct Case
    {
        Ref<dfControl> from;
        bool shift;
        Ref<dfControl> to;
    };
    const Case cases[] = {
        {a, false, b},  // the same index comes before a higher one
        {b, false, a},
        {c, false, a},  // past the last: the first
        {a, true, b},   // backwards: the last with an index at most its own
        {c, true, b},
    };
    for (const Case& row : cases)
    {
        // Sets the starting point for each row, so a row does not depend on where the one before
        // it left the focus.
        dfGUIManager::SetFocus(row.from);
        Ref<dfKeyEventArgs> args = Tab(row.from, row.shift);
        row.from->OnKeyDown(args);
        // Marking the key as used shows that navigation consumed it.
        EXPECT_TRUE(args->Used);
        EXPECT_TRUE(row.to->get_HasFocus()) << row.from->get_name()->ToUtf8() << (row.shift ? " shift-tab" : " tab")
                                            << " should reach " << row.to->get_name()->ToUtf8();
    }
    EXPECT_FALSE(unreachable->get_HasFocus());
}

TEST_F(ControlInput, HitPositions)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "target");
    control->set_Size({40, 20});
    Ref<dfControl::Vector3Array> corners = control->GetCorners();
    const Vector3 ul = (*corners)[0];
    // Offsets count from the upper-left corner with y downwards, whereas world y points up, hence
    // the subtraction. The ray starts in front of the control and runs along z straight through
    // that point.
    auto rayAt = [&](float x, float y) { return Ray(Vector3(ul.x + x, ul.y - y, -10), Vector3(0, 0, 1)); };
    struct Case
    {
        float x, y;
        bool clamp;
        Vector2 expected;
    };
    const Case cases[] = {
        {10, 5, true, {10, 5}},
        {50, 5, true, {40, 5}},
        {50, 5, false, {50, 5}},
        {-6, 5, true, {0, 5}},
        {-6, 5, false, {6, 5}},  // the measure is a length
    };
    for (const Case& c : cases)
    {
        Vector2 position;
        // Points beyond the 40 wide control still count as hits here, because without clipping
        // only the control's plane is tested. Clamping turns 50 into 40 and -6 into 0.
        EXPECT_TRUE(control->GetHitPosition(rayAt(c.x, c.y), position, c.clamp));
        EXPECT_NEAR(position.x, c.expected.x, 1e-3f) << c.x << (c.clamp ? " clamped" : "");
        EXPECT_NEAR(position.y, c.expected.y, 1e-3f) << c.x << (c.clamp ? " clamped" : "");
    }
    // A clipping control rejects points outside its rectangle.
    EXPECT_TRUE(control->HitTest(rayAt(50, 5)));
    control->set_ClipChildren(true);
    EXPECT_FALSE(control->HitTest(rayAt(50, 5)));
    EXPECT_TRUE(control->HitTest(rayAt(10, 5)));
    // Parallel to the plane: no hit.
    EXPECT_FALSE(control->HitTest(Ray(Vector3(0, 0, -10), Vector3(1, 0, 0))));
    // The position misses where the hit test does, and answers the "nowhere" point.
    for (const Ray& miss : {rayAt(50, 5), Ray(Vector3(0, 0, -10), Vector3(1, 0, 0))})
    {
        // Starts with an ordinary value, so the test can tell that a miss overwrites the position.
        // Clipping is still on from above, which is why the ray at 50 misses.
        Vector2 position(1, 1);
        EXPECT_FALSE(control->GetHitPosition(miss, position, false));
        EXPECT_EQ(position.x, -3.4028235e38f);
        EXPECT_EQ(position.y, -3.4028235e38f);
    }
}

} // namespace controlinputtests

namespace controlinputtests {

// Listening on both controls shows that the made-up click bubbles like a real one, with a click
// count of 1 and button value 1 at each level.
TEST_F(ControlInput, DoClickRaisesALeftClick)
{
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    Ref<dfControl> button = AddControl<dfControl>(parent, "button");
    button->set_Size({20, 10});
    std::vector<std::string> clicks;
    for (const Ref<dfControl>& c : {button, parent})
        c->Click.Add(dfMouseEventHandler::FromCallable([&clicks](Ref<dfControl> who, Ref<dfMouseEventArgs> args) {
            // The first parameter is the control whose event is running, so the bubbled click is
            // logged under the parent's name.
            clicks.push_back(who->get_name()->ToUtf8() + " " + std::to_string(args->Clicks) + " " +
                             std::to_string(static_cast<int>(args->Buttons)));
        }));
    button->DoClick();
    EXPECT_EQ(clicks, (std::vector<std::string>{"button 1 1", "parent 1 1"}));
}

} // namespace controlinputtests
