// GUILayout's controls over the real GUI: where the layout puts them in the event after the layout event, what
// spaces and groups add to the tree, what groups draw, and areas left open by a used event.
#include "Runtime/IMGUI/Bindings/Tests/GUILayoutTestSupport.h"

#include "Platform/Managed/Cast.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Scene/InputManager.h"

#include <string>
#include <vector>

using namespace managedguitest;
using VE::EventType;
using VE::GUILayout;
using VE::GUILayoutUtility;
using VE::LayoutEntry;
using VE::LayoutGroup;
using VE::Rect;

namespace
{
constexpr int32_t kClient = 8100;

class GUILayoutControlsTest : public GUILayoutTest
{
protected:
    // By default the mouse lies at (-1, -1), outside the screen, so a pass that does not care
    // about the mouse has no control under it.
    void LayoutPass(EventType type, const std::function<void()>& gui, VE::Vector2 mouse = VE::Vector2(-1.0f, -1.0f))
    {
        GUILayoutTest::LayoutPass(kClient, type, gui, mouse);
    }

    // SelectCache also makes the client's cache the current one. A test that wants the group a
    // pass was working in has to take it from GUILayoutUtility::current before it calls this.
    static Ref<LayoutGroup> Root() { return GUILayoutUtility::SelectCache(kClient, false)->topGroup; }
    // Children are counted in the order in which they were declared, and spaces count too: after
    // one leading Space, the first control has index 1.
    static Ref<LayoutEntry> Child(const Ref<LayoutGroup>& group, int index) { return (*group->entries)[index]; }
    // The result is null when the child is a plain entry, so the tests assert it before they read
    // its fields.
    static Ref<LayoutGroup> ChildGroup(const Ref<LayoutGroup>& group, int index)
    {
        return managed::As<LayoutGroup>(Child(group, index));
    }
};

TEST_F(GUILayoutControlsTest, AButtonIsInertInTheLayoutEventAndClickedWhereTheLayoutPutIt)
{
    // Each pass appends one answer, so the vector is a record of the four events in order.
    std::vector<bool> clicked;
    auto gui = [&] {
        GUILayout::Space(30);
        clicked.push_back(
            GUILayout::Button(Str("Go"), VE::GUILayoutOptionArray::Create({GUILayout::Width(100), GUILayout::Height(20)})));
    };
    // Each mouse event is given a layout event of its own first, which builds the tree that the
    // mouse event takes its rectangles from.
    LayoutPass(EventType::layout, gui);
    LayoutPass(EventType::mouseDown, gui, VE::Vector2(50, 40));  // inside (0, 30, 100, 20)
    LayoutPass(EventType::layout, gui);
    LayoutPass(EventType::mouseUp, gui, VE::Vector2(50, 40));
    // Pressing alone does not report a click. The button returns true only for the release, and
    // only in that one pass.
    EXPECT_EQ(clicked, (std::vector<bool>{false, false, false, true}));
    // Index 0 is the space, so the button is child 1 and starts at y 30, right below it.
    const Rect placed = Child(Root(), 1)->rect;
    EXPECT_EQ(placed.x, 0.0f);
    EXPECT_EQ(placed.y, 30.0f);
    EXPECT_EQ(placed.width, 100.0f);
    EXPECT_EQ(placed.height, 20.0f);
}

TEST_F(GUILayoutControlsTest, ASpaceIsAGapAlongTheGroupsAxisWithoutMarginsOrSpacing)
{
    // Only the left and right margins are set, so they can affect the horizontal row but not the
    // height of anything in it.
    Ref<VE::GUIStyle> margined = VE::GUIStyle::Create();
    margined->get_margin()->set_left(4);
    margined->get_margin()->set_right(4);
    LayoutPass(EventType::layout, [&] {
        GUILayout::BeginHorizontal(nullptr);
        VE::GUILayoutUtility::GetRect(20, 20, margined, nullptr);
        GUILayout::Space(10);
        VE::GUILayoutUtility::GetRect(20, 20, margined, nullptr);
        GUILayout::EndHorizontal();
        // A space takes its direction from the group that is open when it is called. The row is
        // closed here, so this one belongs to the vertical root and becomes 10 tall instead of 10
        // wide.
        GUILayout::Space(10);
    });
    Ref<LayoutGroup> row = ChildGroup(Root(), 0);
    ASSERT_TRUE(row);
    const Rect space = Child(row, 1)->rect;
    EXPECT_EQ(space.width, 10.0f);
    EXPECT_EQ(space.height, 0.0f);
    // The facing margins collapse across the space: 4, not 8.
    EXPECT_EQ(Child(row, 2)->rect.x - (Child(row, 0)->rect.x + Child(row, 0)->rect.width), 14.0f);

    const Rect vertical = Child(Root(), 1)->rect;
    EXPECT_EQ(vertical.width, 0.0f);
    EXPECT_EQ(vertical.height, 10.0f);
}

TEST_F(GUILayoutControlsTest, FlexibleSpacesOnBothSidesCentreAControl)
{
    // The row is 400 wide and the control 40, which leaves 360. The two flexible spaces have equal
    // weight and get 180 each, so the control starts at 180 and the second space at 220. Turning
    // stretching off keeps the control itself out of the sharing.
    LayoutPass(EventType::layout, [&] {
        GUILayout::BeginHorizontal(VE::GUILayoutOptionArray::Create({GUILayout::Width(400)}));
        GUILayout::FlexibleSpace();
        VE::GUILayoutUtility::GetRect(40, 10, VE::GUIStyle::get_none(),
                                      VE::GUILayoutOptionArray::Create({GUILayout::StretchWidth(false)}));
        GUILayout::FlexibleSpace();
        GUILayout::EndHorizontal();
    });
    Ref<LayoutGroup> row = ChildGroup(Root(), 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(Child(row, 0)->stretchWidth, 10000);
    EXPECT_EQ(Child(row, 1)->rect.x, 180.0f);
    EXPECT_EQ(Child(row, 1)->rect.width, 40.0f);
    EXPECT_EQ(Child(row, 2)->rect.x, 220.0f);
}

TEST_F(GUILayoutControlsTest, AHorizontalGroupDrawsItsContentWithTheEmptyStyleAVerticalOneDoesNot)
{
    Ref<VE::GUIContent> title = managed::New<VE::GUIContent>();
    title->Ctor(Str("Title"));
    auto gui = [&] {
        GUILayout::BeginHorizontal(title, VE::GUIStyle::get_none(), nullptr);
        GUILayout::EndHorizontal();
        GUILayout::BeginVertical(title, VE::GUIStyle::get_none(), nullptr);
        GUILayout::EndVertical();
        GUILayout::BeginVertical(nullptr);  // the empty content and style: nothing
        GUILayout::EndVertical();
    };
    LayoutPass(EventType::layout, gui);
    // Whatever the layout event recorded is dropped, so the count below covers the repaint alone.
    s_Draws.clear();
    LayoutPass(EventType::repaint, gui);
    // Three groups are declared but one draw is expected. The horizontal and the first vertical
    // group have the same title and style, so the difference lies in the direction alone.
    ASSERT_EQ(s_Draws.size(), 1u);
    EXPECT_EQ(s_Draws[0].text, "Title");
    // The draw record holds the native style's address as an integer, so the managed style is
    // compared through its native pointer.
    EXPECT_EQ(s_Draws[0].style, reinterpret_cast<intptr_t>(VE::GUIStyle::get_none()->m_Ptr));
}

TEST_F(GUILayoutControlsTest, EndAreaInAUsedEventLeavesTheAreaOpen)
{
    const Rect area(10, 20, 200, 100);
    LayoutPass(EventType::layout, [&] {
        GUILayout::BeginArea(area);
        VE::GUILayoutUtility::GetRect(50, 10);
        GUILayout::EndArea();
    });
    size_t clipsAfterEnd = 0;
    Ref<LayoutGroup> topAfterEnd;
    LayoutPass(EventType::used, [&] {
        // The pass has clips of its own on the stack, so the test measures the difference from
        // here and not an absolute count.
        const size_t before = GetGUIState().clip->GetCount();
        GUILayout::BeginArea(area);
        GUILayout::EndArea();
        clipsAfterEnd = GetGUIState().clip->GetCount() - before;
        // The group is captured inside the pass, while it is still the current one. Root() below
        // selects the client's own tree again.
        topAfterEnd = GUILayoutUtility::current->topGroup;
        VE::GUIClip::Pop();  // balance the clip stack for the pass's end
    });
    EXPECT_EQ(clipsAfterEnd, 1u);
    ASSERT_TRUE(topAfterEnd);
    // The group left on top is the area's own, so later layout calls in the same event would still
    // go into the area.
    EXPECT_NE(topAfterEnd.Get(), Root().Get());
}

TEST_F(GUILayoutControlsTest, AnAreaKeepsItsRectangleAndLaysItsContentOutFromItsCorner)
{
    // Both passes write this variable. The layout event leaves a placeholder in it and the repaint
    // replaces that with the computed rectangle, which is the one checked.
    Rect inner;
    auto gui = [&] {
        GUILayout::BeginArea(Rect(10, 20, 200, 100));
        inner = VE::GUILayoutUtility::GetRect(50, 10);
        GUILayout::EndArea();
    };
    LayoutPass(EventType::layout, gui);
    LayoutPass(EventType::repaint, gui);
    // An area is not a child of the root. Its group is kept among the floating groups, which is
    // why Root() is not used here.
    Ref<LayoutGroup> area = ChildGroup(GUILayoutUtility::current->floatingGroups, 0);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->rect.x, 10.0f);
    EXPECT_EQ(area->rect.y, 20.0f);
    EXPECT_EQ(area->rect.width, 200.0f);
    EXPECT_EQ(area->rect.height, 100.0f);
    // Inside the area's clip the content starts at (0, 0); the stretching entry takes the area's width.
    EXPECT_EQ(inner.x, 0.0f);
    EXPECT_EQ(inner.y, 0.0f);
    EXPECT_EQ(inner.width, 200.0f);
}

TEST_F(GUILayoutControlsTest, ALayoutWindowStaysWhereItIsAndGrowsOnlyToFitItsContent)
{
    // The content asks for 120 x 20 and may not stretch in width, so the width a window needs does
    // not depend on the width it was given.
    auto content = VE::GUILayout::WindowFunction::FromCallable([](int32_t) {
        VE::GUILayoutUtility::GetRect(120, 20, VE::GUIStyle::get_none(),
                                      VE::GUILayoutOptionArray::Create({GUILayout::StretchWidth(false)}));
    });
    struct Case
    {
        const char* name;
        int32_t id;
        Rect given;
        float wantWidth, wantHeight;
    };
    // Each case has a window id of its own, so the size kept for the first window cannot carry
    // over to the second. Growth is decided for each axis: 50 x 10 is too small on both and
    // becomes 120 x 20.
    const Case cases[] = {
        {"room to spare: the window keeps its size", 5, Rect(30, 40, 300, 200), 300, 200},
        {"too small: the window grows to its content", 6, Rect(30, 40, 50, 10), 120, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The script's own window bracket: the window's function runs at EndWindows, inside the client's pass.
        Rect declared;
        LayoutPass(EventType::layout, [&] {
            VE::GUI::BeginWindows(0, 0);
            declared = GUILayout::Window(c.id, c.given, content, Str("W"), nullptr);
            VE::GUI::EndWindows();
        });
        // Window returns the width it was given, even in the case that grows. The new size is
        // found only in the native window state, once EndWindows has run the window's function.
        EXPECT_EQ(declared.width, c.given.width);
        const Rectf resized = IMGUI::GetWindowRect(GetGUIState(), c.id);
        EXPECT_EQ(resized.x, 30.0f);
        EXPECT_EQ(resized.y, 40.0f);
        EXPECT_EQ(resized.width, c.wantWidth);
        EXPECT_EQ(resized.height, c.wantHeight);
        // Windows have layout caches of their own, chosen by the second argument, so a window's id
        // is looked up apart from the ids of ordinary clients.
        Ref<LayoutGroup> root = GUILayoutUtility::SelectCache(c.id, true)->topGroup;
        EXPECT_TRUE(root->isWindow);
        EXPECT_EQ(root->windowID, c.id);
    }
}

TEST_F(GUILayoutControlsTest, AFocusedTextFieldIsMeasuredWithTheTextBeingComposed)
{
    GetInputManager().SetCompositionString("xyz");
    int32_t fieldID = 0;
    // Control IDs are handed out in the order of the calls in a pass, so the ID taken here by the
    // only control is the one the text field gets when it is the only control in a later pass.
    LayoutPass(EventType::layout, [&] { fieldID = VE::GUIUtility::GetControlID(1); });  // the pass's first field
    std::string returned;
    auto gui = [&] { returned = Utf8(GUILayout::TextField(Str("ab"), nullptr)); };

    LayoutPass(EventType::layout, gui);
    // The width is copied at once because the next layout event builds a new tree. Two characters
    // at ten pixels give 20.
    const float unfocused = Child(Root(), 0)->minWidth;
    // Focus is the only thing that changes between the two measurements. The composed text is
    // present in both, and counts only once the field has the keyboard: five characters, 50
    // pixels.
    GetGUIState().keyboardControl = fieldID;
    LayoutPass(EventType::layout, gui);
    const float focused = Child(Root(), 0)->minWidth;
    // Focus and composition live in global state that outlasts this test, so both are cleared
    // before the checks.
    GetGUIState().keyboardControl = 0;
    GetInputManager().SetCompositionString("");

    EXPECT_EQ(unfocused, 20.0f);
    EXPECT_EQ(focused, 50.0f);
    EXPECT_EQ(returned, "ab");  // the composition is only measured, never part of the text
}

} // namespace
