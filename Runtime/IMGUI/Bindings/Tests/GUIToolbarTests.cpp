// The managed toolbar and selection grid over the real GUI state: the styles
// a toolbar picks by button count, the button layout, presses in gaps and
// releases anywhere, nearest-button ties, selections out of range and a bad
// column count.
#include "Runtime/IMGUI/Bindings/Tests/GUIControlTestSupport.h"

#include "Runtime/Core/Tests/LogCapture.h"

namespace managedguitest
{
namespace
{
using VE::EventType;
using VE::Rect;
using VE::Vector2;
using GridContents = managed::Ref<VE::GUIContent::ContentArray>;

// Labels the buttons "0", "1" and so on. A count of 0 gives an empty array, not null, which the
// empty grid test relies on.
Ref<managed::StringArray> ButtonTexts(int count)
{
    Ref<managed::StringArray> texts = managed::StringArray::Create(count);
    for (int i = 0; i < count; ++i)
        (*texts)[i] = Str(std::to_string(i).c_str());
    return texts;
}

class GUIToolbarTest : public GUIControlTest
{
protected:
    // The skin's button with the toolbar's three variants as custom styles.
    void AddToolbarVariants()
    {
        // The toolbar finds its variants by name, the button style's name followed by left, mid or
        // right, so the spelling matters here.
        m_Left = NamedStyle("buttonleft");
        m_Mid = NamedStyle("buttonmid");
        m_Right = NamedStyle("buttonright");
        m_Skin->set_customStyles(VE::GUISkin::StyleArray::Create({m_Left, m_Mid, m_Right}));
    }

    Ref<VE::GUIStyle> m_Left, m_Mid, m_Right;
};

TEST_F(GUIToolbarTest, AToolbarDrawsItsEndsWithTheSkinsVariantsByButtonCount)
{
    AddToolbarVariants();
    const Ref<VE::GUIStyle> button = SkinStyle(&VE::GUISkin::get_button);
    struct Case
    {
        int count;
        std::vector<intptr_t> styles;
    };
    // A lone button keeps the base style, two use only the ends, and from three on the inner
    // buttons share the middle style.
    const Case cases[] = {
        {1, {Id(button)}},
        {2, {Id(m_Left), Id(m_Right)}},
        {3, {Id(m_Left), Id(m_Mid), Id(m_Right)}},
        {4, {Id(m_Left), Id(m_Mid), Id(m_Mid), Id(m_Right)}},
    };
    for (const Case& c : cases)
    {
        s_Drawn.clear();
        // With -1 nothing is selected. A selected button is drawn last, which would break the left
        // to right order compared below.
        Pass(EventType::repaint, [&] { (void)VE::GUI::Toolbar(Rect(0, 0, 400, 20), -1, ButtonTexts(c.count)); });
        std::vector<intptr_t> styles;
        for (const ControlDraw& d : s_Drawn)
            styles.push_back(d.style);
        EXPECT_EQ(styles, c.styles) << c.count << " buttons";
    }
}

TEST_F(GUIToolbarTest, MissingVariantsFallBackToTheMiddleOneThenTheBaseStyle)
{
    const Ref<VE::GUIStyle> button = SkinStyle(&VE::GUISkin::get_button);
    Ref<VE::GUIStyle> first, mid, last, base;
    Pass(EventType::layout, [&] {
        // The styles are passed by reference and filled in: the null base becomes the skin's
        // button, the missing middle takes the base, and the missing ends take the middle.
        VE::GUI::FindStyles(base, first, mid, last, Str("left"), Str("mid"), Str("right"));
    });
    EXPECT_EQ(base.Get(), button.Get()) << "a null style is the skin's button";
    EXPECT_EQ(mid.Get(), button.Get());
    EXPECT_EQ(first.Get(), button.Get());
    EXPECT_EQ(last.Get(), button.Get());

    const Ref<VE::GUIStyle> onlyMid = NamedStyle("BUTTONMID");  // names are found ignoring case
    m_Skin->set_customStyles(VE::GUISkin::StyleArray::Create({onlyMid}));
    // The first call filled base in, so it is cleared to go through the null case again.
    base = nullptr;
    Pass(EventType::layout, [&] {
        VE::GUI::FindStyles(base, first, mid, last, Str("left"), Str("mid"), Str("right"));
    });
    EXPECT_EQ(mid.Get(), onlyMid.Get());
    // The ends prefer the middle variant to the base button, which would also have been available.
    EXPECT_EQ(first.Get(), onlyMid.Get());
    EXPECT_EQ(last.Get(), onlyMid.Get());
}

TEST_F(GUIToolbarTest, FiveButtonsOfAHundredAreLaidOutRelativeToTheGrid)
{
    s_Drawn.clear();
    // The grid sits at (20, 30), yet the recorded rectangles start at (0, 0), because they are
    // relative to the grid. Without gaps, 500 / 5 gives 100 a button.
    Pass(EventType::repaint, [&] { (void)VE::GUI::Toolbar(Rect(20, 30, 500, 40), -1, ButtonTexts(5)); });
    ASSERT_EQ(s_Drawn.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(SameRect(s_Drawn[i].rect, Rect(100.0f * i, 0, 100, 40))) << i << ": " << RectText(s_Drawn[i].rect);
}

TEST_F(GUIToolbarTest, ButtonRectanglesRoundXAndWidthAndEveryGapTakesTheFirstButtonsMargin)
{
    // first.right 2, mid.left 6, last.left 8: the gaps are max(2, 6) and max(2, 8), not the placed button's.
    const Ref<VE::GUIStyle> base = NamedStyle("b", 0, 0, 3, 5);
    const Ref<VE::GUIStyle> first = NamedStyle("f", 1, 2);
    const Ref<VE::GUIStyle> mid = NamedStyle("m", 6, 1);
    const Ref<VE::GUIStyle> last = NamedStyle("l", 8, 0);
    struct Case
    {
        const char* name;
        int count, xCount;
        float elemWidth;
        bool addBorders;
        std::vector<Rect> rects;
    };
    // In one row the second x is 10+50+6 = 66 and the third 66+50+8 = 124. With two buttons the
    // second one is already the last, so its gap is 8.
    const Case cases[] = {
        {"one row", 3, 3, 50.0f, false, {Rect(10, 20, 50, 10), Rect(66, 20, 50, 10), Rect(124, 20, 50, 10)}},
        // x 10.5 rounds to 10 (halves to even), the width to round(60.75) - 10 = 51; then 68.75 to 69 and 50.
        {"rounded", 2, 2, 50.25f, false, {Rect(10, 20, 51, 10), Rect(69, 20, 50, 10)}},
        // Rows step by elemHeight + max(base.top, base.bottom).
        {"two rows", 3, 2, 50.0f, false, {Rect(10, 20, 50, 10), Rect(66, 20, 50, 10), Rect(10, 35, 50, 10)}},
        // Borders grow every button by the first style's margin (left 1, right 2).
        {"borders", 2, 2, 50.0f, true, {Rect(9, 20, 53, 10), Rect(67, 20, 53, 10)}},
    };
    for (const Case& c : cases)
    {
        // The case table has no x of its own, so the fractional width marks the rounding case. The
        // comparison is exact because 50.25 has an exact float value.
        const float x = c.elemWidth == 50.25f ? 10.5f : 10.0f;
        const Ref<managed::Array<Rect>> rects = VE::GUI::CalcMouseRects(Rect(x, 20, 300, 100), c.count, c.xCount,
                                                                       c.elemWidth, 10.0f, base, first, mid, last,
                                                                       c.addBorders);
        // The length is asserted before the loop indexes both lists up to count.
        ASSERT_EQ(rects->GetLength(), c.count) << c.name;
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE(SameRect((*rects)[i], c.rects[i])) << c.name << " " << i << ": " << RectText((*rects)[i]);
    }
}

TEST_F(GUIToolbarTest, HorizontalSpacingCollapsesFacingMargins)
{
    const Ref<VE::GUIStyle> base = NamedStyle("b");
    const Ref<VE::GUIStyle> first = NamedStyle("f", 0, 4);
    const Ref<VE::GUIStyle> mid = NamedStyle("m", 3, 7);
    const Ref<VE::GUIStyle> last = NamedStyle("l", 5, 0);
    // Two columns have one gap, max(4, 5) = 5. Three have max(4, 3) + max(7, 5) = 4+7. Five add
    // two gaps between middle buttons, max(7, 3) = 7 apiece. Zero or one column has no gap at all.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 5}, {3, 4 + 7}, {5, 4 + 7 + 7 * 2}};
    for (const auto& [xCount, spacing] : cases)
        EXPECT_EQ(VE::GUI::CalcTotalHorizSpacing(xCount, base, first, mid, last), spacing) << xCount << " columns";
}

TEST_F(GUIToolbarTest, APressInAGapStartsAndAReleaseAnywhereSelectsTheNearestButton)
{
    // Two buttons of 100 with a gap of 10: [0, 100) and [110, 210).
    const Ref<VE::GUIStyle> style = NamedStyle("grid", 10, 10);
    const Rect position(0, 0, 210, 20);
    struct Case
    {
        const char* name;
        float pressX;
        bool pressed;
        float releaseX;
        int32_t result;
    };
    // At 105 both buttons are 5 away. At 107 the first is 7 away and the second 3. At 400 the
    // second button is nearest, at 190. At 5000 none is near enough and the result is -1. A press
    // at 300 misses the grid, so the later release changes nothing.
    const Case cases[] = {
        {"in the gap, released in it: a tie goes to the lower index", 105, true, 105, 0},
        {"in the gap, released nearer the second", 105, true, 107, 1},
        {"on a button, released outside the grid", 50, true, 400, 1},
        {"released beyond the nearest distance", 50, true, 5000, -1},
        {"outside the grid", 300, false, 50, 3},
    };
    for (const Case& c : cases)
    {
        // Clears what an earlier case might have left, so that a hot control after the press
        // belongs to this case.
        GetEternalGUIState().hotControl = 0;
        int32_t afterPress = 0, afterRelease = 0;
        bool changed = false;
        Pass(EventType::mouseDown, Vector2(c.pressX, 10), [&] {
            // The selection passed in is 3, which neither button has, so a kept selection cannot
            // be mistaken for a chosen button.
            afterPress = VE::GUI::SelectionGrid(position, 3, VE::GUIContent::TempArray(ButtonTexts(2)), 2, style);
        });
        EXPECT_EQ(GetEternalGUIState().hotControl != 0, c.pressed) << c.name;
        EXPECT_EQ(EventTypeNow() == EventType::used, c.pressed) << c.name;
        // The press only takes the hot control; the selection changes on the release.
        EXPECT_EQ(afterPress, 3) << c.name;
        Pass(EventType::mouseDrag, Vector2(c.releaseX, 10), [&] {
            (void)VE::GUI::SelectionGrid(position, 3, VE::GUIContent::TempArray(ButtonTexts(2)), 2, style);
        });
        // The grid uses up drags while it holds the hot control, even when the pointer has left
        // it, and ignores them otherwise.
        EXPECT_EQ(EventTypeNow() == EventType::used, c.pressed) << c.name << ": the drag";
        Pass(EventType::mouseUp, Vector2(c.releaseX, 10), [&] {
            afterRelease = VE::GUI::SelectionGrid(position, 3, VE::GUIContent::TempArray(ButtonTexts(2)), 2, style);
            changed = VE::GUI::get_changed();
        });
        EXPECT_EQ(afterRelease, c.result) << c.name;
        // Matches pressed because the held cases all end on a value other than 3, including the
        // -1.
        EXPECT_EQ(changed, c.pressed) << c.name;
        // The release has to give the hot control back, or other controls would stay blocked.
        EXPECT_EQ(GetEternalGUIState().hotControl, 0) << c.name;
    }
}

TEST_F(GUIToolbarTest, NearestButtonTiesGoToTheLowerIndex)
{
    const Ref<managed::Array<Rect>> rects =
        managed::Array<Rect>::Create({Rect(0, 0, 10, 10), Rect(20, 0, 10, 10), Rect(0, 20, 10, 10)});
    struct Case
    {
        Vector2 mouse;
        bool findNearest;
        int32_t result;
    };
    // With findNearest off, a point between buttons gives -1. At (10, 10) the first is 0 away and
    // the others 10, and at (12, 25) the third is only 2 away.
    const Case cases[] = {
        {Vector2(5, 5), false, 0},   {Vector2(25, 5), true, 1},   {Vector2(15, 5), false, -1},
        {Vector2(15, 5), true, 0},   // 5 from the first and the second
        {Vector2(5, 15), true, 0},   // 5 from the first and the third
        {Vector2(10, 10), true, 0},  // the first's far corner is outside it, and nearest
        {Vector2(12, 25), true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VE::GUI::GetButtonGridMouseSelection(rects, c.mouse, c.findNearest), c.result)
            << c.mouse.x << ", " << c.mouse.y;
}

TEST_F(GUIToolbarTest, ASelectionOutOfRangeDrawsEveryButtonOffAndIsKept)
{
    const Ref<VE::GUIStyle> style = NamedStyle("grid");
    struct Case
    {
        int32_t selected;
        std::vector<bool> on;  // in draw order
        std::vector<float> x;
    };
    // For 1 the order is button 0 at x 0, button 2 at x 200, then button 1 at x 100. The other
    // selections match no button, so the plain order stays and nothing is on.
    const Case cases[] = {
        {-1, {false, false, false}, {0, 100, 200}},
        {3, {false, false, false}, {0, 100, 200}},
        {7, {false, false, false}, {0, 100, 200}},
        {1, {false, false, true}, {0, 200, 100}},  // the selected one is drawn last, on
    };
    for (const Case& c : cases)
    {
        s_Drawn.clear();
        std::vector<int32_t> results;
        // None of these events may alter the selection, though the pointer is over button 0. Four
        // results are collected, but only the repaint adds draws, hence three of them.
        for (EventType type : {EventType::layout, EventType::repaint, EventType::mouseDrag, EventType::keyDown})
            Pass(type, Vector2(50, 10), [&] {
                results.push_back(VE::GUI::SelectionGrid(Rect(0, 0, 300, 20), c.selected,
                                                         VE::GUIContent::TempArray(ButtonTexts(3)), 3, style));
            });
        EXPECT_EQ(results, std::vector<int32_t>(4, c.selected)) << c.selected;
        ASSERT_EQ(s_Drawn.size(), 3u) << c.selected;
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(s_Drawn[i].on, c.on[i]) << c.selected << " draw " << i;
            EXPECT_EQ(s_Drawn[i].rect.x, c.x[i]) << c.selected << " draw " << i;
        }
    }
}

TEST_F(GUIToolbarTest, TheButtonUnderThePointerHoversAndSetsTheTooltip)
{
    // The array is built ahead so that button 2 alone can be given a tooltip; the pointer at 250
    // lies in its span from 200 to 300.
    GridContents contents = VE::GUIContent::TempArray(ButtonTexts(3));
    (*contents)[2]->m_Tooltip = Str("third");
    bool mouseUsed = false;
    std::string tooltip;
    Pass(EventType::repaint, Vector2(250, 10), [&] {
        // Cleared inside the pass so that the true read afterwards must come from the toolbar.
        VE::GUIUtility::set_mouseUsed(false);
        (void)VE::GUI::Toolbar(Rect(0, 0, 300, 20), 0, contents);
        mouseUsed = VE::GUIUtility::get_mouseUsed();
        tooltip = Utf8(VE::GUI::get_tooltip());
    });
    // Button 0 is selected and moves to the end, so the draw order is 1, 2, 0 and the indexes
    // below are not button numbers.
    ASSERT_EQ(s_Drawn.size(), 3u);
    EXPECT_FALSE(s_Drawn[0].hover);  // button 1
    EXPECT_TRUE(s_Drawn[1].hover);   // button 2
    EXPECT_TRUE(s_Drawn[2].on);      // button 0, selected, last
    EXPECT_TRUE(mouseUsed);
    EXPECT_EQ(tooltip, "third");
}

TEST_F(GUIToolbarTest, WhileHeldTheNearestButtonHoversAndEveryButtonIsActive)
{
    const Rect position(0, 0, 200, 20);
    // Pressed on button 1 and not released, so the next pass begins with the toolbar holding the
    // hot control.
    Pass(EventType::mouseDown, Vector2(150, 10),
         [&] { (void)VE::GUI::Toolbar(position, 0, VE::GUIContent::TempArray(ButtonTexts(2))); });
    ASSERT_NE(GetEternalGUIState().hotControl, 0);
    // Keeps only the draws of the held repaint.
    s_Drawn.clear();
    // The pointer is 150 past the right edge. Hover still goes to the nearest button, because a
    // release here would select it.
    Pass(EventType::repaint, Vector2(350, 10),
         [&] { (void)VE::GUI::Toolbar(position, 0, VE::GUIContent::TempArray(ButtonTexts(2))); });
    ASSERT_EQ(s_Drawn.size(), 2u);
    EXPECT_TRUE(s_Drawn[0].hover);  // button 1, nearest to the pointer outside the grid
    EXPECT_TRUE(s_Drawn[0].active);
    EXPECT_FALSE(s_Drawn[1].hover);  // button 0, selected
    EXPECT_TRUE(s_Drawn[1].active);
    EXPECT_TRUE(s_Drawn[1].on);
}

TEST_F(GUIToolbarTest, AColumnCountBelowOneWarnsAndKeepsTheSelection)
{
    // Zero and a negative count both have to be refused.
    for (int32_t xCount : {0, -2})
    {
        // A new capture for each count, so the single entry expected below belongs to this call
        // alone.
        LogCapture log;
        s_Drawn.clear();
        // Starts at 0 so that the 1 must be the selection handed back.
        int32_t result = 0;
        Pass(EventType::repaint, [&] {
            result = VE::GUI::SelectionGrid(Rect(0, 0, 300, 20), 1, ButtonTexts(3), xCount);
        });
        EXPECT_EQ(result, 1) << xCount;
        EXPECT_TRUE(s_Drawn.empty()) << xCount;
        ASSERT_EQ(log.Entries().size(), 1u) << xCount;
        EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
        EXPECT_NE(log.Entries()[0].message.find("xCount was " + std::to_string(xCount)), std::string::npos)
            << log.Entries()[0].message;
    }
}

TEST_F(GUIToolbarTest, AnEmptyGridReturnsTheSelectionWithoutAControlID)
{
    int32_t idAlone = 0, idAfterGrid = 0, result = 0;
    // Takes the ID of the first control in a pass as a reference. IDs depend on the calls made
    // before, so had the empty grid requested one, the second probe would differ.
    Pass(EventType::layout, [&] { idAlone = VE::GUIUtility::GetControlID(0, 2); });
    Pass(EventType::layout, [&] {
        // The selection of 4 comes back as it is, with no button to match it.
        result = VE::GUI::Toolbar(Rect(0, 0, 100, 20), 4, ButtonTexts(0));
        idAfterGrid = VE::GUIUtility::GetControlID(0, 2);
    });
    EXPECT_EQ(result, 4);
    EXPECT_EQ(idAfterGrid, idAlone);
}

TEST_F(GUIToolbarTest, BadCallsRaiseClearErrors)
{
    // Outside a pass: the argument error of the pass check.
    const Ref<VE::GUIStyle> none = VE::GUIStyle::get_none();
    // Calls the grid directly with valid contents and styles, so that being outside a pass is the
    // only thing wrong.
    Ref<managed::Exception> outside = CatchManaged([&] {
        (void)VE::GUI::DoButtonGrid(Rect(0, 0, 10, 10), 0, VE::GUIContent::TempArray(ButtonTexts(1)), 1, none, none,
                                    none, none);
    });
    // A cast of null is null, so this also fails when nothing was raised.
    EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(outside.Get()));
    Ref<managed::Exception> nullContents, nullStyle;
    Pass(EventType::repaint, [&] {
        // Caught within the pass body, so the exception does not escape through Pass and the
        // second call still runs.
        nullContents = CatchManaged([] { (void)VE::GUI::Toolbar(Rect(0, 0, 10, 10), 0, GridContents()); });
        // The contents are valid here, which leaves the null style as the cause of the error.
        nullStyle = CatchManaged([] {
            (void)VE::GUI::DoButtonGrid(Rect(0, 0, 10, 10), 0, VE::GUIContent::TempArray(ButtonTexts(1)), 1, nullptr,
                                        nullptr, nullptr, nullptr);
        });
    });
    EXPECT_TRUE(dynamic_cast<managed::ArgumentNullException*>(nullContents.Get()));
    EXPECT_TRUE(dynamic_cast<managed::ArgumentNullException*>(nullStyle.Get()));
}

} // namespace
} // namespace managedguitest
