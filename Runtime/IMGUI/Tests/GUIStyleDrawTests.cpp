// Style state choice and drawing on the recording device: culling, overflow,
// disabled alpha, image scaling, text clipping, the caret and selections.
#include "Runtime/IMGUI/Tests/GUIStyleTestSupport.h"

using namespace guistyletest;

namespace
{
struct StateCase
{
    const char* what;
    // For example 0x0B is binary 1011: states 0, 1 and 3, that is normal, hover and focused. Bits
    // 4 to 7 are the same four for a control that is on.
    unsigned backgrounds; // bit i: state i has a background
    bool isHover, isActive, on, focus, enabled;
    int expected;
};

// Rows pair a wanted state with and without its background to show the fallback. With 0x21 a
// disabled control that is on ignores hover, so state 5 is passed over although it has a
// background; state 4 has none, which leaves normal, 0.
const StateCase kStateCases[] = {
    {"hover without a background shows normal", 0x01, true, false, false, false, true, 0},
    {"hover with a background", 0x03, true, false, false, false, true, 1},
    {"focus without focused falls to hover", 0x03, false, false, false, true, true, 1},
    {"focus with focused", 0x0B, true, false, false, true, true, 3},
    {"active needs hover too", 0x07, false, true, false, false, true, 0},
    {"active and hover", 0x07, true, true, false, false, true, 2},
    {"disabled shows normal", 0x0F, true, true, false, true, false, 0},
    {"on without on-normal falls to normal", 0x01, false, false, true, false, true, 0},
    {"on with on-normal", 0x11, false, false, true, false, true, 4},
    {"on and hover", 0x31, true, false, true, false, true, 5},
    {"on, active and hover", 0x71, true, true, true, false, true, 6},
    {"on and focus", 0x91, false, false, true, true, true, 7},
    {"on, disabled, with on-normal", 0x31, true, false, true, false, false, 4},
    {"on, disabled, without on-normal", 0x21, true, false, true, false, false, 0},
};
} // namespace

TEST_F(GUIStyleTest, StateChoiceTakesOnlyStatesWithABackground)
{
    Texture2D& background = MakeTexture(4, 4);
    for (const StateCase& c : kStateCases)
    {
        // A new style for each case, so no background from the previous row stays set.
        GUIStyle style;
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
        {
            style.GetState(i).m_TextColor = ColorRGBAf(float(i), 0.0f, 0.0f, 1.0f);
            if (c.backgrounds & (1u << i))
                style.GetState(i).m_Background = &background;
        }
        State().enabled = c.enabled ? 1 : 0;
        const GUIStyleState& chosen = style.GetStyleState(State(), c.isHover, c.isActive, c.on, c.focus);
        // Compared by address: the result must be the style's own state object, not an equal copy.
        EXPECT_EQ(&chosen, &style.GetState(c.expected)) << c.what;
    }
}

// The visible area is 100 by 50. A control at y 60 lies wholly below it and records nothing, while
// one at x 200 is still submitted and left to the clip rectangle.
TEST_F(GUIStyleTest, OnlyControlsWhollyAboveOrBelowTheVisibleAreaAreSkipped)
{
    Texture2D& background = MakeTexture(4, 4);
    const GUIStyle style = BackgroundStyle(background);
    State().clip->Push(Event(), Rectf(0, 0, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIContent none;

    style.Draw(State(), Rectf(10, 60, 20, 20), none, false, false, false, false);
    EXPECT_TRUE(Drawn().empty()) << "below";
    style.Draw(State(), Rectf(200, 10, 20, 20), none, false, false, false, false);
    ASSERT_EQ(Drawn().size(), 1u) << "to the right: drawn, the mask hides it";
    // Index 0 is the second control, since the first added no chunk.
    EXPECT_EQ(ToString(Drawn()[0].bounds), "(200, 10, 20, 20)");
    EXPECT_EQ(ToString(Drawn()[0].clip), "(0, 0, 100, 50)");
    State().clip->Pop(Event());
}

// An overflow of 2 on each side turns (10, 10, 40, 20) into (8, 8, 44, 24): the origin moves by 2
// and each size grows by 4. The text is laid out from the unexpanded rectangle, so its bounds must
// match in both runs.
TEST_F(GUIStyleTest, OverflowGrowsTheBackgroundOnly)
{
    Texture2D& background = MakeTexture(4, 4);
    const GUIContent text = Text("ab");
    Rectf textBounds[2];
    for (int overflow = 0; overflow < 2; ++overflow)
    {
        BeginPass(InputEvent::kRepaint);
        GUIStyle style = BackgroundStyle(background);
        if (overflow)
            style.m_Overflow = RectOffset{2, 2, 2, 2};
        style.Draw(State(), Rectf(10, 10, 40, 20), text, false, false, false, false);
        ASSERT_EQ(Drawn().size(), 2u);
        EXPECT_EQ(ToString(Drawn()[0].bounds), overflow ? "(8, 8, 44, 24)" : "(10, 10, 40, 20)");
        textBounds[overflow] = Drawn()[1].bounds;
    }
    EXPECT_EQ(ToString(textBounds[0]), ToString(textBounds[1]));
}

// Half of 255 is 127.5, which is stored as 128. Each of the three chunks must carry it, so none is
// halved twice or missed.
TEST_F(GUIStyleTest, ADisabledGUIHalvesTheAlphaOfBackgroundImageAndText)
{
    Texture2D& background = MakeTexture(4, 4);
    Texture2D& image = MakeTexture(8, 8);
    GUIContent content = Text("ab");
    content.image = &image;
    const GUIStyle style = BackgroundStyle(background);
    for (int enabled = 1; enabled >= 0; --enabled)
    {
        BeginPass(InputEvent::kRepaint);
        State().enabled = enabled;
        style.Draw(State(), Rectf(0, 0, 100, 20), content, false, false, false, false);
        ASSERT_EQ(Drawn().size(), 3u) << "background, text, image";
        for (const DrawnChunk& chunk : Drawn())
            EXPECT_EQ(int(chunk.color.a), enabled ? 255 : 128);
    }
}

// The 32-pixel image is scaled to the 20-pixel height, keeping its shape, and the text starts at
// 20 + 1 = 21. The text is recorded first, so the image is chunk 1.
TEST_F(GUIStyleTest, AnImageLeftOfTheTextShrinksToTheContentHeight)
{
    Texture2D& image = MakeTexture(32, 32);
    GUIContent content = Text("ab");
    content.image = &image;
    GUIStyle style;
    style.Draw(State(), Rectf(0, 0, 100, 20), content, false, false, false, false);
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(ToString(Drawn()[1].bounds), "(0, 0, 20, 20)") << "image";
    EXPECT_EQ(Drawn()[0].bounds.x, 21.0f) << "the text one pixel after it";

    const GUIContentRects rects =
        CalcContentRects(Rectf(0, 0, 100, 20), Vector2f(32, 32), Vector2f(14, 12), 0, 0, Vector2f(0, 0));
    EXPECT_EQ(ToString(rects.imageRect), "(0, 0, 20, 20)");
    // The 12-pixel line is centred in the height of 20: (20 - 12) / 2 = 4.
    EXPECT_EQ(ToString(rects.textRect), "(21, 4, 14, 12)");
}

// The text must be wider than the padded field or clipping would have nothing to cut. The padded
// field starts at 10 + 5 = 15 and is 40 - 5 - 5 = 30 wide, against 56 pixels of text. Without text
// clipping the chunk keeps the pass's wide outer clip.
TEST_F(GUIStyleTest, TextClippingMasksTextBeyondThePadding)
{
    const GUIContent text = Text("abcdefgh"); // 56 pixels
    for (int clipping = 0; clipping < 2; ++clipping)
    {
        BeginPass(InputEvent::kRepaint);
        GUIStyle style;
        style.m_Padding = RectOffset{5, 5, 0, 0};
        style.m_TextClipping = clipping;
        style.Draw(State(), Rectf(10, 0, 40, 20), text, false, false, false, false);
        ASSERT_EQ(Drawn().size(), 1u);
        EXPECT_EQ(ToString(Drawn()[0].clip), clipping ? "(15, 0, 30, 20)" : "(-10000, -10000, 40000, 40000)");
    }
}

// The field at x 150 is level with the visible area, so the vertical test does not skip it. Its
// text clip has no overlap with the area 0 to 100, and content with an empty clip is dropped.
TEST_F(GUIStyleTest, AClipCutAwayWhollyDrawsNoContent)
{
    GUIStyle style;
    style.m_TextClipping = 1;
    State().clip->Push(Event(), Rectf(0, 0, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    style.Draw(State(), Rectf(150, 0, 10, 20), Text("abcdefgh"), false, false, false, false);
    EXPECT_TRUE(Drawn().empty());
    State().clip->Pop(Event());
}

// The caret is 1 pixel wide and follows two characters, at x 14. In a field 14 wide that is
// already outside, so it is moved back to 14 - 1 = 13; a field 30 wide leaves it at 14.
TEST_F(GUIStyleTest, TheCaretAfterALineThatFillsTheFieldMovesInside)
{
    const GUIContent text = Text("ab"); // 14 pixels
    const GUIStyle style;
    const ColorRGBAf white(1, 1, 1, 1);
    struct Case
    {
        float width;
        float caretX;
    } cases[] = {{14.0f, 13.0f}, {30.0f, 14.0f}};
    for (const Case& c : cases)
    {
        BeginPass(InputEvent::kRepaint);
        // Equal first and last indices mean an empty selection, which is drawn as a caret.
        style.DrawWithTextSelection(State(), Rectf(0, 0, c.width, 20), text, false, false, false, true, false, 2, 2,
                                    white, white);
        ASSERT_EQ(Drawn().size(), 2u) << "caret, text";
        EXPECT_EQ(ToString(Drawn()[0].bounds), ToString(Rectf(c.caretX, 0, 1, 12))) << c.width;
    }
}

// Width 21 holds three characters, so the lines start at indices 0, 3 and 6. A selection from 1 to
// 7 touches all three lines. One from 1 to 6 ends exactly where the third line starts, and that
// empty part gets no rectangle.
TEST_F(GUIStyleTest, SelectionsOverLinesDrawOneRectanglePerLinePart)
{
    const GUIContent text = Text("ab cd ef"); // wraps after each blank at width 21
    GUIStyle style;
    style.m_WordWrap = true;
    const Rectf field(0, 0, 21, 40);
    const ColorRGBAf white(1, 1, 1, 1);
    // The selection's end: inside the third line, or at its start.
    const Vector2f lineStart = style.GetCursorPixelPosition(State(), field, text, 6);
    // Guards the wrapping the cases below rely on.
    ASSERT_EQ(lineStart.x, 0.0f) << "\"ef\" starts the third line";
    struct Case
    {
        int last;
        size_t rectangles;
    } cases[] = {{7, 3}, {6, 2}};
    for (const Case& c : cases)
    {
        BeginPass(InputEvent::kRepaint);
        style.DrawWithTextSelection(State(), field, text, false, false, false, true, false, 1, c.last, white, white);
        ASSERT_EQ(Drawn().size(), c.rectangles + 1) << c.last << ": the selection, then the text";
        EXPECT_EQ(ToString(Drawn()[1].bounds), "(0, 12, 21, 12)") << "the whole middle line";
    }
}

TEST_F(GUIStyleTest, WithoutAnyFontTextDrawsNothingAndIsLogged)
{
    // Both the built-in resource and the default font are removed, as either could supply a font.
    m_Resources.font = nullptr;
    GUIStyle::SetDefaultFont(nullptr);
    Texture2D& background = MakeTexture(4, 4);
    const GUIStyle style = BackgroundStyle(background);
    // Must exist before the draw, or the message would be missed.
    LogCapture log;
    style.Draw(State(), Rectf(0, 0, 100, 20), Text("ab"), false, false, false, false);
    ASSERT_EQ(Drawn().size(), 1u) << "the background only";
    bool logged = false;
    for (const LogCapture::Entry& entry : log.Entries())
        logged = logged || entry.message == "Couldn't load default font or font material!";
    EXPECT_TRUE(logged);
}

TEST_F(GUIStyleTest, CompositionUnderlinesTheComposedTextAndTheCaretFollowsIt)
{
    const GUIContent text = Text("abcd");
    const GUIStyle style;
    const ColorRGBAf white(1, 1, 1, 1);
    // The fifth flag, false in the caret and selection tests, marks the range 1 to 3 as composed
    // text: it gets an underline and a caret instead of a selection rectangle.
    style.DrawWithTextSelection(State(), Rectf(0, 0, 100, 20), text, false, false, false, true, true, 1, 3, white,
                                white);
    ASSERT_EQ(Drawn().size(), 3u) << "underline, caret, text";
    // From the first composed character to one past the last, 1 high, just above 0.95 of the 12-pixel line.
    EXPECT_EQ(ToString(Drawn()[0].bounds), "(7, 10, 15, 1)");
    // Index 3 is the range's end: 3 * 7 = 21.
    EXPECT_EQ(ToString(Drawn()[1].bounds), "(21, 0, 1, 12)") << "the caret at the composition's end";
}

// The range and flags are those of the composition test, which records three chunks. Disabled,
// only the text remains. The separate DrawCursor call goes into the same list, so the single chunk
// shows that it added nothing either.
TEST_F(GUIStyleTest, ADisabledGUIDrawsNoCaretSelectionOrUnderline)
{
    State().enabled = 0;
    const GUIContent text = Text("abcd");
    const GUIStyle style;
    const ColorRGBAf white(1, 1, 1, 1);
    style.DrawWithTextSelection(State(), Rectf(0, 0, 100, 20), text, false, false, false, true, true, 1, 3, white,
                                white);
    style.DrawCursor(State(), Rectf(0, 0, 100, 20), text, 2, white);
    ASSERT_EQ(Drawn().size(), 1u) << "the text only";
}
