// The label: its setters, self-sizing, text scale, vertical alignment, background and localized text.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "GuiKit/Tests/TextTestSupport.h"
#include "ScriptApi/Device/Screen.h"

#include <cmath>
#include <vector>

namespace labeltests {

using namespace GuiKit;
using namespace GuiKit::TextTests;

using managed::Ref;
using VelmoEngine::Vector2;

// Adds nothing to its base; it gives the label tests a suite name of their own.
class Label : public TextControlsTest
{
};

// Each setter has a lower bound and corrects a smaller value without raising: 0.1 for the text
// scale, 0 for the outline, the character spacing, the tab size and the padding sides.
TEST_F(Label, SettersClampTheirValues)
{
    Ref<dfLabel> label = AddControl<dfLabel>();
    label->set_TextScale(0.0f);
    EXPECT_FLOAT_EQ(label->get_TextScale(), 0.1f);
    label->set_OutlineSize(-3);
    EXPECT_EQ(label->get_OutlineSize(), 0);
    label->set_CharacterSpacing(-1);
    EXPECT_EQ(label->get_CharacterSpacing(), 0);
    label->set_TabSize(-5);
    EXPECT_EQ(label->get_TabSize(), 0);
    Ref<VelmoEngine::RectOffset> pad = Offset(-1, 2, 3, -4);
    // The label stores the very object it is given and clamps the negative sides inside it, so -1
    // and -4 read 0 through the caller's own reference. An offset shared between controls would
    // change for all of them.
    label->set_Padding(pad);
    EXPECT_EQ(label->get_Padding().Get(), pad.Get());
    EXPECT_EQ(pad->get_left(), 0);
    EXPECT_EQ(pad->get_bottom(), 0);
}

// The setter called last wins. The getter and the raw field are checked separately, because the
// getter also reads false while a stored flag is merely hidden by AutoSize.
TEST_F(Label, AutoSizeAndAutoHeightExcludeEachOther)
{
    struct Case
    {
        bool autoHeightFirst;
        bool secondIsAutoSize;
        bool autoSize, autoHeight, flag;
    };
    const Case cases[] = {
        {true, true, true, false, false},   // AutoSize on clears a set auto-height flag
        {false, false, false, true, true},  // AutoHeight on clears AutoSize
    };
    for (const Case& c : cases)
    {
        Ref<dfLabel> label = AddControl<dfLabel>();
        if (c.autoHeightFirst)
            label->set_AutoHeight(true);
        else
            label->set_AutoSize(true);
        if (c.secondIsAutoSize)
            label->set_AutoSize(true);
        else
            label->set_AutoHeight(true);
        EXPECT_EQ(label->get_AutoSize(), c.autoSize);
        EXPECT_EQ(label->get_AutoHeight(), c.autoHeight);
        EXPECT_EQ(label->autoHeight, c.flag);
    }
    // With AutoSize on, a stored flag reads false.
    Ref<dfLabel> label = AddControl<dfLabel>();
    // Written to the fields because the setters would clear one another; this is how both flags
    // can be on at once.
    label->autoHeight = true;
    label->autoSize = true;
    EXPECT_FALSE(label->get_AutoHeight());
}

TEST_F(Label, TextSetterTurnsEscapesAndRaisesOnChangeOnly)
{
    struct Case
    {
        const char* written;
        const char* stored;
        int changes;
    };
    // The rows run on one label, so their order matters: each change count depends on the text the
    // row before left behind. The third row writes a real tab, equal to what the second stored
    // after turning its backslash and t into one.
    const Case cases[] = {
        {"Label", "Label", 0}, // the default text
        {"a\\tb", "a\tb", 1},
        {"a\tb", "a\tb", 0},   // equal once the escape is turned
        {"x\\ny", "x\ny", 1},
    };
    Ref<dfLabel> label = AddControl<dfLabel>();
    std::vector<Ref<managed::String>> seen;
    label->add_TextChanged(Recorder(seen));
    size_t before = 0;
    for (const Case& c : cases)
    {
        label->set_Text(Text(c.written));
        EXPECT_EQ(Utf8(label->get_Text()), c.stored) << c.written;
        // The recorder keeps collecting over all rows; the difference from the previous size gives
        // the events of this row alone.
        EXPECT_EQ(static_cast<int>(seen.size() - before), c.changes) << c.written;
        before = seen.size();
    }
}

TEST_F(Label, SizesItselfToItsText)
{
    // Without a root a label made unsized takes its default size on enable; under the root it measures its text.
    Ref<VelmoEngine::GameObject> loose = MakeGameObject("loose");
    Ref<dfLabel> alone = managed::As<dfLabel>(loose->AddComponent(managed::TypeOf<dfLabel>()));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->get_Size().x, 150.0f);
    EXPECT_EQ(alone->get_Size().y, 25.0f);
    Ref<dfLabel> label = AddControl<dfLabel>();
    EXPECT_EQ(label->get_Size().x, 5 * RenderTest::kGlyphWidth); // "Label"
    EXPECT_EQ(label->get_Size().y, RenderTest::kGlyphHeight);

    // Invalidated while still unsized and empty: 150 x 24.
    label->set_Text(Text(""));
    // The field is cleared directly, so the size stays zero until Invalidate runs and the fallback
    // can be seen coming from that call.
    label->size = Vector2(0.0f, 0.0f);
    label->Invalidate();
    EXPECT_EQ(label->get_Size().x, 150.0f);
    EXPECT_EQ(label->get_Size().y, 24.0f);

    // AutoSize with an empty text keeps the width; the height is the line height times the scale, rounded up.
    label->set_TextScale(1.5f);
    label->set_AutoSize(true);
    EXPECT_EQ(label->get_Size().x, 150.0f);
    EXPECT_EQ(label->get_Size().y, std::ceil(RenderTest::kGlyphHeight * 1.5f));

    // With text: the measured text plus the padding; AutoHeight keeps the width.
    Ref<dfLabel> sized = AddControl<dfLabel>();
    // The sides are left, right, top and bottom: 2 + 3 adds 5 to the width and 4 + 5 adds 9 to the
    // height.
    sized->set_Padding(Offset(2, 3, 4, 5));
    sized->set_Text(Text("abcd"));
    sized->set_AutoSize(true);
    EXPECT_EQ(sized->get_Size().x, 4 * RenderTest::kGlyphWidth + 5.0f);
    EXPECT_EQ(sized->get_Size().y, RenderTest::kGlyphHeight + 9.0f);
    Ref<dfLabel> tall = AddControl<dfLabel>();
    tall->set_Size(Vector2(77.0f, 40.0f));
    tall->set_Text(Text("abcd"));
    // Only the height follows the text: 40 drops to one glyph height and the width given above
    // stays 77.
    tall->set_AutoHeight(true);
    EXPECT_EQ(tall->get_Size().x, 77.0f);
    EXPECT_EQ(tall->get_Size().y, RenderTest::kGlyphHeight);
}

// A label created unsized records no reference height: its ControlSize scale stays 1.
TEST_F(Label, TextScaleMultiplier)
{
    struct Case
    {
        dfTextScaleMode mode;
        bool playing, autoSize;
        float referenceHeight, height;
        float multiplier;
    };
    // ControlSize divides the height by the reference height, 40 / 20 = 2, but only while playing
    // and with AutoSize off. A reference height of 0 gives 1 in place of a division by zero.
    const Case cases[] = {
        {dfTextScaleMode::None, true, false, 20.0f, 40.0f, 1.0f},
        {dfTextScaleMode::ControlSize, true, false, 20.0f, 40.0f, 2.0f},
        {dfTextScaleMode::ControlSize, false, false, 20.0f, 40.0f, 1.0f},
        {dfTextScaleMode::ControlSize, true, true, 20.0f, 40.0f, 1.0f},
        {dfTextScaleMode::ControlSize, true, false, 0.0f, 40.0f, 1.0f},
        // the screen's height over the fixed height (a negative multiplier here)
        {dfTextScaleMode::ScreenResolution, true, false, 0.0f, 40.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        Ref<dfLabel> label = AddControl<dfLabel>();
        label->set_Size(Vector2(100.0f, c.height));
        // Overwrites the height recorded at Awake, which is 0 for a label made without a size. The
        // autoSize field is also set directly further down, since its setter would resize the
        // label and lose the row's height.
        label->startSize = Vector2(100.0f, c.referenceHeight);
        label->set_TextScaleMode(c.mode);
        label->autoSize = c.autoSize;
        SetPlaying(c.playing);
        // A negative multiplier in the table is only a marker: the screen's height is not known
        // until the test runs, so the expected ratio is computed here.
        const float expected = c.multiplier >= 0.0f ? c.multiplier
                                                    : static_cast<float>(VelmoEngine::Screen::get_height()) /
                                                          static_cast<float>(guikittest::kFixedHeight);
        EXPECT_FLOAT_EQ(label->GetTextScaleMultiplier(), expected) << static_cast<int>(c.mode);
        EXPECT_TRUE(std::isfinite(label->GetTextScaleMultiplier()));
        // The play state outlives the row, so it is restored before the next label is created.
        SetPlaying(true);
    }
    Ref<dfLabel> unsized = AddControl<dfLabel>();
    EXPECT_EQ(unsized->startSize.y, 0.0f); // recorded at Awake, before any size
    unsized->set_TextScaleMode(dfTextScaleMode::ControlSize);
    EXPECT_FLOAT_EQ(unsized->GetTextScaleMultiplier(), 1.0f);
}

TEST_F(Label, VerticalAlignmentLowersAShortText)
{
    struct Case
    {
        dfVerticalAlignment align;
        float height;
        float lowered; // pixels below the top padding
    };
    const float glyph = RenderTest::kGlyphHeight;
    // With the slack being area height minus text height, Top lowers by none of it, Middle by half
    // and Bottom by all. In the last row the slack is -4, and the text must not be pushed up out
    // of the area by it.
    const Case cases[] = {
        {dfVerticalAlignment::Top, 50.0f, 0.0f},
        {dfVerticalAlignment::Middle, 50.0f, (50.0f - glyph) * 0.5f},
        {dfVerticalAlignment::Bottom, 50.0f, 50.0f - glyph},
        {dfVerticalAlignment::Bottom, glyph - 4.0f, 0.0f}, // at least as tall as the area: not moved
    };
    for (const Case& c : cases)
    {
        Ref<dfLabel> label = AddControl<dfLabel>();
        label->set_Size(Vector2(100.0f, c.height));
        label->set_Text(Text("Hi"));
        label->vertAlign = dfVerticalAlignment::Top;
        // The reference position comes from the same label before its alignment changes, so
        // padding and placement cancel out in the difference. Both scopes stay open until the
        // comparison, so both renderers are still held when their offsets are read.
        dfRendererScope top(label->ObtainTextRenderer());
        label->set_VerticalAlignment(c.align);
        dfRendererScope renderer(label->ObtainTextRenderer());
        const float units = m_Root->PixelsToUnits();
        // The vertical axis points up, so a lowered text has the smaller y and the difference is
        // positive. Dividing by the units per pixel turns it into pixels.
        EXPECT_NEAR((top->VectorOffset.y - renderer->VectorOffset.y) / units, c.lowered, 1e-4f)
            << static_cast<int>(c.align) << " " << c.height;
    }
}

TEST_F(Label, RendersBackgroundAndTextIntoTwoBuffers)
{
    struct Case
    {
        const char* background;
        int32_t backgroundVertices;
    };
    // A background that cannot be found still leaves its empty buffer in front, so the count stays
    // 2 and the text stays at index 1.
    const Case cases[] = {{"plain", 4}, {"bordered", 16}, {"missing", 0}};
    for (const Case& c : cases)
    {
        Ref<dfLabel> label = AddControl<dfLabel>();
        label->set_Size(Vector2(100.0f, 20.0f));
        label->set_Text(Text("abc"));
        label->set_BackgroundSprite(Text(c.background));
        Ref<BufferList> buffers = label->RenderBuffers();
        ASSERT_TRUE(buffers);
        ASSERT_EQ(buffers->get_Count(), 2);
        EXPECT_EQ((*buffers)[0]->Vertices->get_Count(), c.backgroundVertices) << c.background;
        EXPECT_EQ((*buffers)[1]->Vertices->get_Count(), 3 * 4) << c.background;
        EXPECT_FALSE(label->isControlInvalidated);
    }
    // Without an atlas or hidden: nothing, and the mark is cleared anyway.
    Ref<dfLabel> hidden = AddControl<dfLabel>();
    hidden->set_IsVisible(false);
    hidden->Invalidate();
    // No buffers come back for a hidden label, yet the call still counts as having handled the
    // invalidation, so the mark does not linger.
    EXPECT_FALSE(hidden->RenderBuffers());
    EXPECT_FALSE(hidden->isControlInvalidated);
}

TEST_F(Label, EveryRendererIsReleased)
{
    // The log counts across its whole life, so only the differences from these starting values
    // belong to this test.
    const int obtained = FontLog().obtained;
    const int released = FontLog().released;
    for (dfVerticalAlignment align : {dfVerticalAlignment::Top, dfVerticalAlignment::Bottom})
    {
        Ref<dfLabel> label = AddControl<dfLabel>();
        label->set_VerticalAlignment(align);
        label->set_Text(Text("some text"));
        // Sizing measures the text and the render pass draws it, so the balance covers renderers
        // taken for either purpose.
        label->set_AutoSize(true);
        RenderPass();
    }
    const int used = FontLog().obtained - obtained;
    // Without this check the balance below would also hold if no renderer had been obtained at
    // all, 0 against 0.
    EXPECT_GT(used, 0);
    EXPECT_EQ(FontLog().released - released, used);
}

TEST_F(Label, LocalizedTextWhilePlayingKeysOtherwise)
{
    // The table sits on the root's object and is not handed to the labels; they have to find it by
    // themselves.
    Ref<dfLocalizationTable> table =
        managed::As<dfLocalizationTable>(m_Root->get_gameObject()->AddComponent(managed::TypeOf<dfLocalizationTable>()));
    ASSERT_TRUE(table);
    table->strings->Set(Text("GREETING"), Text("Hello"));
    struct Case
    {
        bool playing, localized;
        const char* shown;
    };
    const Case cases[] = {{true, true, "Hello"}, {false, true, "GREETING"}, {true, false, "GREETING"}};
    for (const Case& c : cases)
    {
        // Play state and localized flag are both in place before the text is written, so a lookup
        // made by the text setter already sees them. Either one missing leaves the key as the
        // text.
        SetPlaying(c.playing);
        Ref<dfLabel> label = AddControl<dfLabel>();
        label->set_IsLocalized(c.localized);
        label->set_Text(Text("GREETING"));
        EXPECT_EQ(Utf8(label->get_Text()), c.shown) << c.playing << c.localized;
    }
    SetPlaying(true);
}

} // namespace labeltests
