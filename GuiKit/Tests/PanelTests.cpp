// The panel: padded clipping planes, sizing from the camera, sizing to and centring its children, its background.
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/RenderTestSupport.h"
#include "GuiKit/Tests/ScrollTestSupport.h"

#include <gtest/gtest.h>

namespace PanelTestsLocal {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Drives real dfPanel objects through their setters and compares the geometry they compute with
// hand-worked numbers. The fixture adds a panel or a child control to the test's scene, runs a
// frame, and only then applies sizes and positions, so that start-up has run before a test's
// values go in. Positions are pixels from the parent's upper-left corner with y growing downward,
// while the render data at the end has y growing upward. Tests with a table make a new panel for
// each row, so no child or setting carries over from the row before.
class PanelTest : public guikittest::GuiKitTest
{
protected:
    Ref<dfPanel> MakePanel(Vector2 size)
    {
        // An unsized panel sizes itself from the camera when it is added. The requested size
        // therefore goes in last, after one frame, and is the one the tests work with.
        Ref<dfPanel> panel = AddControl<dfPanel>();
        Step();
        panel->set_Size(size);
        return panel;
    }

    Ref<dfControl> Child(const Ref<dfControl>& parent, Vector3 position, Vector2 size)
    {
        Ref<dfControl> child = AddControl<dfControl>(parent);
        Step();
        child->set_Size(size);
        child->set_RelativePosition(position);
        return child;
    }

    // Arguments run left, right, top, bottom, the order to keep in mind when reading the calls.
    // Negative sides are passed on as they are, which the padding test relies on.
    static Ref<VelmoEngine::RectOffset> Offset(int left, int right, int top, int bottom)
    {
        Ref<VelmoEngine::RectOffset> offset = VelmoEngine::RectOffset::Create();
        offset->set_left(left);
        offset->set_right(right);
        offset->set_top(top);
        offset->set_bottom(bottom);
        return offset;
    }
};

TEST_F(PanelTest, ClippingPlanesSitOnThePaddedRectangle)
{
    Ref<dfPanel> panel = MakePanel(Vector2(200, 100));
    EXPECT_FALSE(panel->GetClippingPlanes()) << "no planes without ClipChildren";
    panel->set_ClipChildren(true);
    panel->set_Padding(Offset(10, 20, 30, 40));
    Ref<dfControl::PlaneArray> planes = panel->GetClippingPlanes();
    ASSERT_TRUE(planes);
    // Each plane's point inside the padded rectangle is on its positive side; the edge itself is at distance 0.
    struct Case
    {
        int plane;
        Vector2 onEdge;  // pixels from the panel's upper-left corner
    };
    // With 200 x 100 and padding 10, 20, 30, 40 the edges are left 10, right 200 - 20 = 180,
    // bottom 100 - 40 = 60 and top 30. The plane order is thus left, right, bottom, top.
    const Case cases[] = {{0, Vector2(10, 50)}, {1, Vector2(180, 50)}, {2, Vector2(100, 60)}, {3, Vector2(100, 30)}};
    for (const Case& c : cases)
    {
        const VelmoEngine::Plane plane = (*planes)[c.plane];
        EXPECT_NEAR(plane.GetDistanceToPoint(scrolltest::WorldAt(panel, c.onEdge.x, c.onEdge.y)), 0.0f, 1e-4)
            << "plane " << c.plane;
        // The point (100, 50) lies strictly between 10 and 180 across and between 30 and 60 down,
        // so a plane facing outward would fail here even though its edge distance is 0.
        EXPECT_TRUE(plane.GetSide(scrolltest::WorldAt(panel, 100, 50))) << "plane " << c.plane;
    }
}

TEST_F(PanelTest, AnUnsizedPanelTakesHalfTheCamera)
{
    // The window is set before the panel is added because the size is read without stepping a
    // frame. MakePanel would not do here, as it overwrites the automatic size.
    SetWindow(1024, 768);
    Ref<dfPanel> panel = AddControl<dfPanel>();
    EXPECT_FLOAT_EQ(panel->get_Size().x, 512);
    EXPECT_FLOAT_EQ(panel->get_Size().y, 384);
}

TEST_F(PanelTest, AnUnsizedPanelWithoutARootStaysUnsized)
{
    // Built by hand instead of through AddControl, so that the object has no GUI root above it and
    // the panel finds no camera size to halve.
    Ref<VelmoEngine::GameObject> loose = MakeGameObject("Loose");
    Ref<dfPanel> panel = managed::As<dfPanel>(loose->AddComponent(managed::TypeOf<dfPanel>()));
    ASSERT_TRUE(panel);
    EXPECT_FLOAT_EQ(panel->get_Size().x, 0);
    EXPECT_FLOAT_EQ(panel->get_Size().y, 0);
}

TEST_F(PanelTest, SizeToChildrenAndCenterChildren)
{
    Ref<dfPanel> panel = MakePanel(Vector2(10, 10));
    Child(panel, Vector3(10, 10, 0), Vector2(50, 20));
    Child(panel, Vector3(100, 0, 0), Vector2(30, 30));
    panel->set_Padding(Offset(3, 5, 4, 7));
    panel->SizeToChildren();
    // The children reach 10 + 50 = 60 and 100 + 30 = 130 across, and both reach 30 down. Only the
    // right and bottom padding is added: 130 + 5 = 135 and 30 + 7 = 37. The left 3 and top 4 play
    // no part.
    EXPECT_FLOAT_EQ(panel->get_Size().x, 135);
    EXPECT_FLOAT_EQ(panel->get_Size().y, 37);

    struct Case
    {
        Vector3 position;
        Vector2 size;
        // The far edge of the child, not its own size: at -20 a width of 50 reaches only 30, and
        // at -10 a height of 20 reaches 10.
        Vector2 sized;     // after SizeToChildren, no padding
        // Half of the free space, whatever the start: (200 - 50) / 2 = 75 and (100 - 20) / 2 = 40.
        Vector2 centered;  // the child's position after CenterChildren on 200 x 100
    };
    const Case cases[] = {
        {Vector3(0, 0, 0), Vector2(50, 20), Vector2(50, 20), Vector2(75, 40)},
        {Vector3(-20, -10, 0), Vector2(50, 20), Vector2(30, 10), Vector2(75, 40)},  // negative counts in centring only
    };
    for (const Case& c : cases)
    {
        Ref<dfPanel> other = MakePanel(Vector2(200, 100));
        Ref<dfControl> child = Child(other, c.position, c.size);
        other->SizeToChildren();
        EXPECT_FLOAT_EQ(other->get_Size().x, c.sized.x);
        EXPECT_FLOAT_EQ(other->get_Size().y, c.sized.y);
        // SizeToChildren has just shrunk the panel, so the size and the child's position are put
        // back before centring is measured on the full 200 x 100.
        other->set_Size(Vector2(200, 100));
        child->set_RelativePosition(c.position);
        other->CenterChildren();
        EXPECT_FLOAT_EQ(child->get_RelativePosition().x, c.centered.x);
        EXPECT_FLOAT_EQ(child->get_RelativePosition().y, c.centered.y);
    }
}

TEST_F(PanelTest, PaddingRaisesNegativeSidesInPlaceAndIsComparedByIdentity)
{
    Ref<dfPanel> panel = MakePanel(Vector2(100, 100));
    Ref<VelmoEngine::RectOffset> padding = Offset(-1, 2, -3, 4);
    panel->set_Padding(padding);
    // The panel keeps the caller's object, so the clamping of -1 and -3 to 0 shows up in the
    // test's own reference, while positive sides stay as given.
    EXPECT_EQ(panel->get_Padding().Get(), padding.Get());
    EXPECT_EQ(padding->get_left(), 0);
    EXPECT_EQ(padding->get_top(), 0);
    EXPECT_EQ(padding->get_bottom(), 4);
    panel->set_Padding(nullptr);
    // Null does not leave the panel without padding: the getter hands out a different object with
    // zero sides, so callers need not check for null.
    ASSERT_TRUE(panel->get_Padding());
    EXPECT_NE(panel->get_Padding().Get(), padding.Get());
    EXPECT_EQ(panel->get_Padding()->get_horizontal(), 0);
}

TEST_F(PanelTest, BackgroundIsOneQuadOrNineSlicesOrNothing)
{
    struct Case
    {
        const char* item;  // null: no name
        bool atlas;
        // One quad has 4 vertices; nine slices share a 4 x 4 grid of corners, hence 16.
        int vertices;
    };
    const Case cases[] = {
        {"plain", true, 4}, {"bordered", true, 16}, {"missing", true, 0}, {nullptr, true, 0}, {"plain", false, 0},
    };
    Ref<dfAtlas> atlas = RenderTest::AddAtlasFixture(*MakeGameObject("Atlas"));
    for (const Case& c : cases)
    {
        Ref<dfPanel> panel = MakePanel(Vector2(60, 40));
        // Without its own atlas the panel could still draw from the root's default, so that is
        // cleared as well.
        if (c.atlas)
            panel->set_Atlas(atlas);
        else
            m_Root->defaultAtlas = nullptr;
        panel->set_BackgroundSprite(c.item ? managed::String::FromUtf8(c.item) : nullptr);
        // Starts at 0 so that a panel absent from the pass counts as drawing nothing. Panels of
        // earlier rows are still in the scene, hence the match on the control.
        int vertices = 0;
        for (const guikittest::Rendered& rendered : RenderPass())
            if (rendered.control == panel)
                vertices = rendered.data->Vertices->get_Count();
        EXPECT_EQ(vertices, c.vertices) << (c.item ? c.item : "none") << (c.atlas ? "" : " without an atlas");
    }
}

TEST_F(PanelTest, BackgroundGoldenTakesTheBackgroundColourAndOpacity)
{
    Ref<dfPanel> panel = MakePanel(Vector2(60, 40));
    panel->set_Atlas(RenderTest::AddAtlasFixture(*MakeGameObject("Atlas")));
    panel->set_BackgroundSprite(managed::String::FromUtf8(RenderTest::kPlainItem));
    panel->set_BackgroundColor(VelmoEngine::Color32(255, 0, 0, 255));
    panel->set_Color(VelmoEngine::Color32(0, 255, 0, 255));  // not the background's colour
    panel->set_Opacity(0.5f);
    Ref<dfRenderData> data = panel->GetRenderData();
    // Opacity scales the alpha and the fraction is dropped: 255 * 0.5 = 127.5 gives 127. The green
    // set as the control's colour must not appear.
    const VelmoEngine::Color32 red(255, 0, 0, 127);
    const RenderTest::GoldenBuffer golden{
        {Vector3(0, 0, 0), Vector3(60, 0, 0), Vector3(60, -40, 0), Vector3(0, -40, 0)},
        {Vector2(0, 1), Vector2(0.5f, 1), Vector2(0.5f, 0.5f), Vector2(0, 0.5f)},
        {red, red, red, red},
        {0, 1, 3, 3, 1, 2},
    };
    EXPECT_TRUE(RenderTest::BufferMatches(data, golden));
}

} // namespace PanelTestsLocal
