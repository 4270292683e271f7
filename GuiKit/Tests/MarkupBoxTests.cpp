// The box layout built directly (AddChild, AddLineBreak, FitToContents) on the markup font (8 x 16 px glyphs, a
// space 5.28 px): line breaking, preformatted lines, blank lines, whitespace at line starts, horizontal and
// vertical alignment, margin collapse, zero-size blocks, fitting, hit tests, containing blocks and release.
#include "GuiKit/KitTexts.h"
#include "GuiKit/Tests/MarkupTestSupport.h"

#include "Platform/Managed/Exception.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace markupboxtests {

using GuiKit::dfMarkupBorders;
using GuiKit::dfMarkupBox;
using GuiKit::dfMarkupDisplay;
using GuiKit::dfMarkupStyle;
using GuiKit::dfMarkupTextAlign;
using GuiKit::dfMarkupTextBox;
using GuiKit::dfMarkupVerticalAlign;
using GuiKit::MarkupTest::Dump;
using managed::Ref;
using VelmoEngine::Vector2;

// Builds boxes by hand, without markup source or an owning element, so that a test sets exactly
// the display, size and margins it needs.
class MarkupBoxTest : public GuiKit::MarkupTest::MarkupTest
{
protected:
    using MarkupTest::Word;
    // A box with its size preset and no text. The margins go in as left, right, top, bottom: (5,
    // 7, 3, 0) puts a block at x 5, y 3 and takes 12 px off its width. The box has no parent until
    // a test adds it to one.
    Ref<dfMarkupBox> Sized(dfMarkupDisplay display, float w, float h, dfMarkupBorders margins = {})
    {
        Ref<dfMarkupBox> box = managed::New<dfMarkupBox>(nullptr, display, Style());
        box->Size = Vector2(w, h);
        box->Margins = margins;
        return box;
    }
    // Alignment is read from the container: the tests put this style on the root while its words
    // keep the plain one, and the words are still aligned.
    dfMarkupStyle Aligned(dfMarkupTextAlign align)
    {
        dfMarkupStyle style = Style();
        style.Align = align;
        return style;
    }
    // Declaring this one-argument form would hide the base class's Word(style, text), hence the
    // using-declaration above, which keeps both callable.
    Ref<dfMarkupTextBox> Word(std::u16string_view text) { return MarkupTest::Word(Style(), text); }
};

// Makes the protected helpers public. TwoWords is a free function and the table's lambdas reach
// the fixture through a LayoutTable&, and neither may call protected members that way.
class LayoutTable : public MarkupBoxTest
{
public:
    using MarkupBoxTest::Aligned;
    using MarkupBoxTest::Root;
    using MarkupBoxTest::Sized;
    using MarkupBoxTest::Style;
    using MarkupBoxTest::Word;
};

// One row of the table: the builder returns a fresh root, and the loop at the end of the test
// fits, dumps and releases it, so a builder must not do so itself.
struct LayoutCase
{
    const char* name;
    std::function<Ref<dfMarkupBox>(LayoutTable&)> build;  // the root, not yet fitted
    // One line per box, indented by depth: display, text, position relative to the parent, width x
    // height, baseline after b, and br when the line ends with a break.
    const char* dump;
};

// Four children: "ab", space, "ab", space (the trailing space takes no part in alignment), on a 100 px line.
Ref<dfMarkupBox> TwoWords(LayoutTable& t, dfMarkupTextAlign align)
{
    // Before alignment the children sit at x 0, 16, 21 and 37. An x is cut to whole pixels when
    // the next box is placed (16 + 5.28 gives 21), but widths keep their fraction. Without the
    // trailing space the content is 16 + 5.28 + 16 = 37.28 px wide, which leaves 62.72 px free.
    // Centring shifts the first three boxes by half of that, 31.36. Right alignment packs them
    // back from 100: 84, then 78.72, then 62.72.
    Ref<dfMarkupBox> root = t.Root(100, t.Aligned(align));
    for (const char16_t* text : {u"ab", u" ", u"ab", u" "})
        root->AddChild(t.Word(text));
    return root;
}

// Expected trees are compared as whole strings, so a change in any position, size, baseline or
// break flag shows up. Several rows form pairs that differ in one step, such as a justified line
// with and without a closing break; keep both halves when changing one.
TEST_F(LayoutTable, BoxDumps)
{
    const LayoutCase cases[] = {
        {"a box wider than the line goes on a line of its own and widens it",
         [](LayoutTable& t) {
             // The second word would end at 16 + 32 = 48 on a 20 px line, so it moves down. Its
             // own line grows to 32 and the root follows, while the first line keeps the 20 px it
             // was opened with.
             Ref<dfMarkupBox> root = t.Root(20);
             root->AddChild(t.Word(u"ab"));
             root->AddChild(t.Word(u"abcd"));
             return root;
         },
         "Block @0,0 32x32 b16\n"
         "  Block @0,0 20x16 b16\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "  Block @0,16 32x16 b16\n"
         "    Inline \"abcd\" @0,0 32x16 b16\n"},
        {"preformatted: one line up to the forced break, as wide as needed",
         [](LayoutTable& t) {
             // Preformatted is set on the root and not on the words. The line runs to 16 + 32 + 16
             // = 64 px without wrapping, and the root widens to match. The line opened by the
             // break starts again at the root's original 20 px.
             dfMarkupStyle style = t.Style();
             style.Preformatted = true;
             Ref<dfMarkupBox> root = t.Root(20, style);
             root->AddChild(t.Word(u"ab"));
             root->AddChild(t.Word(u"abcd"));
             root->AddChild(t.Word(u"ab"));
             root->AddLineBreak();
             root->AddChild(t.Word(u"ab"));
             return root;
         },
         "Block @0,0 64x32 b16\n"
         "  Block @0,0 64x16 b16 br\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "    Inline \"abcd\" @16,0 32x16 b16\n"
         "    Inline \"ab\" @48,0 16x16 b16\n"
         "  Block @0,16 20x16 b16\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"},
        {"leading whitespace is dropped; the empty line it opened stays as a blank line",
         [](LayoutTable& t) {
             // The space opens a line but is not added to it. The 32 px word does not fit that 20
             // px line either, so it opens a second one at y 16, and the first stays in the tree
             // with no children and a height of 16.
             Ref<dfMarkupBox> root = t.Root(20);
             root->AddChild(t.Word(u" "));
             root->AddChild(t.Word(u"abcd"));
             return root;
         },
         "Block @0,0 32x32 b16\n"
         "  Block @0,0 20x16 b16\n"
         "  Block @0,16 32x16 b16\n"
         "    Inline \"abcd\" @0,0 32x16 b16\n"},
        {"whitespace that preserves itself starts a line",
         [](LayoutTable& t) {
             Ref<dfMarkupBox> root = t.Root(100);
             // The flag is on the space's own style, not on the root's, and that is enough to keep
             // it at the start of the line. The word after it lands at x 5, the whole part of
             // 5.28.
             dfMarkupStyle keep = t.Style();
             keep.PreserveWhitespace = true;
             root->AddChild(t.Word(keep, u" "));
             root->AddChild(t.Word(u"ab"));
             return root;
         },
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \" \" @0,0 5.28x16 b16\n"
         "    Inline \"ab\" @5,0 16x16 b16\n"},
        {"centred: the trailing space is left where it was",
         [](LayoutTable& t) { return TwoWords(t, dfMarkupTextAlign::Center); },
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \"ab\" @31.36,0 16x16 b16\n"
         "    Inline \" \" @47.36,0 5.28x16 b16\n"
         "    Inline \"ab\" @52.36,0 16x16 b16\n"
         "    Inline \" \" @37,0 5.28x16 b16\n"},
        {"right: packed against the right edge, the trailing space left",
         [](LayoutTable& t) { return TwoWords(t, dfMarkupTextAlign::Right); },
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \"ab\" @62.72,0 16x16 b16\n"
         "    Inline \" \" @78.72,0 5.28x16 b16\n"
         "    Inline \"ab\" @84,0 16x16 b16\n"
         "    Inline \" \" @37,0 5.28x16 b16\n"},
        {"justified: the gap divides by every child, the last word flush right",
         [](LayoutTable& t) { return TwoWords(t, dfMarkupTextAlign::Justify); },
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "    Inline \" \" @31.75,0 5.28x16 b16\n"
         "    Inline \"ab\" @84,0 16x16 b16\n"
         "    Inline \" \" @37,0 5.28x16 b16\n"},
        {"a line closed by a break is not justified",
         [](LayoutTable& t) {
             // The break closes the line with br set, so the children keep their unaligned x of 0,
             // 16, 21 and 37. It also opens the next line at once, and that empty 16 px line
             // brings the root to 32.
             Ref<dfMarkupBox> root = TwoWords(t, dfMarkupTextAlign::Justify);
             root->AddLineBreak();
             return root;
         },
         "Block @0,0 100x32 b16\n"
         "  Block @0,0 100x16 b16 br\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "    Inline \" \" @16,0 5.28x16 b16\n"
         "    Inline \"ab\" @21,0 16x16 b16\n"
         "    Inline \" \" @37,0 5.28x16 b16\n"
         "  Block @0,16 100x16 b16\n"},
        {"a line closed by a block is not justified; the block goes below it",
         [](LayoutTable& t) {
             Ref<dfMarkupBox> root = TwoWords(t, dfMarkupTextAlign::Justify);
             // No AddLineBreak is called here, yet the open line gets br because the block ends
             // it. The block becomes a direct child of the root at y 16, and the height is 16 + 10
             // = 26 with no empty line after it.
             root->AddChild(t.Sized(dfMarkupDisplay::Block, 50, 10));
             return root;
         },
         "Block @0,0 100x26 b16\n"
         "  Block @0,0 100x16 b16 br\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "    Inline \" \" @16,0 5.28x16 b16\n"
         "    Inline \"ab\" @21,0 16x16 b16\n"
         "    Inline \" \" @37,0 5.28x16 b16\n"
         "  Block @0,16 50x10 b16\n"},
        {"a line of a single box is not justified",
         [](LayoutTable& t) {
             // Justifying moves the last box flush right, which would push a lone word to x 84; it
             // stays at 0 instead.
             Ref<dfMarkupBox> root = t.Root(100, t.Aligned(dfMarkupTextAlign::Justify));
             root->AddChild(t.Word(u"ab"));
             return root;
         },
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"},
        {"vertical margins collapse into the larger",
         [](LayoutTable& t) {
             Ref<dfMarkupBox> root = t.Root(100);
             // The first block ends at y 10 with a bottom margin of 10, and the second asks for 4
             // above it. The gap is the larger of the two, 10 and not 14, so the second block
             // starts at 20 and the root ends at 30.
             root->AddChild(t.Sized(dfMarkupDisplay::Block, 100, 10, dfMarkupBorders(0, 0, 0, 10)));
             root->AddChild(t.Sized(dfMarkupDisplay::Block, 100, 10, dfMarkupBorders(0, 0, 4, 0)));
             return root;
         },
         "Block @0,0 100x30 b16\n"
         "  Block @0,0 100x10 b16\n"
         "  Block @0,20 100x10 b16\n"},
        {"a zero-size block: the containing width less its margins, the container's font size high",
         [](LayoutTable& t) {
             Ref<dfMarkupBox> root = t.Root(100, t.Style(20));
             // Width is 100 - 5 - 7 = 88. The height of 20 comes from the root's font size, while
             // the baseline of 16 still comes from the block's own style. After fitting, the root
             // measures 5 + 88 = 93 by 3 + 20 = 23, so the right margin does not count towards it.
             root->AddChild(t.Sized(dfMarkupDisplay::Block, 0, 0, dfMarkupBorders(5, 7, 3, 0)));
             return root;
         },
         "Block @0,0 93x23 b20\n"
         "  Block @5,3 88x20 b16\n"},
        {"an empty line before a block is removed",
         [](LayoutTable& t) {
             Ref<dfMarkupBox> root = t.Root(100);
             // As in the leading-whitespace case, the dropped space leaves an empty line open.
             // Here a block follows instead of a word, so that line is taken out and the block
             // starts at y 0 rather than 16.
             root->AddChild(t.Word(u" "));
             root->AddChild(t.Sized(dfMarkupDisplay::Block, 100, 10));
             return root;
         },
         "Block @0,0 100x10 b16\n"
         "  Block @0,0 100x10 b16\n"},
    };
    for (const LayoutCase& c : cases)
    {
        Ref<dfMarkupBox> root = c.build(*this);
        // Fitting closes the last open line, and alignment is applied at that point, so a dump
        // taken earlier would show unaligned positions.
        root->FitToContents();
        EXPECT_EQ(Dump(root), c.dump) << c.name;
        Release(root);
    }
}

// Mixed vertical alignments: baseline boxes line up on the lowest baseline, top and bottom take the line's extent
// after that, middle centres in the line, and a line whose highest box sits low moves up to y = 0.
TEST_F(LayoutTable, VerticalAlignment)
{
    // Makes an "ab" of the given font size; at 32 the glyphs double, giving a 32 x 32 box with
    // baseline 32. Only the top margin varies, since it is the one that pushes a box down within
    // its line.
    auto word = [&](int32_t size, dfMarkupVerticalAlign align, int32_t topMargin) {
        dfMarkupStyle style = Style(size);
        style.VerticalAlign = align;
        Ref<dfMarkupTextBox> box = MarkupTest::Word(style, u"ab");
        box->Margins = dfMarkupBorders(0, 0, topMargin, 0);
        return box;
    };
    // The 32 px word sets the line's baseline and height to 32. The 16 px words then land at y 32
    // - 16 = 16 for baseline, 0 for top, 32 - 16 = 16 for bottom and (32 - 16) / 2 = 8 for middle.
    Ref<dfMarkupBox> mixed = Root(200);
    mixed->AddChild(word(32, dfMarkupVerticalAlign::Baseline, 0));
    mixed->AddChild(word(16, dfMarkupVerticalAlign::Baseline, 0));
    mixed->AddChild(word(16, dfMarkupVerticalAlign::Top, 0));
    mixed->AddChild(word(16, dfMarkupVerticalAlign::Bottom, 0));
    mixed->AddChild(word(16, dfMarkupVerticalAlign::Middle, 0));
    mixed->FitToContents();
    EXPECT_EQ(Dump(mixed), "Block @0,0 200x32 b16\n"
                           "  Block @0,0 200x32 b16\n"
                           "    Inline \"ab\" @0,0 32x32 b32\n"
                           "    Inline \"ab\" @32,16 16x16 b16\n"
                           "    Inline \"ab\" @48,0 16x16 b16\n"
                           "    Inline \"ab\" @64,16 16x16 b16\n"
                           "    Inline \"ab\" @80,8 16x16 b16\n");
    Release(mixed);

    // The margin puts the tall word at y 6 with its baseline at 38, so the small one sits at 38 -
    // 16 = 22. The highest box is then at 6, and both move up by 6, to 0 and 16. The line keeps
    // its height of 38 and is itself placed at y 6, which makes the root 44 high.
    Ref<dfMarkupBox> lowered = Root(200);
    lowered->AddChild(word(32, dfMarkupVerticalAlign::Baseline, 6));
    lowered->AddChild(word(16, dfMarkupVerticalAlign::Baseline, 0));
    lowered->FitToContents();
    // The first box's top margin also places its line.
    EXPECT_EQ(Dump(lowered), "Block @0,0 200x44 b16\n"
                             "  Block @0,6 200x38 b16\n"
                             "    Inline \"ab\" @0,0 32x32 b32\n"
                             "    Inline \"ab\" @32,16 16x16 b16\n");
    Release(lowered);
}

// Block-level displays stack as direct children; the others flow onto a line (None included).
TEST_F(MarkupBoxTest, DisplayDecidesBlockOrInline)
{
    // The two flags are independent: InlineBlock and TableCell flow on a line and still act as
    // containing block for what is inside them. The cast value 5 behaves like Inline.
    const struct
    {
        dfMarkupDisplay display;
        bool block;
        bool containing;
    } cases[] = {
        {dfMarkupDisplay::Inline, false, false},     {dfMarkupDisplay::Block, true, true},
        {dfMarkupDisplay::ListItem, true, true},     {dfMarkupDisplay::InlineBlock, false, true},
        {dfMarkupDisplay::Table, true, true},        {dfMarkupDisplay::TableRow, true, true},
        {dfMarkupDisplay::TableCell, false, true},   {dfMarkupDisplay::None, false, false},
        {static_cast<dfMarkupDisplay>(5), false, false},
    };
    for (const auto& c : cases)
    {
        const std::string name = GuiKit::MarkupTest::DisplayName(c.display);
        Ref<dfMarkupBox> root = Root(100);
        Ref<dfMarkupBox> box = Sized(c.display, 10, 10);
        root->AddChild(box);
        // A block-level box gets the root itself as parent; a flowing one gets the line that the
        // root opened for it.
        EXPECT_EQ(box->Parent.Get() == root.Get(), c.block) << name << " " << static_cast<int>(c.display);
        // A box inside it finds it as containing block, or the line or root holding it.
        Ref<dfMarkupBox> inner = Sized(dfMarkupDisplay::Inline, 1, 1);
        // Parent is set directly, without AddChild, so only the walk up the chain is tested and no
        // line is created inside the box.
        inner->Parent = box;
        // The rows that do not contain are also the ones that flow, so for them the expected block
        // is the line, which is itself a Block box.
        EXPECT_EQ(inner->GetContainingBlock().Get(), c.containing ? box.Get() : box->Parent.Get()) << name;
        Release(root);
    }
}

TEST_F(MarkupBoxTest, ConstructorAndIntViews)
{
    dfMarkupStyle style = Style(20);
    Ref<dfMarkupBox> box = managed::New<dfMarkupBox>(nullptr, dfMarkupDisplay::InlineBlock, style);
    // The baseline starts as the style's font size, before there is any text or child.
    EXPECT_EQ(box->Baseline, 20);
    EXPECT_EQ(box->Children->GetCount(), 0);
    EXPECT_FALSE(box->currentLine);

    // The integer views cut towards zero (2.9 gives 2, -2.9 gives -2), turn NaN into 0 and clamp
    // to the int32 range. A plain C++ cast would be undefined for NaN and for 1e20.
    const struct
    {
        float x, y;
        int32_t width, height;
    } cases[] = {
        {2.9f, -2.9f, 2, -2},
        {std::nanf(""), 1e20f, 0, std::numeric_limits<int32_t>::max()},
        {-1e20f, 0.5f, std::numeric_limits<int32_t>::min(), 0},
    };
    for (const auto& c : cases)
    {
        box->Size = Vector2(c.x, c.y);
        EXPECT_EQ(box->get_Width(), c.width) << c.x;
        EXPECT_EQ(box->get_Height(), c.height) << c.y;
    }
    // Setting one dimension must leave the other's fraction alone: y stays 2.5 after set_Width.
    // Negative values are stored as given, without clamping to 0.
    box->Size = Vector2(1.5f, 2.5f);
    box->set_Width(7);
    EXPECT_EQ(box->Size.x, 7.0f);
    EXPECT_EQ(box->Size.y, 2.5f);
    box->set_Height(-3);
    EXPECT_EQ(box->Size.x, 7.0f);
    EXPECT_EQ(box->Size.y, -3.0f);
}

TEST_F(MarkupBoxTest, FitToContentsOfAnEmptyBoxKeepsTheWidth)
{
    // The height is worked out from the children, so with none it drops from 30 to 0, while the
    // preset width of 50 stays.
    Ref<dfMarkupBox> box = Sized(dfMarkupDisplay::Block, 50, 30);
    box->FitToContents();
    EXPECT_EQ(box->Size.x, 50.0f);
    EXPECT_EQ(box->Size.y, 0.0f);
}

// Edges belong to the box; the deepest box under the point wins; the root's own position counts.
TEST_F(MarkupBoxTest, HitTest)
{
    // With the root at (10, 20), the word covers x 10 to 26 and y 20 to 36, its line x 10 to 110
    // over the same height, and the block x 10 to 50 and y 36 to 46. The root spans all of it, to
    // (110, 46).
    Ref<dfMarkupBox> root = Root(100);
    root->Position = Vector2(10, 20);
    Ref<dfMarkupTextBox> word = Word(u"ab");
    root->AddChild(word);
    root->AddChild(Sized(dfMarkupDisplay::Block, 40, 10));
    root->FitToContents();
    // The word is not the root's first child: the line that was opened for it is, and the block
    // comes second.
    Ref<dfMarkupBox> line = (*root->Children)[0];
    Ref<dfMarkupBox> block = (*root->Children)[1];
    // The point (26, 36) lies on the word's corner and also on the block's top edge, and the word
    // wins. Half a pixel lower at x 50 the block is hit.
    const struct
    {
        Vector2 point;
        dfMarkupBox* expected;
    } cases[] = {
        {{10, 20}, word.Get()},    {{26, 36}, word.Get()},   {{26.5f, 30}, line.Get()}, {{110, 36}, line.Get()},
        {{50, 36.5f}, block.Get()}, {{50.5f, 40}, root.Get()}, {{110, 46}, root.Get()}, {{110.5f, 30}, nullptr},
        {{9.5f, 30}, nullptr},     {{50, 19.5f}, nullptr},   {{50, 46.5f}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root->HitTest(c.point).Get(), c.expected) << c.point.x << "," << c.point.y;
    // Offsets add up the positions along the parent chain, root included: the block's (0, 16) in a
    // root at (10, 20) gives (10, 36).
    EXPECT_TRUE(Vector2::op_Equality(word->GetOffset(), Vector2(10, 20)));
    EXPECT_TRUE(Vector2::op_Equality(block->GetOffset(), Vector2(10, 36)));
    Release(root);
}

// An inline box with no containing block up the chain is dropped with an error, as is a line break's line.
TEST_F(MarkupBoxTest, NoContainingBlock)
{
    // The box is Inline and has no parent, so the search for a containing block ends with nothing.
    Ref<dfMarkupBox> loose = managed::New<dfMarkupBox>(nullptr, dfMarkupDisplay::Inline, Style());
    Ref<dfMarkupTextBox> word = Word(u"ab");
    // Must exist before the first AddChild, because the final count expects all three errors.
    LogCapture log;
    loose->AddChild(word);
    EXPECT_EQ(loose->Children->GetCount(), 0);
    EXPECT_FALSE(word->Parent);
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kNoContainingBlock))) << log.Console();
    loose->AddLineBreak();
    // A block-level child needs no line, yet it is refused too. AddChild, AddLineBreak and this
    // call account for the three log entries.
    loose->AddChild(Sized(dfMarkupDisplay::Block, 0, 0));
    EXPECT_EQ(loose->Children->GetCount(), 0);
    EXPECT_FALSE(loose->currentLine);
    EXPECT_EQ(log.Count(), 3u);
}

TEST_F(MarkupBoxTest, UnknownAlignmentFailsWhenTheLineCloses)
{
    // The bad value passes through the constructor and AddChild unnoticed; it matters only once
    // fitting closes the line and has to align it.
    Ref<dfMarkupBox> root = Root(100, Aligned(static_cast<dfMarkupTextAlign>(7)));
    root->AddChild(Word(u"ab"));
    try
    {
        root->FitToContents();
        // Without this line the test would pass even if nothing were thrown.
        ADD_FAILURE() << "no error";
    }
    catch (const managed::ThrownException& thrown)
    {
        // The C++ exception wraps the managed one, so the type is checked on the wrapped object;
        // As gives null for any other type.
        EXPECT_TRUE(managed::As<managed::NotImplementedException>(thrown.GetException()));
        EXPECT_EQ(thrown.GetException()->GetMessageUtf8(), "Text align '7' is not supported.");
    }
    Release(root);
}

// Release walks the tree: children released and gone, Element, Parent and Margins cleared, the rest kept.
TEST_F(MarkupBoxTest, ReleaseWalksTheTree)
{
    // The local references to the block and the word keep both alive after the tree lets go of
    // them, so their fields can still be read.
    Ref<dfMarkupBox> root = Root(100);
    Ref<dfMarkupBox> block = Sized(dfMarkupDisplay::Block, 40, 10, dfMarkupBorders(1, 2, 3, 4));
    block->Padding = dfMarkupBorders(5, 6, 7, 8);
    root->AddChild(block);
    Ref<dfMarkupTextBox> word = Word(u"ab");
    block->AddChild(word);
    // Read just before the release. The tree holds one text box, so the pool must grow by exactly
    // one; the line and the blocks do not count.
    const int32_t pooled = dfMarkupTextBox::GetPooledCount();
    root->Release();
    EXPECT_EQ(root->Children->GetCount(), 0);
    EXPECT_EQ(block->Children->GetCount(), 0);
    EXPECT_FALSE(block->Parent);
    // The margins added up to 1 + 2 + 3 + 4 = 10 before, all positive, so a sum of 0 means that
    // they were cleared.
    EXPECT_EQ(block->Margins.get_Horizontal() + block->Margins.get_Vertical(), 0);
    EXPECT_EQ(block->Padding.left, 5);
    EXPECT_TRUE(Vector2::op_Equality(block->Size, Vector2(40, 10)));
    // Nothing is fitted in this test: AddChild had already placed the block at its left and top
    // margins, (1, 3).
    EXPECT_TRUE(Vector2::op_Equality(block->Position, Vector2(1, 3)));
    EXPECT_FALSE(word->Parent);
    EXPECT_EQ(word->Text->ToUtf8(), "");
    EXPECT_EQ(dfMarkupTextBox::GetPooledCount(), pooled + 1);
}

} // namespace markupboxtests
