// The resize handle: its default place in the parent's corner, dragging the parent's edges within its minimum and
// maximum size, and the snap to whole pixels on release.
#include "GuiKit/Controls/dfResizeHandle.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "ScriptApi/Math/Geometry.h"

#include <gtest/gtest.h>

// Named: unity builds put test files into one translation unit.
namespace resizehandletest {

using GuiKit::dfControl;
using GuiKit::dfMouseButtons;
using GuiKit::dfMouseEventArgs;
using GuiKit::dfResizeHandle;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

using Edge = dfResizeHandle::Edge;

class ResizeHandle : public spritetest::SpriteTest
{
protected:
    void SetUp() override
    {
        spritetest::SpriteTest::SetUp();
        m_Parent = AddControl<dfControl>(nullptr, "Window");
        m_Parent->set_Size(Vector2(200, 100));
        m_Parent->set_RelativePosition(Vector3(50, 40, 0));
        m_Handle = AddControl<dfResizeHandle>(m_Parent, "Grip");
        Step();
    }
    void TearDown() override
    {
        m_Handle.Reset();
        m_Parent.Reset();
        spritetest::SpriteTest::TearDown();
    }

    // A pointer ray straight into the screen through the world point of the handle's centre, moved by pixels
    // (x right, y up): one unit per pixel under the fixture's root.
    Ref<dfMouseEventArgs> Pointer(Vector2 moved, dfMouseButtons buttons)
    {
        const Vector3 centre = m_Handle->get_transform()->get_position();
        const VelmoEngine::Ray ray(Vector3(centre.x + moved.x, centre.y + moved.y, centre.z - 10), Vector3(0, 0, 1));
        return managed::New<dfMouseEventArgs>(Ref<dfControl>(m_Handle), buttons, 0, ray, Vector2(0, 0), 0.0f);
    }

    void Drag(Vector2 moved)
    {
        m_Handle->OnMouseDown(Pointer({0, 0}, dfMouseButtons::Left));
        m_Handle->OnMouseMove(Pointer(moved, dfMouseButtons::Left));
    }

    Ref<dfControl> m_Parent;
    Ref<dfResizeHandle> m_Handle;
};

// A handle made without a size sits in its parent's lower-right corner, 25 x 25, anchored there.
TEST_F(ResizeHandle, StartsInTheParentsCorner)
{
    EXPECT_EQ(m_Handle->get_Size().x, 25.0f);
    EXPECT_EQ(m_Handle->get_Size().y, 25.0f);
    EXPECT_EQ(m_Handle->get_RelativePosition().x, 175.0f);
    EXPECT_EQ(m_Handle->get_RelativePosition().y, 75.0f);
    EXPECT_EQ(static_cast<int32_t>(m_Handle->get_Anchor()), 10);
}

// A handle given a size keeps its size and place.
TEST_F(ResizeHandle, ASizedHandleStaysPut)
{
    Ref<dfResizeHandle> sized = AddControl<dfResizeHandle>(m_Parent, "Sized grip");
    sized->set_Size(Vector2(10, 12));
    sized->set_RelativePosition(Vector3(3, 4, 0));
    Step();
    EXPECT_EQ(sized->get_Size().x, 10.0f);
    EXPECT_EQ(sized->get_RelativePosition().x, 3.0f);
    EXPECT_EQ(sized->get_RelativePosition().y, 4.0f);
}

// Drag table: edges, pointer movement (pixels, y up), the parent's bounds, and where its edges end.
TEST_F(ResizeHandle, DragTable)
{
    struct Case
    {
        const char* name;
        int32_t edges;
        Vector2 moved;
        Vector2 minimum;
        Vector2 maximum;
        Vector3 position;
        Vector2 size;
    };
    const Case cases[] = {
        {"right and bottom: 30 right, 20 up", 10, {30, 20}, {0, 0}, {0, 0}, {50, 40, 0}, {230, 80}},
        {"left moves the left edge, the right stays", 1, {30, 0}, {0, 0}, {0, 0}, {80, 40, 0}, {170, 100}},
        {"left stops at the minimum width", 1, {100, 0}, {150, 0}, {0, 0}, {100, 40, 0}, {150, 100}},
        {"top moves the top edge", 4, {0, -20}, {0, 0}, {0, 0}, {50, 60, 0}, {200, 80}},
        {"right stops at the maximum width", 2, {100, 0}, {0, 0}, {250, 150}, {50, 40, 0}, {250, 100}},
        {"no maximum: up to 3000", 2, {4000, 0}, {0, 0}, {0, 0}, {50, 40, 0}, {3000, 100}},
        {"left wins over right", 3, {30, 0}, {0, 0}, {0, 0}, {80, 40, 0}, {170, 100}},
    };
    for (const Case& c : cases)
    {
        m_Parent->set_MinimumSize(c.minimum);
        m_Parent->set_MaximumSize(c.maximum);
        m_Parent->set_Size(Vector2(200, 100));
        m_Parent->set_RelativePosition(Vector3(50, 40, 0));
        m_Handle->set_Edges(static_cast<Edge>(c.edges));
        Drag(c.moved);
        const Vector3 position = m_Parent->get_RelativePosition();
        EXPECT_EQ(spritetest::Vertices({position}), spritetest::Vertices({c.position})) << c.name;
        EXPECT_EQ(m_Parent->get_Size().x, c.size.x) << c.name;
        EXPECT_EQ(m_Parent->get_Size().y, c.size.y) << c.name;
    }
}

// Moving with the left button up, or with no edges, changes nothing and leaves the event unused.
TEST_F(ResizeHandle, MovesThatDoNothing)
{
    struct Case
    {
        const char* name;
        int32_t edges;
        dfMouseButtons buttons;
    };
    const Case cases[] = {{"button up", 10, dfMouseButtons::None}, {"right button", 10, dfMouseButtons::Right},
                          {"no edges", 0, dfMouseButtons::Left}};
    for (const Case& c : cases)
    {
        m_Handle->set_Edges(static_cast<Edge>(c.edges));
        m_Handle->OnMouseDown(Pointer({0, 0}, dfMouseButtons::Left));
        Ref<dfMouseEventArgs> move = Pointer({30, 20}, c.buttons);
        m_Handle->OnMouseMove(move);
        EXPECT_FALSE(move->Used) << c.name;
        EXPECT_EQ(m_Parent->get_Size().x, 200.0f) << c.name;
        EXPECT_EQ(m_Parent->get_Size().y, 100.0f) << c.name;
    }
}

// Releasing the button snaps the parent to whole pixels, whatever the root's pixel-perfect mode.
TEST_F(ResizeHandle, ReleaseSnapsToWholePixels)
{
    Drag({30.4f, 0});
    EXPECT_NEAR(m_Parent->get_Size().x, 230.4f, 1e-3);
    Ref<dfMouseEventArgs> up = Pointer({30.4f, 0}, dfMouseButtons::Left);
    m_Handle->OnMouseUp(up);
    EXPECT_TRUE(up->Used);
    EXPECT_EQ(m_Parent->get_Size().x, 230.0f);
}

// Under a pixel-perfect root the parent snaps to whole pixels while it is dragged; otherwise it waits for the release.
TEST_F(ResizeHandle, PixelPerfectRootSnapsWhileDragging)
{
    struct Case
    {
        bool pixelPerfect;
        float width;
    };
    const Case cases[] = {{false, 230.4f}, {true, 230.0f}};
    for (const Case& c : cases)
    {
        m_Parent->GetManager()->set_PixelPerfect(c.pixelPerfect);
        m_Parent->set_Size(Vector2(200, 100));
        Drag({30.4f, 0});
        EXPECT_NEAR(m_Parent->get_Size().x, c.width, 1e-3) << c.pixelPerfect;
    }
    m_Parent->GetManager()->set_PixelPerfect(false);
}

// A handle with no parent control (straight below the root) only takes its size; the pointer's events are used
// and change nothing.
TEST_F(ResizeHandle, WithoutAParentControl)
{
    Ref<dfResizeHandle> lone = AddControl<dfResizeHandle>(nullptr, "Lone grip");
    lone->set_RelativePosition(Vector3(7, 9, 0));
    const int32_t anchor = static_cast<int32_t>(lone->get_Anchor());
    Step();
    EXPECT_EQ(lone->get_Size().x, 25.0f);
    EXPECT_EQ(lone->get_Size().y, 25.0f);
    EXPECT_EQ(lone->get_RelativePosition().x, 7.0f);
    EXPECT_EQ(lone->get_RelativePosition().y, 9.0f);
    EXPECT_EQ(static_cast<int32_t>(lone->get_Anchor()), anchor);

    lone->set_Edges(static_cast<Edge>(10));
    const VelmoEngine::Ray ray(Vector3(0, 0, -10), Vector3(0, 0, 1));
    Ref<dfMouseEventArgs> down =
        managed::New<dfMouseEventArgs>(Ref<dfControl>(lone), dfMouseButtons::Left, 0, ray, Vector2(0, 0), 0.0f);
    Ref<dfMouseEventArgs> move =
        managed::New<dfMouseEventArgs>(Ref<dfControl>(lone), dfMouseButtons::Left, 0, ray, Vector2(0, 0), 0.0f);
    lone->OnMouseDown(down);
    lone->OnMouseMove(move);
    EXPECT_TRUE(down->Used);
    EXPECT_TRUE(move->Used);
    EXPECT_EQ(lone->get_Size().x, 25.0f);
    EXPECT_EQ(lone->get_RelativePosition().x, 7.0f);
}

// The handle draws its item: plain as one quad, bordered as nine slices; nothing without a name.
TEST_F(ResizeHandle, DrawsItsItem)
{
    struct Case
    {
        const char* item;
        int32_t vertices;
    };
    const Case cases[] = {{"plain", 4}, {"button", 16}, {"", 0}, {"missing", 0}};
    m_Handle->set_Atlas(m_Atlas);
    for (const Case& c : cases)
    {
        m_Handle->set_SpriteName(managed::String::FromUtf8(c.item));
        Ref<GuiKit::dfRenderData> data = RenderedBy(m_Handle);
        ASSERT_TRUE(data) << c.item;
        EXPECT_EQ(data->Vertices->get_Count(), c.vertices) << c.item;
    }
}

} // namespace resizehandletest
