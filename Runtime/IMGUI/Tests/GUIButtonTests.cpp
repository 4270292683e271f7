// The native button's presses and releases and the label's tooltip.
#include "Runtime/IMGUI/GUIButton.h"
#include "Runtime/IMGUI/Tests/GUIStyleTestSupport.h"

using namespace guistyletest;

namespace
{
// The input of one pass. The types are plain InputEvent numbers: 0 mouse down, 1 mouse up, 3 mouse
// drag, 4 key down. The character matters for key downs and is 0 otherwise.
struct Step
{
    int type;
    Vector2f mouse;
    UInt16 character;
};

// Spans x 10 to 60 and y 10 to 30, so (20, 20) hits it and (100, 100) misses on both axes.
const Rectf kButton(10, 10, 50, 20);
const Vector2f kInside(20, 20), kOutside(100, 100);
} // namespace

class GUIButtonTest : public GUIStyleTest
{
protected:
    // One GUI pass per step, the same control IDs in each; the results.
    std::vector<bool> Run(const std::vector<Step>& steps, bool focused)
    {
        std::vector<bool> results;
        const GUIStyle style;
        const GUIContent none;
        for (const Step& step : steps)
        {
            BeginPass(step.type, step.mouse);
            Event().character = step.character;
            State().BeginGUI(&m_Object);
            // Set inside the bracket, just before the button reads it. 0 stands for no focused
            // control.
            State().keyboardControl = focused ? m_Id : 0;
            // GUIButton is given no ID. As the first control of m_Object in each pass it gets the
            // same one again, which is how a release recognises the press of an earlier pass.
            results.push_back(IMGUI::GUIButton(State(), kButton, none, style));
            State().EndGUI();
        }
        return results;
    }
    // The button's ID: the first control of the object.
    void TakeId()
    {
        BeginPass(InputEvent::kLayout);
        State().BeginGUI(&m_Object);
        // Uses the button's own hint, so the entry made here is the one the button later finds.
        // Must run before Run is called with focus, or m_Id would still be 0.
        m_Id = State().GetControlID(IMGUI::kButtonHint, kFocusNative, kButton);
        State().EndGUI();
    }
    ObjectGUIState m_Object;
    int m_Id = 0;
};

TEST_F(GUIButtonTest, PressAndReleaseTable)
{
    // One run of passes: results holds one value per step, and changed is the state's flag after
    // the last step.
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool focused;
        std::vector<bool> results;
        int changed;
    } cases[] = {
        {"down and up inside", {{0, kInside, 0}, {1, kInside, 0}}, false, {false, true}, 1},
        {"released outside", {{0, kInside, 0}, {3, kOutside, 0}, {1, kOutside, 0}}, false, {false, false, false}, 0},
        {"pressed outside", {{0, kOutside, 0}, {1, kInside, 0}}, false, {false, false}, 0},
        {"blank while focused", {{4, kOutside, ' '}}, true, {true}, 1},
        {"another character", {{4, kOutside, 'a'}}, true, {false}, 0},
        {"blank without focus", {{4, kOutside, ' '}}, false, {false}, 0},
    };
    // Once is enough for the table, since m_Object keeps its ID list from case to case.
    TakeId();
    for (const Case& c : cases)
    {
        State().changed = 0;
        EXPECT_EQ(Run(c.steps, c.focused), c.results) << c.what;
        EXPECT_EQ(State().changed, c.changed) << c.what;
        // Also lets the next case start with no hot button left over from this one.
        EXPECT_EQ(State().eternal->hotControl, 0) << c.what << ": the button lets go";
    }
}

TEST_F(GUIButtonTest, APressMakesTheButtonHotAndUsesTheEvent)
{
    TakeId();
    // Stops after the press, so the button is still hot when it is checked.
    Run({{0, kInside, 0}}, false);
    EXPECT_EQ(State().eternal->hotControl, m_Id);
    EXPECT_EQ(Event().type, int(InputEvent::kUsedEventType));
}

TEST_F(GUIButtonTest, ARepaintUnderThePointerClaimsTheMouse)
{
    Texture2D& background = MakeTexture(4, 4);
    // A style with a background gives the button something to draw, whether or not the pointer is
    // over it.
    const GUIStyle style = BackgroundStyle(background);
    for (const Vector2f& mouse : {kInside, kOutside})
    {
        BeginPass(InputEvent::kRepaint, mouse);
        // Cleared so that the first round, with the pointer inside, cannot make the second one
        // look claimed.
        State().mouseUsed = 0;
        State().BeginGUI(&m_Object);
        EXPECT_FALSE(IMGUI::GUIButton(State(), kButton, GUIContent(), style));
        State().EndGUI();
        EXPECT_EQ(Drawn().size(), 1u);
        EXPECT_EQ(State().mouseUsed, mouse == kInside ? 1 : 0);
    }
}

// The label spans x 0 to 100 but the clip ends at 50. At x 60 the pointer is on the label yet
// outside its visible part, so no tooltip is set.
TEST_F(GUIStyleTest, ALabelSetsTheTooltipOnRepaintOverItsVisiblePart)
{
    GUIContent content = Text("ab");
    content.tooltip = UTF16String("tip");
    const GUIStyle style;
    struct Case
    {
        int type;
        Vector2f mouse;
        bool tooltip;
    } cases[] = {{InputEvent::kRepaint, Vector2f(10, 10), true},
                 {InputEvent::kMouseDown, Vector2f(10, 10), false},
                 {InputEvent::kRepaint, Vector2f(60, 10), false}};
    for (const Case& c : cases)
    {
        BeginPass(c.type, c.mouse);
        State().clip->Push(Event(), Rectf(0, 0, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        State().EndGUI(); // clears the tooltips
        IMGUI::GUILabel(State(), Rectf(0, 0, 100, 20), content, style);
        // The null test comes first because the tooltip stays unset in two of the cases. Length 3
        // is that of "tip".
        EXPECT_EQ(State().mouseTooltip != nullptr && State().mouseTooltip->length == 3, c.tooltip)
            << c.type << " at " << c.mouse.x;
        // Balances the Push above, so that the clip does not stay on the stack for the next case.
        State().clip->Pop(Event());
    }
}
