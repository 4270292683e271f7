// The flow layout: rows and columns, wrapping, spacing, the line limit, hidden clipped children, what it hears.
#include "GuiKit/Controls/dfFlowLayout.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace FlowLayoutTestsLocal {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Holds one panel at a time. Build may be called repeatedly in a test: it points the members at a
// new panel, layout and children, and later lines act on those.
class FlowLayoutTest : public guikittest::GuiKitTest
{
protected:
    // A panel with a flow layout and one child per size, in that order.
    void Build(Vector2 panelSize, const std::vector<Vector2>& sizes)
    {
        // The panel has to be on the game object before the layout is added, because a layout that
        // finds no panel disables itself.
        panel = AddControl<dfPanel>();
        layout = managed::As<dfFlowLayout>(panel->get_gameObject()->AddComponent(managed::TypeOf<dfFlowLayout>()));
        ASSERT_TRUE(layout);
        children.clear();
        for (size_t i = 0; i < sizes.size(); ++i)
            children.push_back(AddControl<dfControl>(panel));
        // Lets the new components start before they get their sizes. The sizes set afterwards can
        // already move children, so a test that changes settings calls PerformLayout before
        // reading positions.
        Step();
        panel->set_Size(panelSize);
        for (size_t i = 0; i < sizes.size(); ++i)
            children[i]->set_Size(sizes[i]);
    }

    Ref<dfPanel> panel;
    Ref<dfFlowLayout> layout;
    std::vector<Ref<dfControl>> children;
};

// One layout setup and its expected outcome. The entries of positions and visible run in parallel
// and leave out a disabled first child.
struct FlowCase
{
    const char* name;
    dfFlowDirection direction;
    Vector2 panel;
    Vector2 spacing;
    // With 0 the panel's own size limits the line; a positive value replaces it.
    int32_t maxLineLength;
    bool hideClipped;
    bool firstDisabled;
    std::vector<Vector2> sizes;
    std::vector<Vector2> positions;  // of the children after the first when firstDisabled
    std::vector<bool> visible;
};

TEST_F(FlowLayoutTest, PlacesChildrenInLines)
{
    const Vector2 c40x10(40, 10), c10x40(10, 40);
    // In "wraps the third" two children fill 80 of 100 pixels and a third would end at 120, so it
    // opens a row at y 10. With a spacing of 5 the second starts at 45 and the new row at 15.
    // "Columns" is the same along y: the third would end at 130, so it goes to x 15. In "exactly
    // at the limit" the second child ends at 80 of 80: it stays in the row but is hidden. A
    // disabled child takes no room, yet the next one starts at 5, the spacing.
    const FlowCase cases[] = {
        {"wraps the third", dfFlowDirection::Horizontal, Vector2(100, 50), Vector2(0, 0), 0, false, false,
         {c40x10, c40x10, c40x10}, {Vector2(0, 0), Vector2(40, 0), Vector2(0, 10)}, {true, true, true}},
        {"spacing", dfFlowDirection::Horizontal, Vector2(100, 50), Vector2(5, 5), 0, false, false,
         {c40x10, c40x10, c40x10}, {Vector2(0, 0), Vector2(45, 0), Vector2(0, 15)}, {true, true, true}},
        {"exactly at the limit", dfFlowDirection::Horizontal, Vector2(80, 50), Vector2(0, 0), 0, true, false,
         {c40x10, c40x10}, {Vector2(0, 0), Vector2(40, 0)}, {true, false}},
        {"line limit", dfFlowDirection::Horizontal, Vector2(200, 50), Vector2(0, 0), 60, true, false,
         {c40x10, c40x10}, {Vector2(0, 0), Vector2(0, 10)}, {true, true}},
        {"disabled first", dfFlowDirection::Horizontal, Vector2(100, 50), Vector2(5, 5), 0, false, true,
         {c40x10, c40x10}, {Vector2(5, 0)}, {true}},
        {"wider than the line", dfFlowDirection::Horizontal, Vector2(100, 50), Vector2(0, 0), 0, false, false,
         {Vector2(120, 10), c40x10}, {Vector2(0, 0), Vector2(0, 10)}, {true, true}},
        {"columns", dfFlowDirection::Vertical, Vector2(50, 100), Vector2(5, 5), 0, false, false,
         {c10x40, c10x40, c10x40}, {Vector2(0, 0), Vector2(0, 45), Vector2(15, 0)}, {true, true, true}},
    };
    // Two cases concern the limit itself. With a limit of 60 in a panel of 200, the second child
    // would end at 80 and wraps. A child of 120 in a line of 100 stays at the origin, without an
    // empty line before it, and the next child goes below it.
    for (const FlowCase& c : cases)
    {
        Build(c.panel, c.sizes);
        if (c.firstDisabled)
            children[0]->set_enabled(false);
        layout->set_Direction(c.direction);
        layout->set_Spacing(c.spacing);
        layout->set_MaxLineLength(c.maxLineLength);
        layout->set_HideClippedChildren(c.hideClipped);
        layout->PerformLayout();
        // Skips the disabled child and shifts the index into the expected values to match.
        const size_t first = c.firstDisabled ? 1 : 0;
        for (size_t i = first; i < children.size(); ++i)
        {
            const Vector3 position = children[i]->get_RelativePosition();
            EXPECT_FLOAT_EQ(position.x, c.positions[i - first].x) << c.name << ", child " << i;
            EXPECT_FLOAT_EQ(position.y, c.positions[i - first].y) << c.name << ", child " << i;
            EXPECT_EQ(children[i]->GetIsVisibleRaw(), c.visible[i - first]) << c.name << ", child " << i;
        }
    }
}

TEST_F(FlowLayoutTest, PaddingOffsetsTheFlowAndExcludedChildrenKeepTheirPlace)
{
    Build(Vector2(100, 50), {Vector2(40, 10), Vector2(40, 10), Vector2(40, 10)});
    children[1]->set_RelativePosition(Vector3(7, 7, 0));
    // Excluded before the padding is set, so the layout that follows leaves this child at 7.
    layout->get_ExcludedChildren()->Add(children[1]);
    Ref<VelmoEngine::RectOffset> padding = VelmoEngine::RectOffset::Create();
    padding->set_left(3);
    padding->set_top(-2);  // raised to 0
    // No PerformLayout call follows: setting the padding is enough to move the children.
    layout->set_Padding(padding);
    // The negative value is raised in the caller's own RectOffset, not just in a copy.
    EXPECT_EQ(padding->get_top(), 0);
    EXPECT_FLOAT_EQ(children[0]->get_RelativePosition().x, 3);
    EXPECT_FLOAT_EQ(children[1]->get_RelativePosition().x, 7);
    // The left padding of 3 plus the first child's 40; the excluded child between them takes no
    // room.
    EXPECT_FLOAT_EQ(children[2]->get_RelativePosition().x, 43);
}

TEST_F(FlowLayoutTest, ReLaysOutWhenThePanelOrAReportedChildChanges)
{
    Build(Vector2(100, 50), {Vector2(40, 10), Vector2(40, 10), Vector2(40, 10)});
    layout->PerformLayout();
    EXPECT_FLOAT_EQ(children[2]->get_RelativePosition().y, 10);
    // Three children of 40 need 120 pixels, which now fit in one row of 150.
    panel->set_Size(Vector2(150, 50));  // the panel's size event
    EXPECT_FLOAT_EQ(children[2]->get_RelativePosition().x, 80);
    EXPECT_FLOAT_EQ(children[2]->get_RelativePosition().y, 0);
    // The first two now end at 120 and the third would end at 160, past 150, so it wraps again.
    children[0]->set_Size(Vector2(80, 10));  // a child reported added: its size event
    EXPECT_FLOAT_EQ(children[1]->get_RelativePosition().x, 80);
    EXPECT_FLOAT_EQ(children[2]->get_RelativePosition().y, 10);
}

TEST_F(FlowLayoutTest, WithoutAPanelItLogsAndDisablesItself)
{
    // A bare game object without a dfPanel. Adding the layout still yields a component, but one
    // that is already disabled.
    Ref<VelmoEngine::GameObject> go = MakeGameObject("No panel");
    Ref<dfFlowLayout> lone = managed::As<dfFlowLayout>(go->AddComponent(managed::TypeOf<dfFlowLayout>()));
    ASSERT_TRUE(lone);
    EXPECT_FALSE(lone->get_enabled());
    lone->set_MaxLineLength(10);  // a layout with no panel places nothing
    EXPECT_EQ(lone->get_MaxLineLength(), 10);
}

} // namespace FlowLayoutTestsLocal
