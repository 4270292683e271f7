// The drag handle: its title-bar size at start, whole-pixel moves of the parent, the snap on release and the
// window brought to the front.
#include "GuiKit/Tests/ButtonTestSupport.h"

#include "GuiKit/Controls/dfDragHandle.h"
#include "GuiKit/Controls/dfPanel.h"

#include <cmath>

namespace draghandletest {

using GuiKit::dfControl;
using GuiKit::dfDragHandle;
using GuiKit::dfMouseButtons;
using GuiKit::dfMouseEventArgs;
using GuiKit::dfPanel;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Exercises a drag handle by calling its mouse handlers directly with hand-built events, so no
// input system takes part. Each test adds its controls and runs Step() before it reads a size or
// position, because the start and layout work is done by then. A drag is a press, then moves, then
// a release on the same handle, and the result is read from the parent window's transform or
// z-order. The last test runs the same sequence on a handle that has no parent to move.
class DragHandleTest : public interactivetest::InteractiveTest
{
protected:
    // A pointer event whose ray runs along +z through (x, y).
    static Ref<dfMouseEventArgs> At(const Ref<dfControl>& source, float x, float y, dfMouseButtons buttons)
    {
        // The ray starts at z -10, so it meets a plane of constant z at exactly (x, y). The same
        // pair is passed as the pointer position, which keeps the two in agreement.
        return managed::New<dfMouseEventArgs>(source, buttons, 1,
                                              VelmoEngine::Ray(Vector3(x, y, -10.0f), Vector3(0.0f, 0.0f, 1.0f)),
                                              Vector2(x, y), 0.0f);
    }
};

TEST_F(DragHandleTest, AnUnsizedHandleBecomesATitleBarAcrossItsParent)
{
    struct Row
    {
        bool underPanel;
        Vector2 size;
        Vector2 expected;
    };
    // A zero size asks for the default: the parent's 320 width by 30 under the panel, 200 by 25
    // without one. The 50 by 10 handle keeps its size.
    const Row rows[] = {
        {true, Vector2(0.0f, 0.0f), Vector2(320.0f, 30.0f)},
        {true, Vector2(50.0f, 10.0f), Vector2(50.0f, 10.0f)},
        {false, Vector2(0.0f, 0.0f), Vector2(200.0f, 25.0f)},
    };
    for (const Row& row : rows)
    {
        Ref<dfPanel> panel = AddControl<dfPanel>();
        panel->set_Size(Vector2(320.0f, 200.0f));
        Ref<dfDragHandle> handle = AddControl<dfDragHandle>(row.underPanel ? Ref<dfControl>(panel) : nullptr);
        handle->set_Size(row.size);
        Step();
        EXPECT_EQ(handle->get_Size().x, row.expected.x) << "row " << (&row - rows);
        EXPECT_EQ(handle->get_Size().y, row.expected.y) << "row " << (&row - rows);
        // Comparing addresses picks out row 0, the only one whose size was taken from the parent.
        if (&row == rows)
        {
            EXPECT_EQ(static_cast<int32_t>(handle->get_Anchor()), 13);
            EXPECT_EQ(handle->get_RelativePosition().x, 0.0f);
            EXPECT_EQ(handle->get_RelativePosition().y, 0.0f);
            // Anchored left and right, it follows the parent's width.
            panel->set_Size(Vector2(400.0f, 200.0f));
            Step();
            EXPECT_EQ(handle->get_Size().x, 400.0f);
        }
    }
}

TEST_F(DragHandleTest, DraggingMovesTheParentByThePointersWholePixelsAndReleaseSnaps)
{
    Ref<dfPanel> window = AddControl<dfPanel>();
    window->set_Size(Vector2(100.0f, 80.0f));
    Ref<dfDragHandle> handle = AddControl<dfDragHandle>(window);
    Step();
    // Taken after the step and before the press, as every later expectation is an offset from it.
    const Vector3 start = window->get_transform()->get_position();

    Ref<dfMouseEventArgs> down = At(handle, start.x + 5.0f, start.y - 5.0f, dfMouseButtons::Left);
    handle->OnMouseDown(down);
    EXPECT_TRUE(down->Used);

    struct Row
    {
        float dx;
        dfMouseButtons buttons;
        float moved;  // the parent's x from the start
    };
    // The rows run in order within one drag, and each dx counts from the press, not from the row
    // before. So 14.4 after a parent at 10 gives 14, not 24.
    const Row rows[] = {
        {10.0f, dfMouseButtons::Left, 10.0f},
        {25.0f, dfMouseButtons::None, 10.0f},  // no button: no move
        {14.4f, dfMouseButtons::Left, 14.0f},  // snapped to whole pixels
        {20.0f, static_cast<dfMouseButtons>(3), 20.0f},
    };
    for (const Row& row : rows)
    {
        Ref<dfMouseEventArgs> move = At(handle, start.x + 5.0f + row.dx, start.y - 5.0f, row.buttons);
        handle->OnMouseMove(move);
        // The event is consumed even in the row where no button is held and the parent stays put.
        EXPECT_TRUE(move->Used) << "row " << (&row - rows);
        const Vector3 at = window->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.x - start.x, row.moved) << "row " << (&row - rows);
        EXPECT_FLOAT_EQ(at.y, start.y) << "row " << (&row - rows);
    }

    // Puts the parent off the pixel grid by hand, so that the release has something to round.
    window->get_transform()->set_position(Vector3(start.x + 0.4f, start.y - 0.3f, start.z));
    handle->OnMouseUp(At(handle, 0.0f, 0.0f, dfMouseButtons::Left));
    const Vector3 snapped = window->get_transform()->get_position();
    EXPECT_EQ(snapped.x, std::round(snapped.x));
    EXPECT_EQ(snapped.y, std::round(snapped.y));
}

TEST_F(DragHandleTest, PressingTheHandleBringsItsWindowToTheFront)
{
    Ref<dfPanel> behind = AddControl<dfPanel>(nullptr, "Behind");
    Ref<dfPanel> front = AddControl<dfPanel>(nullptr, "Front");
    Ref<dfDragHandle> handle = AddControl<dfDragHandle>(behind);
    Step();
    m_Root->BringToFront(behind);
    m_Root->BringToFront(front);
    // Without this starting order the final comparison would prove nothing, so the test stops here
    // if it fails.
    ASSERT_LT(behind->get_ZOrder(), front->get_ZOrder());
    handle->OnMouseDown(At(handle, 1.0f, -1.0f, dfMouseButtons::Left));
    EXPECT_GT(behind->get_ZOrder(), front->get_ZOrder());
}

TEST_F(DragHandleTest, WithoutAParentControlNothingMoves)
{
    Ref<dfDragHandle> handle = AddControl<dfDragHandle>();
    Step();
    const Vector3 before = handle->get_transform()->get_position();
    handle->OnMouseDown(At(handle, 1.0f, -1.0f, dfMouseButtons::Left));
    // Ten units right of the press, a distance that would move a parent if there were one.
    Ref<dfMouseEventArgs> move = At(handle, 11.0f, -1.0f, dfMouseButtons::Left);
    handle->OnMouseMove(move);
    handle->OnMouseUp(At(handle, 11.0f, -1.0f, dfMouseButtons::Left));
    EXPECT_TRUE(move->Used);
    EXPECT_EQ(handle->get_transform()->get_position().x, before.x);
}

} // namespace draghandletest
