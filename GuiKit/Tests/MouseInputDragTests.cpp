// The mouse dispatcher's drag and drop: which buttons offer a drag, a refused start, drops, and the targets' enter,
// over and leave, frame by frame over a panel and two buttons with the pick given directly.
#include "GuiKit/Tests/MouseInputTestSupport.h"

#include <string>
#include <vector>

namespace mouseinputdragtests {

using namespace mouseinputtest;
using GuiKit::dfDragEventArgs;
using GuiKit::dfDragEventHandler;

constexpr dfMouseButtons L = dfMouseButtons::Left;

class MouseInputDrags : public MouseInputTest
{
protected:
    // The control's drag-start handler accepts with data.
    void AcceptDrags(const Ref<dfControl>& control, const Ref<managed::Object>& data)
    {
        control->DragStart.Add(dfDragEventHandler::FromCallable([data](Ref<dfControl>, Ref<dfDragEventArgs> args) {
            args->State = dfDragDropState::Dragging;
            args->Data = data;
        }));
    }
};

TEST_F(MouseInputDrags, OnlyTheLeftAndRightButtonsOfferADrag)
{
    struct Case
    {
        dfMouseButtons button;
        Log expected;
    };
    const Case cases[] = {
        {L, {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.DragStart None", "b1.MouseMove L 0 d=(3,0)",
             "b1.MouseMove L 0 d=(3,0)"}},
        {dfMouseButtons::Right, {"b1.MouseEnter - 0", "b1.MouseDown R 0", "b1.DragStart None",
                                 "b1.MouseMove R 0 d=(3,0)", "b1.MouseMove R 0 d=(3,0)"}},
        {dfMouseButtons::Middle, {"b1.MouseEnter - 0", "b1.MouseDown M 0", "b1.MouseMove M 0 d=(3,0)",
                                  "b1.MouseMove M 0 d=(3,0)"}},
    };
    for (const Case& row : cases)
    {
        Restart();
        Script script;
        Run(script.Idle(m_B1).Down(m_B1, row.button).Idle(m_B1, {3, 0}).Idle(m_B1, {3, 0}));
        EXPECT_EQ(m_Heard.Texts(), row.expected) << ButtonsText(row.button);
    }
}

TEST_F(MouseInputDrags, ARefusedStartIsNotOfferedAgainUntilTheButtonsAreUpAndTheControlIsSetAgain)
{
    Script script;
    script.Idle(m_B1).Down(m_B1, L).Idle(m_B1, {3, 0}).Idle(m_B1, {3, 0}).Up(m_B1, L);
    script.Idle(m_B1).Down(m_B1, L).Idle(m_B1, {3, 0});
    Run(script);
    EXPECT_EQ(m_Heard.Texts(),
              (Log{"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.DragStart None", "b1.MouseMove L 0 d=(3,0)",
                   "b1.MouseMove L 0 d=(3,0)", "b1.Click L 1", "b1.MouseUp L 0", "b1.MouseDown L 0",
                   "b1.DragStart None", "b1.MouseMove L 0 d=(3,0)"}));
}

TEST_F(MouseInputDrags, ADropEndsTheDragWithTheTargetsAnswer)
{
    enum class Drop
    {
        Ignore,
        Accept,        // marks the arguments used and sets Dropped
        UseOnly,       // marks them used, the state stays Dragging
        DroppedUnused  // sets Dropped without marking them used
    };
    struct Case
    {
        const char* name;
        Ref<dfControl> target;
        Drop drop;
        Log tail;  // after the enter, the press and the start
    };
    const Case cases[] = {
        {"on nothing", nullptr, Drop::Ignore, {"b1.DragEnd CancelledNoTarget", "b1.MouseEnter - 0"}},
        {"on the source", m_B1, Drop::Ignore, {"b1.DragEnd Cancelled", "b1.MouseEnter - 0"}},
        {"on a target that accepts", m_B2, Drop::Accept,
         {"b2.DragEnter Dragging", "b2.DragDrop Dragging", "b1.DragEnd Dropped ->b2", "b1.MouseEnter - 0"}},
        {"on a target that ignores it", m_B2, Drop::Ignore,
         {"b2.DragEnter Dragging", "b2.DragDrop Dragging", "b1.DragEnd Cancelled ->b2", "b1.MouseEnter - 0"}},
        {"on a target that uses it but leaves it dragging", m_B2, Drop::UseOnly,
         {"b2.DragEnter Dragging", "b2.DragDrop Dragging", "b1.DragEnd Cancelled ->b2", "b1.MouseEnter - 0"}},
        {"on a target that sets dropped but does not use it", m_B2, Drop::DroppedUnused,
         {"b2.DragEnter Dragging", "b2.DragDrop Dragging", "b1.DragEnd Cancelled ->b2", "b1.MouseEnter - 0"}},
    };
    Ref<managed::Object> data = managed::New<managed::Object>();
    AcceptDrags(m_B1, data);
    Drop answer = Drop::Ignore;
    m_B2->DragDrop.Add(dfDragEventHandler::FromCallable([&answer](Ref<dfControl>, Ref<dfDragEventArgs> args) {
        if (answer == Drop::Accept || answer == Drop::UseOnly)
            args->Use();
        if (answer == Drop::Accept || answer == Drop::DroppedUnused)
            args->State = dfDragDropState::Dropped;
    }));
    for (const Case& row : cases)
    {
        Restart();
        answer = row.drop;
        // The drag starts in the third frame; it then moves over the target and is released there, and the
        // next idle frame over b1 makes it active again (it had no leave).
        Script script;
        script.Idle(m_B1).Down(m_B1, L).Idle(m_B1, {3, 0}).Idle(row.target, {3, 0}).Up(row.target, L).Idle(m_B1);
        Run(script);
        Log expected{"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.DragStart None"};
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(m_Heard.Texts(), expected) << row.name;
        for (const Heard& entry : m_Heard.heard)
            if (entry.drag && entry.text.find("DragStart") == std::string::npos)
                EXPECT_EQ(entry.drag->Data.Get(), data.Get()) << row.name << ": " << entry.text;
    }
}

TEST_F(MouseInputDrags, TheOldTargetLeavesBeforeTheNewOneEntersAndTheSourceIsNoTarget)
{
    AcceptDrags(m_B1, nullptr);
    Script script;
    script.Idle(m_B1).Down(m_B1, L).Idle(m_B1, {3, 0});                  // the drag starts on b1
    script.Idle(m_B2, {3, 0}).Idle(m_B2, {3, 0}).Idle(m_B2, {0.5f, 0});  // enter; over; a small move: nothing
    script.Idle(m_B1, {3, 0}).Idle(m_B2, {3, 0});                        // the source, and back: still over b2
    script.Idle(m_B1, {3, 0}).Idle(m_Panel, {3, 0});                     // the source, then a third control
    script.Up(m_Panel, L);
    Run(script);
    EXPECT_EQ(m_Heard.Texts(),
              (Log{"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.DragStart None", "b2.DragEnter Dragging",
                   "b2.DragOver Dragging", "b2.DragOver Dragging", "b2.DragLeave Dragging",
                   "panel.DragEnter Dragging", "panel.DragDrop Dragging", "b1.DragEnd Cancelled ->panel"}));
    EXPECT_EQ(m_Heard.FramesOf("b2.DragLeave Dragging"), m_Heard.FramesOf("panel.DragEnter Dragging"));
}

} // namespace mouseinputdragtests
