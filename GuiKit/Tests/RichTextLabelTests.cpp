// The rich-text label's properties, parse-once rebuilds, scroll range, gathering and clipping, text scaling,
// scroll bars and the failed rebuild.

#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Tests/RichTextTestSupport.h"
#include "GuiKit/Tests/ScrollTestSupport.h"


#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace richtextlabeltest {

using managed::Ref;
using managed::String;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using namespace GuiKit;
using richtexttest::FindWord;
using richtexttest::ForEachBox;

// Ten short lines: content far taller than the labels below.
const char* const kLines = "one<br>two<br>three<br>four<br>five<br>six<br>seven<br>eight<br>nine<br>ten";

// Exercises a rich-text label through its setters, its layout and the buffers it hands out for
// drawing. A change only marks the label; the next RenderBuffers parses the markup if needed,
// builds the tree under GetRootBox and gathers the boxes' render data into a list. The tests then
// read the tree, GetMarkupProcessCount and the vertices. They render before they scroll, because
// the scroll range comes from the size of the laid-out content. Table tests make a fresh label for
// each case, so no scroll, mark or layout carries over.
class RichTextLabelTest : public richtexttest::RichTextTest
{
};

// The font size has a floor of 6 and the line height has the font size as its floor. Setting a
// font size also overwrites the line height, so the order of two setters in a case decides the
// result: line height 30 then font size 20 gives 20.
TEST_F(RichTextLabelTest, FontSizeAndLineHeightKeepTheirFloors)
{
    struct Case
    {
        const char* name;
        std::function<void(dfRichTextLabel&)> change;
        // Expected after the change. 16 is the default, so it stands wherever a case sets no font
        // size.
        int32_t fontSize;
        int32_t lineHeight;
    };
    const Case cases[] = {
        {"font size 4 stores 6 and the line height follows", [](dfRichTextLabel& l) { l.set_FontSize(4); }, 6, 6},
        {"a font size resets a taller line height",
         [](dfRichTextLabel& l) { l.set_LineHeight(30); l.set_FontSize(20); }, 20, 20},
        {"the same font size still resets it",
         [](dfRichTextLabel& l) { l.set_LineHeight(30); l.set_FontSize(16); }, 16, 16},
        {"a line height below the font size stores the font size",
         [](dfRichTextLabel& l) { l.set_FontSize(20); l.set_LineHeight(10); }, 20, 20},
        {"a taller line height is kept", [](dfRichTextLabel& l) { l.set_LineHeight(24); }, 16, 24},
        {"a font takes its own size as line height", [this](dfRichTextLabel& l) {
             // 16 is also the default line height, so 40 is set first; otherwise the case would
             // pass even if the font were ignored.
             l.set_LineHeight(40);
             l.set_Font(MakeFont("another"));
         }, 16, 16},
    };
    for (const Case& c : cases)
    {
        Ref<dfRichTextLabel> label = AddControl<dfRichTextLabel>();
        c.change(*label);
        EXPECT_EQ(label->get_FontSize(), c.fontSize) << c.name;
        EXPECT_EQ(label->get_LineHeight(), c.lineHeight) << c.name;
    }
}

// Text is compared by its characters: the string built again from kLines counts as no change and
// keeps the scroll at 20. A different text raises one text event and puts the scroll back to 0
// without a scroll event.
TEST_F(RichTextLabelTest, ANewTextResetsTheScrollQuietlyAndTheSameTextRaisesNothing)
{
    Ref<dfRichTextLabel> label = MakeLabel(kLines);
    // The scroll position is clamped to the laid-out content, so without this render there would
    // be no range for the 20 to fit in.
    label->RenderBuffers();
    label->set_ScrollPosition(Vector2(0, 20));
    ASSERT_FLOAT_EQ(label->get_ScrollPosition().y, 20);

    scrolltest::Heard<Ref<String>> texts;
    scrolltest::Heard<Vector2> scrolls;
    // Both listeners are added after the scroll to 20, so that move is not in the lists and an
    // empty scroll list proves the reset was silent.
    label->add_TextChanged(texts.Handler());
    label->add_ScrollPositionChanged(scrolls.Handler());
    label->set_Text(String::FromUtf8(kLines));
    EXPECT_TRUE(texts.values.empty()) << "the same text";
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 20);

    label->set_Text(String::FromUtf8("other"));
    // An assert, because the next line indexes the first entry.
    ASSERT_EQ(texts.values.size(), 1u);
    EXPECT_EQ(texts.values[0]->ToUtf8(), "other");
    EXPECT_TRUE(scrolls.values.empty()) << "the reset raises no scroll event";
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 0);
}

// Uses AddControl and not MakeLabel, which would set a size, a font and a text and so hide the
// defaults.
TEST_F(RichTextLabelTest, ALabelMadeWithoutSizeTakesTheDefaultsWhenEnabled)
{
    Ref<dfRichTextLabel> label = AddControl<dfRichTextLabel>();
    EXPECT_FLOAT_EQ(label->get_Size().x, 320);
    EXPECT_FLOAT_EQ(label->get_Size().y, 200);
    EXPECT_EQ(label->get_FontSize(), 16);
    EXPECT_EQ(label->get_LineHeight(), 16);
    EXPECT_EQ(label->get_Text()->ToUtf8(), "Rich Text Label");
}

// Each axis is clamped between 0 and the content less the label, and never goes below 0 when the
// label is the larger one. Content 160 tall in a label of 40 scrolls as far as 120; in a label of
// 500 the difference is -340 and the position stays 0.
TEST_F(RichTextLabelTest, TheScrollPositionStaysInsideTheContentInWholePixels)
{
    struct Case
    {
        const char* name;
        bool allow;
        float contentHeight;  // 0: the ten lines in a 40-pixel label; else the label is taller than that
        std::function<void(dfRichTextLabel&)> scroll;
        // Expected, from the content's height and width beyond the label (range).
        std::function<Vector2(Vector2 range)> expected;
    };
    // The pair 10.5 and 11.5 pins the rounding down: halves always up would give 11 and 12, halves
    // always down 10 and 11, and only halves to even give 10 and 12.
    const Case cases[] = {
        {"scrolling disallowed: the bottom stays at 0", false, 0, [](dfRichTextLabel& l) { l.ScrollToBottom(); },
         [](Vector2) { return Vector2(0, 0); }},
        {"the bottom is the content less the label", true, 0, [](dfRichTextLabel& l) { l.ScrollToBottom(); },
         [](Vector2 r) { return Vector2(0, r.y); }},
        {"content narrower than the label: the right is 0", true, 0, [](dfRichTextLabel& l) { l.ScrollToRight(); },
         [](Vector2) { return Vector2(0, 0); }},
        {"negative values are 0", true, 0, [](dfRichTextLabel& l) { l.set_ScrollPosition(Vector2(-5, -30)); },
         [](Vector2) { return Vector2(0, 0); }},
        {"halves round to even", true, 0, [](dfRichTextLabel& l) { l.set_ScrollPosition(Vector2(0, 10.5f)); },
         [](Vector2) { return Vector2(0, 10); }},
        {"and up from one and a half", true, 0, [](dfRichTextLabel& l) { l.set_ScrollPosition(Vector2(0, 11.5f)); },
         [](Vector2) { return Vector2(0, 12); }},
        {"beyond the end clamps to it", true, 0, [](dfRichTextLabel& l) { l.set_ScrollPosition(Vector2(0, 1e9f)); },
         [](Vector2 r) { return Vector2(0, r.y); }},
        {"content shorter than the label: the range is 0", true, 500, [](dfRichTextLabel& l) { l.ScrollToBottom(); },
         [](Vector2) { return Vector2(0, 0); }},
    };
    for (const Case& c : cases)
    {
        // The value is used as the label's height: 500 makes the label taller than the ten lines,
        // 0 falls back to 40.
        Ref<dfRichTextLabel> label = MakeLabel(kLines, Vector2(100, c.contentHeight > 0 ? c.contentHeight : 40));
        // MakeLabel has already allowed scrolling, so this matters for the case that turns it off.
        label->set_AllowScrolling(c.allow);
        label->RenderBuffers();
        const Vector2 content = label->GetRootBox()->Size;
        // Guards the table: content over 100 leaves more than 60 to scroll in a 40-pixel label, so
        // 10.5 and 11.5 are rounded and not clamped.
        ASSERT_GT(content.y, 100) << c.name << ": ten lines";
        // Either part can be negative when the label is larger than the content; the cases where
        // that happens expect a plain 0 and do not use the range.
        const Vector2 range(content.x - label->get_Width(), content.y - label->get_Height());
        c.scroll(*label);
        const Vector2 want = c.expected(range);
        EXPECT_FLOAT_EQ(label->get_ScrollPosition().x, want.x) << c.name;
        EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, want.y) << c.name;
    }
}

// Counts parses across two renders after a change. An invalidating change must bring the count
// from 1 to 2 and leave it there; a scroll, a scroll bar or an equal text or font size must leave
// it at 1.
TEST_F(RichTextLabelTest, EveryInvalidatingChangeParsesOnceAndNothingElseParses)
{
    struct Case
    {
        const char* name;
        std::function<void(dfRichTextLabel&)> change;
        int32_t parses;  // at the next render
    };
    // Setting the same text scale mode still costs a parse, while the same font size costs none
    // here, where the line height is already 16 and has nothing to reset.
    const Case cases[] = {
        {"text", [](dfRichTextLabel& l) { l.set_Text(String::FromUtf8("one two")); }, 1},
        {"font", [this](dfRichTextLabel& l) { l.set_Font(MakeFont("other font")); }, 1},
        {"atlas", [](dfRichTextLabel& l) { l.set_Atlas(RenderTest::AddAtlasFixture(*l.get_gameObject())); }, 1},
        {"blank sprite", [](dfRichTextLabel& l) { l.set_BlankTextureSprite(String::FromUtf8("plain")); }, 1},
        {"font size", [](dfRichTextLabel& l) { l.set_FontSize(20); }, 1},
        {"line height", [](dfRichTextLabel& l) { l.set_LineHeight(30); }, 1},
        {"text scale mode, even unchanged", [](dfRichTextLabel& l) { l.set_TextScaleMode(dfTextScaleMode::None); }, 1},
        {"font style", [](dfRichTextLabel& l) { l.set_FontStyle(VelmoEngine::FontStyle::Bold); }, 1},
        {"whitespace", [](dfRichTextLabel& l) { l.set_PreserveWhitespace(true); }, 1},
        {"alignment", [](dfRichTextLabel& l) { l.set_TextAlignment(dfMarkupTextAlign::Center); }, 1},
        {"size", [](dfRichTextLabel& l) { l.set_Size(Vector2(120, 40)); }, 1},
        {"the same text", [](dfRichTextLabel& l) { l.set_Text(String::FromUtf8(kLines)); }, 0},
        {"the same font size", [](dfRichTextLabel& l) { l.set_FontSize(16); }, 0},
        {"a scroll", [](dfRichTextLabel& l) { l.set_ScrollPosition(Vector2(0, 18)); }, 0},
        {"scroll bars and momentum", [](dfRichTextLabel& l) {
             l.set_UseScrollMomentum(true);
             l.set_VerticalScrollbar(nullptr);
         }, 0},
    };
    for (const Case& c : cases)
    {
        Ref<dfRichTextLabel> label = MakeLabel(kLines);
        label->RenderBuffers();
        // MakeLabel calls several setters that invalidate, yet they fold into a single parse at
        // the first render. The counts below build on that 1.
        ASSERT_EQ(label->GetMarkupProcessCount(), 1) << c.name;
        c.change(*label);
        label->RenderBuffers();
        // The second render shows that the first one cleared the mark; if it had not, the count
        // would reach 3.
        label->RenderBuffers();
        EXPECT_EQ(label->GetMarkupProcessCount(), 1 + c.parses) << c.name;
    }
}

// A new layout takes its words and their boxes from what the last one released: the whole tree goes back, and
// so does whitespace dropped at a line start, so the same text laid out again makes no new nodes or boxes.
TEST_F(RichTextLabelTest, ALayoutAgainReusesTheLastLayoutsNodesAndBoxes)
{
    // A width of 40 holds five glyphs of 8, so "three" fills a line and "one two", at 56, has to
    // wrap. That produces the blanks at line starts which must find their way back to the pool.
    Ref<dfRichTextLabel> label = MakeLabel("<p>one two <b>three four</b></p>\n<p>five six seven eight</p>",
                                           Vector2(40, 200));
    label->RenderBuffers();
    // Forces a second layout, so that the first tree has been released and taken up again before
    // the counts are read.
    label->set_FontSize(17);
    label->RenderBuffers();  // the pools now hold what one layout of this text needs
    // The pools are shared by all labels, so the counts are compared with these readings and not
    // with fixed numbers. Nothing else may lay out text in between.
    const int32_t texts = GuiKit::dfMarkupText::GetPooledCount();
    const int32_t spans = GuiKit::dfMarkupTagSpan::GetPooledCount();
    const int32_t boxes = GuiKit::dfMarkupTextBox::GetPooledCount();
    label->set_FontSize(16);
    label->RenderBuffers();
    // Releasing one tree and taking an equal one leaves the pool as it was. A node taken but not
    // given back would show as a smaller count.
    EXPECT_EQ(GuiKit::dfMarkupText::GetPooledCount(), texts);
    EXPECT_EQ(GuiKit::dfMarkupTagSpan::GetPooledCount(), spans);
    EXPECT_EQ(GuiKit::dfMarkupTextBox::GetPooledCount(), boxes);
    // Counted while the tree still exists; the empty text below releases it.
    int32_t placed = 0;
    ForEachBox(label->GetRootBox(), [&](const Ref<GuiKit::dfMarkupBox>& box) {
        placed += managed::As<GuiKit::dfMarkupTextBox>(box) ? 1 : 0;
    });
    // An empty text needs no word nodes or text boxes, so what the old tree releases stays in the
    // pools and can be counted.
    label->set_Text(String::FromUtf8(""));
    label->RenderBuffers();
    EXPECT_GE(GuiKit::dfMarkupText::GetPooledCount(), texts + 13);  // 8 words, 5 blanks
    // Exact, unlike the lower bound for the text nodes: the pool grows by just the text boxes that
    // were placed in the tree.
    EXPECT_EQ(GuiKit::dfMarkupTextBox::GetPooledCount(), boxes + placed);
}

// A scroll keeps the layout and writes new vertices into the render data the boxes already own, so
// the objects stay the same and their contents shift.
TEST_F(RichTextLabelTest, AScrollGathersTheSameBoxesAgainAtTheirNewPlace)
{
    Ref<dfRichTextLabel> label = MakeLabel(kLines);
    Ref<BufferList> first = label->RenderBuffers();
    ASSERT_TRUE(first);
    const Ref<dfMarkupBox> root = label->GetRootBox();
    Ref<dfMarkupTextBox> two = FindWord(root, "two");
    ASSERT_TRUE(two);
    // A copy, since the next gather overwrites these vertices in place.
    const std::vector<Vector3> before(two->renderData->Vertices->data(),
                                      two->renderData->Vertices->data() + two->renderData->Vertices->get_Count());
    ASSERT_FALSE(before.empty());

    // With 16-pixel lines, "two" spans 16 to 32 below the top and 12 to 28 after this scroll. It
    // stays wholly inside the 40-pixel label, so clipping cannot alter its vertices and spoil the
    // comparison.
    label->set_ScrollPosition(Vector2(0, 4));
    Ref<BufferList> second = label->RenderBuffers();
    // The label refills one list object, so a list kept from an earlier render shows the new
    // contents.
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(label->GetRootBox().Get(), root.Get()) << "the layout is kept";
    EXPECT_EQ(label->GetMarkupProcessCount(), 1);
    bool listed = false;
    for (int32_t i = 0; i < second->get_Count(); ++i)
        listed = listed || second->get_Item(i).Get() == two->renderData.Get();
    EXPECT_TRUE(listed);
    // Equal counts come first, because the loop reads the new vertices by the old indices.
    ASSERT_EQ(two->renderData->Vertices->get_Count(), static_cast<int32_t>(before.size()));
    for (size_t i = 0; i < before.size(); ++i)
    {
        const Vector3 now = two->renderData->Vertices->get_Item(static_cast<int32_t>(i));
        EXPECT_FLOAT_EQ(now.x, before[i].x) << i;
        EXPECT_FLOAT_EQ(now.y, before[i].y + 4) << i << ": content moves up by the scroll";
    }
}

// Vertices are in the label's local space, so a move needs no parse and no new gather: the buffers
// keep their objects and vertices and take the new local-to-world matrix.
TEST_F(RichTextLabelTest, AMoveRewritesOnlyTheMatrices)
{
    struct Case
    {
        const char* name;
        bool throughPosition;  // the control's Position and a frame, else the transform alone
    };
    for (const Case& c : {Case{"transform moved", false}, Case{"position set, a frame run", true}})
    {
        Ref<dfRichTextLabel> label = MakeLabel(kLines);
        // Runs a frame before the baseline is taken, so that work belonging to the first frame is
        // not mistaken for an effect of the move.
        Step();
        Ref<BufferList> buffers = label->RenderBuffers();
        ASSERT_TRUE(buffers && buffers->get_Count() > 0) << c.name;
        // Read here and not assumed to be 1, since the frame above may have rendered already.
        const int32_t processed = label->GetMarkupProcessCount();
        const Ref<dfRenderData> data = buffers->get_Item(0);
        const Vector3 vertex = data->Vertices->get_Item(0);
        const float oldX = label->get_transform()->get_localToWorldMatrix().m03;
        if (c.throughPosition)
        {
            label->set_Position(Vector3(1, -1, 0));
            // Lets a frame pass, so that the new Position has reached the transform before its
            // matrix is compared.
            Step();
        }
        else
        {
            const Vector3 at = label->get_transform()->get_position();
            label->get_transform()->set_position(Vector3(at.x + 0.5f, at.y + 0.25f, at.z));
        }
        Ref<BufferList> again = label->RenderBuffers();
        ASSERT_EQ(again.Get(), buffers.Get()) << c.name;
        EXPECT_EQ(label->GetMarkupProcessCount(), processed) << c.name;
        EXPECT_EQ(again->get_Item(0).Get(), data.Get()) << c.name;
        EXPECT_FLOAT_EQ(data->Vertices->get_Item(0).x, vertex.x) << c.name;
        EXPECT_FLOAT_EQ(data->Vertices->get_Item(0).y, vertex.y) << c.name;
        const VelmoEngine::Matrix4x4 matrix = label->get_transform()->get_localToWorldMatrix();
        // Without a real move the matrix comparison below would hold trivially.
        EXPECT_NE(matrix.m03, oldX) << c.name << ": moved";
        // Checks each buffer, as one left with the old matrix would draw its word at the old
        // place.
        for (int32_t i = 0; i < again->get_Count(); ++i)
            EXPECT_FLOAT_EQ(again->get_Item(i)->Transform.m03, matrix.m03) << c.name << " buffer " << i;
    }
}

// Every gathered vertex (the label's local space, a unit per pixel, top-left pivot) inside the label.
void ExpectInside(const Ref<dfRichTextLabel>& label, const Ref<dfRichTextLabel::BufferList>& buffers,
                  const char* name)
{
    // The y axis points up from the top edge, so a label of 100 by 40 covers x from 0 to 100 and y
    // from 0 down to -40.
    const float w = label->get_Width(), h = label->get_Height();
    for (int32_t b = 0; b < buffers->get_Count(); ++b)
    {
        const Ref<dfRenderData> data = buffers->get_Item(b);
        EXPECT_GT(data->Vertices->get_Count(), 0) << name << ": a box wholly outside is skipped, not clipped away";
        for (int32_t i = 0; i < data->Vertices->get_Count(); ++i)
        {
            const Vector3 v = data->Vertices->get_Item(i);
            // The margin of 1e-4 absorbs float error from cutting a glyph at the edge.
            EXPECT_TRUE(v.x >= -1e-4f && v.x <= w + 1e-4f && v.y <= 1e-4f && v.y >= -h - 1e-4f)
                << name << ": buffer " << b << " vertex " << i << " at (" << v.x << ", " << v.y << ")";
        }
    }
}

// Boxes crossing an edge are cut to it, and boxes wholly outside add no buffer at all.
TEST_F(RichTextLabelTest, PartlyVisibleBoxesAreClippedAndHiddenOnesSkipped)
{
    struct Case
    {
        const char* name;
        float scroll;
    };
    // With 16-pixel lines, scroll 11 shows content from 11 to 51. This cuts the first line (0 to
    // 16) at the top and the fourth (48 to 64) at the bottom. 1e9 is clamped to the end of the
    // content.
    for (const Case& c : {Case{"top", 0}, Case{"a line cut at both edges", 11}, Case{"the bottom", 1e9f}})
    {
        Ref<dfRichTextLabel> label = MakeLabel(kLines);
        label->set_Text(String::FromUtf8(kLines));
        // Lays out first; the clamp of 1e9 needs the content's height.
        label->RenderBuffers();
        label->set_ScrollPosition(Vector2(0, c.scroll));
        Ref<BufferList> buffers = label->RenderBuffers();
        ASSERT_TRUE(buffers);
        int32_t words = 0;
        ForEachBox(label->GetRootBox(), [&](const Ref<dfMarkupBox>& box) {
            Ref<dfMarkupTextBox> text = managed::As<dfMarkupTextBox>(box);
            words += text && text->Text && text->Text->GetLength() > 0 ? 1 : 0;
        });
        // Each line is one word, so the tree has ten non-empty text boxes. That number is the
        // bound the buffer count must stay under.
        ASSERT_EQ(words, 10) << c.name;
        EXPECT_GT(buffers->get_Count(), 0) << c.name;
        EXPECT_LT(buffers->get_Count(), words) << c.name << ": the lines out of sight are skipped";
        ExpectInside(label, buffers, c.name);
        // A cut line ends on the label's edge.
        bool onEdge = false;
        for (int32_t b = 0; b < buffers->get_Count(); ++b)
            for (int32_t i = 0; i < buffers->get_Item(b)->Vertices->get_Count(); ++i)
            {
                const float y = buffers->get_Item(b)->Vertices->get_Item(i).y;
                onEdge = onEdge || std::fabs(y) < 1e-4f || std::fabs(y + label->get_Height()) < 1e-4f;
            }
        // Checked for scroll 11 alone: at the top and the bottom an uncut line touches the label's
        // edge anyway, which would prove nothing about clipping.
        if (c.scroll == 11)
            EXPECT_TRUE(onEdge) << c.name;
    }
}

TEST_F(RichTextLabelTest, AHiddenBoxIsSkippedWithItsChildren)
{
    // 200 by 100 leaves room for both paragraphs, so a missing buffer is due to the hidden block
    // and not to clipping.
    Ref<dfRichTextLabel> label = MakeLabel("<p>one two</p><p>three four</p>", Vector2(200, 100));
    Ref<BufferList> buffers = label->RenderBuffers();
    ASSERT_TRUE(buffers);
    Ref<dfMarkupTextBox> three = FindWord(label->GetRootBox(), "three");
    Ref<dfMarkupTextBox> four = FindWord(label->GetRootBox(), "four");
    ASSERT_TRUE(three && four);
    // The block above both words (the paragraph's box or its line).
    Ref<dfMarkupBox> block = three->Parent;
    ASSERT_TRUE(block);
    const int32_t all = buffers->get_Count();
    // Written straight into the finished tree, so a new parse would build a new block and lose it.
    // The count of 1 below confirms that none happened.
    block->Display = dfMarkupDisplay::None;
    label->dfControl::Invalidate();  // a re-gather, as a scroll makes
    buffers = label->RenderBuffers();
    EXPECT_EQ(label->GetMarkupProcessCount(), 1);
    for (int32_t i = 0; i < buffers->get_Count(); ++i)
    {
        EXPECT_NE(buffers->get_Item(i).Get(), three->renderData.Get());
        EXPECT_NE(buffers->get_Item(i).Get(), four->renderData.Get());
    }
    // At least two fewer, for "three" and "four"; a blank between them may have had a buffer too.
    EXPECT_LE(buffers->get_Count(), all - 2);
}

// In play mode the font size is multiplied by the height over the start height and rounded up: 15
// at 150 over 100 is 22.5, laid out as 23. The line height scales the same way.
TEST_F(RichTextLabelTest, ControlSizeScalingFollowsTheHeightRoundedUp)
{
    struct Case
    {
        int32_t fontSize;
        float startHeight;
        float height;
        bool playing;
        int32_t laidOut;
    };
    const Case cases[] = {
        {16, 100, 200, true, 32},
        {15, 100, 150, true, 23},   // 22.5 up
        {16, 100, 100, true, 16},
        {16, 100, 200, false, 16},  // outside play mode the scale is 1
    };
    for (const Case& c : cases)
    {
        SetPlaying(c.playing);
        Ref<dfRichTextLabel> label = MakeLabel("word", Vector2(100, c.startHeight));
        // Must run after the size is set and before set_Height; taken later, the start height
        // would equal the new height and the scale would be 1.
        label->Awake();  // takes the size as the start size
        label->set_TextScaleMode(dfTextScaleMode::ControlSize);
        label->set_FontSize(c.fontSize);
        label->set_Height(c.height);
        label->RenderBuffers();
        ASSERT_TRUE(label->GetRootBox());
        // Read from the root box's style, which holds the size used for the layout.
        EXPECT_EQ(label->GetRootBox()->Style.FontSize, c.laidOut) << c.fontSize << " at " << c.height;
        EXPECT_EQ(label->GetRootBox()->Style.get_LineHeight(), c.laidOut) << c.fontSize << " at " << c.height;
    }
    // The last case turned play mode off, so it is turned on again here.
    SetPlaying(true);
}

// Values flow from the label to whichever bar is set, but back to the label only from the bar
// present at its first frame.
TEST_F(RichTextLabelTest, ScrollBarsFollowTheLabelAndOnlyTheFirstFramesBarsScrollIt)
{
    Ref<dfRichTextLabel> label = MakeLabel(kLines);
    Ref<dfScrollbar> early = AddControl<dfScrollbar>();
    // Has to come before the Step below, or this bar would behave like the late one.
    label->set_VerticalScrollbar(early);
    Step();  // the first frame subscribes to the bar set now
    label->RenderBuffers();
    const float content = label->GetRootBox()->Size.y;
    label->set_ScrollPosition(Vector2(0, 18));
    EXPECT_FLOAT_EQ(early->get_MinValue(), 0);
    EXPECT_FLOAT_EQ(early->get_MaxValue(), content);
    // The page is the label's height, 40, and the maximum is the full content height, not the
    // content less the label.
    EXPECT_FLOAT_EQ(early->get_PageSize(), 40);
    EXPECT_FLOAT_EQ(early->get_Value(), 18);
    early->set_Value(30);
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 30) << "the first frame's bar scrolls the label";

    Ref<dfScrollbar> late = AddControl<dfScrollbar>();
    label->set_VerticalScrollbar(late);
    // The late bar gets its range and value on being set, with no scroll or render needed.
    EXPECT_FLOAT_EQ(late->get_MaxValue(), content);
    EXPECT_FLOAT_EQ(late->get_Value(), 30) << "kept in step";
    late->set_Value(10);
    EXPECT_FLOAT_EQ(label->get_ScrollPosition().y, 30) << "a late bar does not scroll the label";
}

// Null means the label does not draw at all (no font, or hidden); a list without vertices means it
// drew and had nothing to show. Callers must handle both.
TEST_F(RichTextLabelTest, WithoutFontOrVisibilityNothingIsDrawnAndEmptyTextsDrawNoGlyphs)
{
    struct Case
    {
        const char* name;
        std::function<void(dfRichTextLabel&)> change;
        bool list;  // a list is answered (else null)
    };
    const Case cases[] = {
        {"no font", [](dfRichTextLabel& l) { l.set_Font(nullptr); }, false},
        {"hidden", [](dfRichTextLabel& l) { l.set_IsVisible(false); }, false},
        {"no text", [](dfRichTextLabel& l) { l.set_Text(nullptr); }, true},
        {"an empty text", [](dfRichTextLabel& l) { l.set_Text(String::FromUtf8("")); }, true},
        {"an empty tag", [](dfRichTextLabel& l) { l.set_Text(String::FromUtf8("<b></b>")); }, true},
    };
    for (const Case& c : cases)
    {
        Ref<dfRichTextLabel> label = MakeLabel("word");
        c.change(*label);
        Ref<BufferList> buffers;
        EXPECT_NO_THROW(buffers = label->RenderBuffers()) << c.name;
        EXPECT_EQ(static_cast<bool>(buffers), c.list) << c.name;
        int32_t vertices = 0;
        // The null check covers the cases that answer no list.
        for (int32_t i = 0; buffers && i < buffers->get_Count(); ++i)
            vertices += buffers->get_Item(i)->Vertices->get_Count();
        // Counts vertices and not buffers, since a list may hold buffers that are empty.
        EXPECT_EQ(vertices, 0) << c.name;
    }
}

// A layout that throws must leave the label drawable: the exception reaches the caller once, then
// the label stays blank until another change marks it.
TEST_F(RichTextLabelTest, AFailedRebuildDrawsNothingUntilTheNextChange)
{
    Ref<dfRichTextLabel> label = MakeLabel(kLines);
    Ref<BufferList> buffers = label->RenderBuffers();
    ASSERT_TRUE(buffers && buffers->get_Count() > 0);

    // Without its engine font the font cannot measure: the new layout fails part way.
    Ref<VelmoEngine::Font> engineFont = m_MarkupFont->baseFont;
    m_MarkupFont->baseFont = nullptr;
    // Marks the label; the layout, and with it the failure, waits for the next render.
    label->set_Text(String::FromUtf8("three new words"));
    bool raised = false;
    try
    {
        label->RenderBuffers();
    }
    catch (const managed::ThrownException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    // A mark left set would make each following frame try the same layout and throw again.
    EXPECT_FALSE(label->isControlInvalidated) << "the mark is cleared";
    EXPECT_FALSE(label->GetRootBox()) << "the failed layout is dropped";
    // This is the list from the first render, emptied in place, so a holder of it cannot draw from
    // boxes that went back to the pool.
    EXPECT_EQ(buffers->get_Count(), 0) << "no buffer of a released box is handed out";

    // The next frames draw nothing and raise nothing.
    Ref<BufferList> next = label->RenderBuffers();
    EXPECT_TRUE(!next || next->get_Count() == 0);
    // The first layout and the failed one make 2; the render after the failure did not try again.
    EXPECT_EQ(label->GetMarkupProcessCount(), 2);

    // The next change lays out again.
    m_MarkupFont->baseFont = engineFont;
    // Putting the engine font back does not tell the label anything, so a new text is needed to
    // mark it.
    label->set_Text(String::FromUtf8("back again"));
    next = label->RenderBuffers();
    ASSERT_TRUE(next);
    EXPECT_GT(next->get_Count(), 0);
}

} // namespace richtextlabeltest
