// The event-argument classes: the consumed flag, constructors and the touch arguments.
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfEventArgs.h"

#include <gtest/gtest.h>

using managed::New;
using managed::Ref;
using namespace GuiKit;

namespace {

// The position delta is a fixed (3, 4), never zero, so a MoveDelta of zero in the touch test can
// come only from the time step.
VelmoEngine::Touch MakeTouch(float x, float y, int32_t taps, float timeDelta)
{
    VelmoEngine::Touch touch;
    touch.m_Position = {x, y};
    touch.m_PositionDelta = {3, 4};
    touch.m_TapCount = taps;
    touch.m_TimeDelta = timeDelta;
    return touch;
}

class ControlEventArgs : public ::testing::Test
{
protected:
    // Runs before each test, so the managed classes are registered before New creates them.
    void SetUp() override { RegisterGuiKitImage(); }
};

} // namespace

TEST_F(ControlEventArgs, UsedStartsFalseAndOnlyTheSetterClearsIt)
{
    // Held through the base type, so the same checks run on each class. A null source control is
    // accepted by all of these constructors.
    const Ref<dfControlEventArgs> all[] = {
        New<dfControlEventArgs>(nullptr),       New<dfFocusEventArgs>(nullptr, nullptr),
        New<dfDragEventArgs>(nullptr),          New<dfKeyEventArgs>(nullptr, 9, false, true, false),
        New<dfMouseEventArgs>(nullptr),         New<dfTouchEventArgs>(nullptr),
    };
    for (const Ref<dfControlEventArgs>& args : all)
    {
        EXPECT_FALSE(args->get_Used());
        args->Use();
        EXPECT_TRUE(args->get_Used());
        // A second Use must leave the flag set; it is not a toggle.
        args->Use();
        EXPECT_TRUE(args->get_Used());
        args->set_Used(false);
        EXPECT_FALSE(args->get_Used());
    }
}

TEST_F(ControlEventArgs, Constructors)
{
    // Control and Alt are true and Shift false, so a mix-up of Shift with a neighbour would show
    // both in the fields and in the text.
    Ref<dfKeyEventArgs> key = New<dfKeyEventArgs>(nullptr, 97, true, false, true);
    EXPECT_EQ(key->KeyCode, 97);
    // The constructor takes a key code but no character, so Character starts as the null
    // character.
    EXPECT_EQ(key->Character, u'\0');
    EXPECT_TRUE(key->Control);
    EXPECT_FALSE(key->Shift);
    EXPECT_TRUE(key->Alt);
    EXPECT_EQ(key->ToString()->ToUtf8(), "Key: 97, Control: True, Shift: False, Alt: True");

    Ref<dfDragEventArgs> drag = New<dfDragEventArgs>(nullptr);
    EXPECT_EQ(drag->State, dfDragDropState::None);
    Ref<dfDragEventArgs> offered =
        New<dfDragEventArgs>(nullptr, dfDragDropState::Dragging, nullptr, VelmoEngine::Ray(), VelmoEngine::Vector2(5, 6));
    EXPECT_EQ(offered->State, dfDragDropState::Dragging);
    EXPECT_EQ(offered->Position.x, 5.0f);
    // Target is still null after construction, even with a state of Dragging.
    EXPECT_FALSE(offered->Target);

    Ref<dfMouseEventArgs> mouse = New<dfMouseEventArgs>(nullptr, dfMouseButtons::Right, 2, VelmoEngine::Ray(),
                                                        VelmoEngine::Vector2(7, 8), 1.5f);
    EXPECT_EQ(mouse->Buttons, dfMouseButtons::Right);
    EXPECT_EQ(mouse->Clicks, 2);
    EXPECT_EQ(mouse->WheelDelta, 1.5f);
    // The constructor has no parameter for movement, so MoveDelta starts at zero whatever position
    // is given.
    EXPECT_EQ(mouse->MoveDelta.x, 0.0f);
    EXPECT_EQ(mouse->MoveDelta.y, 0.0f);
}

TEST_F(ControlEventArgs, TouchArguments)
{
    // A touch without a time step moves by nothing.
    Ref<dfTouchEventArgs> one = New<dfTouchEventArgs>(nullptr, MakeTouch(10, 20, 2, 0.0f), VelmoEngine::Ray());
    // The touch carries a delta of (3, 4), but its time step is 0, and the result must be zero
    // rather than a division by zero.
    EXPECT_EQ(one->MoveDelta.x, 0.0f);
    EXPECT_EQ(one->MoveDelta.y, 0.0f);
    // A touch also fills the mouse fields: it counts as the left button, and its tap count of 2
    // becomes Clicks.
    EXPECT_EQ(one->Buttons, dfMouseButtons::Left);
    EXPECT_EQ(one->Clicks, 2);
    EXPECT_EQ(one->Position.x, 10.0f);
    EXPECT_FALSE(one->get_IsMultiTouch());

    Ref<dfTouchEventArgs::TouchList> list = New<dfTouchEventArgs::TouchList>();
    list->Add(MakeTouch(30, 40, 1, 0.0f));
    list->Add(MakeTouch(50, 60, 3, 0.0f));
    Ref<dfTouchEventArgs> two = New<dfTouchEventArgs>(nullptr, list, VelmoEngine::Ray());
    // The list is kept by reference, not copied, so later changes to it show up in the arguments
    // too.
    EXPECT_EQ(two->Touches.Get(), list.Get());
    EXPECT_TRUE(two->get_IsMultiTouch());
    // The first touch stands for the whole group: position (30, 40) and one click, not the three
    // taps of the second.
    EXPECT_EQ(two->Touch.m_Position.x, 30.0f);
    EXPECT_EQ(two->Position.y, 40.0f);
    EXPECT_EQ(two->Clicks, 1);
}
