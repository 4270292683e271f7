// The mouse path whole: the engine's pointer and buttons through the root's input manager (its camera's ray, the
// physics ray cast against the controls' boxes, the pick) to the dispatcher and the button under the pointer.
#include "GuiKit/Tests/InputFixture.h"

#include <string>
#include <vector>

namespace mouseinputendtoendtests {

using guikittest::FakeInput;

class MouseInputEndToEnd : public guikittest::InputFixtureTest
{
};

TEST_F(MouseInputEndToEnd, AClickReachesTheButtonUnderThePointer)
{
    // Button A spans (0.2, 0.2) to (1.2, 0.8), button B (0.6, 0.4) to (1.6, 1.0) and is drawn over A.
    struct Row
    {
        const char* name;
        float pressX, pressY, releaseX, releaseY;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"on A alone", 0.4f, 0.3f, 0.4f, 0.3f, {"ButtonA MouseDown", "ButtonA Click", "ButtonA MouseUp"}},
        {"where B lies over A", 0.9f, 0.6f, 0.9f, 0.6f, {"ButtonB MouseDown", "ButtonB Click", "ButtonB MouseUp"}},
        {"on B alone", 1.4f, 0.9f, 1.4f, 0.9f, {"ButtonB MouseDown", "ButtonB Click", "ButtonB MouseUp"}},
        {"pressed on A, released over nothing", 0.4f, 0.3f, 3.9f, 0.1f, {"ButtonA MouseDown", "ButtonA MouseUp"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Build();
        // Clear of the start-up, where a first click would count as a second.
        AdvanceTime(1.0);
        auto& input = FakeInput::State();
        PointAt(row.pressX, row.pressY);
        Frame();
        input.buttonsDown = input.buttonsHeld = {0};
        Frame();
        input.buttonsHeld.clear();
        input.buttonsUp = {0};
        PointAt(row.releaseX, row.releaseY);
        Frame();
        EXPECT_EQ(m_Log, row.expected);
    }
}

} // namespace mouseinputendtoendtests
