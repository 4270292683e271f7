// The button's buffers: which buffers a bitmap or dynamic font and an atlas give, the caption's renderer
// settings (alignment, padding, auto size), lazy rebuilding, and every renderer released.
#include "GuiKit/Tests/ButtonTestSupport.h"

#include "GuiKit/Tests/RenderTestSupport.h"

#include <string>
#include <vector>

namespace buttonrendertest {

using GuiKit::dfButton;
using GuiKit::dfRenderData;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// The tests draw a captioned button through RenderBuffers and read the returned buffers and the
// call log of a recording font, which stands in for real text output. Captioned builds the button
// without rendering it, so a test can still change properties before the first RenderBuffers. The
// bitmap font belongs to the root and its log grows across the rows of a test, so tests clear it
// or note its length before the call they measure. The check that no renderer is outstanding is
// made on the font that drew the caption.
class ButtonRenderTest : public interactivetest::InteractiveTest
{
protected:
    GuiKit::RenderTest::RecordingFont& BitmapFont() { return *managed::As<GuiKit::RenderTest::RecordingFont>(m_Root->defaultFont); }
    Ref<GuiKit::RenderTest::RecordingEngineFont> EngineFont()
    {
        Ref<VelmoEngine::GameObject> host = MakeGameObject("EngineFont");
        return managed::As<GuiKit::RenderTest::RecordingEngineFont>(
            host->AddComponent(managed::TypeOf<GuiKit::RenderTest::RecordingEngineFont>()));
    }
    // A button of 100 x 40 with a caption, drawn once.
    Ref<dfButton> Captioned(const char* text)
    {
        Ref<dfButton> button = AddControl<dfButton>();
        button->set_Size(Vector2(100.0f, 40.0f));
        button->set_Text(Text(text));
        return button;
    }
    static int32_t Vertices(const Ref<dfRenderData>& buffer) { return buffer->Vertices->get_Count(); }
};

TEST_F(ButtonRenderTest, TheAtlasAndTheFontKindDecideTheBuffers)
{
    struct Row
    {
        bool atlas;
        bool dynamic;
        std::vector<int32_t> vertices;  // per listed buffer
        bool firstIsOwn;
    };
    // A sprite without borders gives 4 vertices and each glyph 4, so "Ok" gives 8. With an atlas
    // and a bitmap font both land in one buffer of 4 + 8 = 12; a dynamic font splits them into 4
    // and 8. Without an atlas no background is drawn.
    const Row rows[] = {
        {true, false, {4 + 8}, true},   // background and caption share the atlas buffer
        {true, true, {4, 8}, true},     // the caption has a buffer of its own
        {false, false, {}, false},      // the caption went into the unlisted own buffer
        {false, true, {8}, false},      // only the text buffer
    };
    // Kept because the loop overwrites the root's atlas with null; a row that wants an atlas takes
    // it back from here.
    const Ref<GuiKit::dfAtlas> fixtureAtlas = m_Root->defaultAtlas;
    for (const Row& row : rows)
    {
        m_Root->defaultAtlas = row.atlas ? fixtureAtlas : nullptr;
        Ref<dfButton> button = Captioned("Ok");
        button->set_BackgroundSprite(Text(GuiKit::RenderTest::kPlainItem));
        Ref<GuiKit::RenderTest::RecordingEngineFont> engineFont;
        if (row.dynamic)
        {
            engineFont = EngineFont();
            button->set_Font(engineFont);
        }
        Ref<dfButton::RenderDataList> buffers = button->RenderBuffers();
        ASSERT_TRUE(buffers);
        // A wrong count has to end the test here, because the loop below uses the same index for
        // the buffers and for the row's vertex list.
        ASSERT_EQ(buffers->get_Count(), static_cast<int32_t>(row.vertices.size())) << "row " << (&row - rows);
        for (int32_t i = 0; i < buffers->get_Count(); ++i)
            EXPECT_EQ(Vertices((*buffers)[i]), row.vertices[i]) << "row " << (&row - rows) << " buffer " << i;
        if (!row.vertices.empty())
            EXPECT_EQ((*buffers)[0].Get() == button->renderData.Get(), row.firstIsOwn) << "row " << (&row - rows);
        if (row.dynamic && row.atlas)
            EXPECT_EQ((*buffers)[1].Get(), button->textBuffer.Get());
        EXPECT_EQ(row.dynamic ? engineFont->log.Outstanding() : BitmapFont().log.Outstanding(), 0);
    }
}

TEST_F(ButtonRenderTest, AnUnchangedButtonHandsBackItsBuffersWithoutRedrawing)
{
    Ref<dfButton> button = Captioned("Ok");
    button->set_BackgroundSprite(Text(GuiKit::RenderTest::kPlainItem));
    Ref<dfButton::RenderDataList> first = button->RenderBuffers();
    // The log length after the first draw is the baseline: moving the button must not add to it,
    // while the later colour change must.
    const size_t calls = BitmapFont().log.calls.size();
    button->get_transform()->set_position(Vector3(3.0f, 0.0f, 0.0f));
    Ref<dfButton::RenderDataList> second = button->RenderBuffers();
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(BitmapFont().log.calls.size(), calls) << "no caption rendered again";
    // Element (0, 3) of the matrix is the x translation, so 3 shows that the reused buffer still
    // received the new position.
    EXPECT_EQ((*second)[0]->Transform.get_Item(0, 3), 3.0f) << "the transform follows";
    button->set_TextColor(VelmoEngine::Color32(1, 2, 3, 255));
    button->RenderBuffers();
    EXPECT_GT(BitmapFont().log.calls.size(), calls);
    EXPECT_EQ(BitmapFont().log.Outstanding(), 0);
}

TEST_F(ButtonRenderTest, VerticalAlignmentMovesAShortCaptionDown)
{
    using V = GuiKit::dfVerticalAlignment;
    struct Row
    {
        V alignment;
        const char* text;
        float down;  // pixels below the top of the client area
    };
    const Row rows[] = {
        {V::Top, "Ok", 0.0f},
        {V::Middle, "Ok", 12.0f},
        {V::Bottom, "Ok", 24.0f},
        {V::Bottom, "a\nb\nc", 0.0f},  // 48 high: taller than the client area, not moved
    };
    for (const Row& row : rows)
    {
        Ref<dfButton> button = Captioned(row.text);
        button->set_VerticalAlignment(row.alignment);
        // Emptied after the setters, so the entry read below can only come from this RenderBuffers
        // call.
        BitmapFont().log.Clear();
        button->RenderBuffers();
        ASSERT_FALSE(BitmapFont().log.calls.empty());
        const GuiKit::RenderTest::RenderCall& render = BitmapFont().log.calls.back();
        EXPECT_EQ(render.operation, "Render");
        // The offset's y axis points up, so a caption moved down by 12 has an offset of -12.
        EXPECT_FLOAT_EQ(render.settings.vectorOffset.y, -row.down) << "row " << (&row - rows);
        EXPECT_EQ(BitmapFont().log.Outstanding(), 0);
    }
}

TEST_F(ButtonRenderTest, TheCaptionRendererGetsTheButtonsSettings)
{
    Ref<dfButton> button = Captioned("Ok");
    // The sides are left, right, top, bottom. They leave 100 - (2 + 3) = 95 by 40 - (1 + 4) = 35
    // for the caption, which starts 2 to the right and 1 down, hence the offset (2, -1).
    button->set_Padding(GuiKit::offsets::Make(2, 3, 1, 4));
    button->set_WordWrap(true);
    button->set_TextAlignment(GuiKit::dfTextAlignment::Right);
    button->set_VerticalAlignment(GuiKit::dfVerticalAlignment::Top);
    button->set_TextColor(VelmoEngine::Color32(10, 20, 30, 255));
    button->set_Opacity(0.5f);
    button->set_Shadow(true);
    BitmapFont().log.Clear();
    button->RenderBuffers();
    ASSERT_FALSE(BitmapFont().log.calls.empty());
    const GuiKit::RenderTest::RendererSettings& s = BitmapFont().log.calls.back().settings;
    EXPECT_EQ(s.maxSize.x, 95.0f);
    EXPECT_EQ(s.maxSize.y, 35.0f);
    EXPECT_TRUE(s.wordWrap);
    EXPECT_TRUE(s.multiLine);
    EXPECT_EQ(s.textAlign, static_cast<int32_t>(GuiKit::dfTextAlignment::Right));
    EXPECT_EQ(s.vectorOffset.x, 2.0f);
    EXPECT_EQ(s.vectorOffset.y, -1.0f);
    EXPECT_EQ(s.defaultColor.r, 10);
    EXPECT_EQ(s.defaultColor.a, 127) << "the opacity applied";
    // Opacity reaches the renderer in byte steps: 0.5 * 255 = 127.5 is cut to 127, so the value is
    // 127 / 255, about 0.498, and a comparison with 0.5 would fail.
    EXPECT_FLOAT_EQ(s.opacity, 127.0f / 255.0f);
    EXPECT_TRUE(s.processMarkup);
    EXPECT_TRUE(s.shadow);
    EXPECT_EQ(s.tabSize, 0);
}

TEST_F(ButtonRenderTest, AutoSizeFitsTheCaptionPlusPadding)
{
    Ref<dfButton> button = Captioned("Okay");
    button->set_Padding(GuiKit::offsets::Make(2, 3, 1, 4));
    button->set_AutoSize(true);
    // Four glyphs of 8 plus 2 + 3 of padding give a width of 37; one line of 16 plus 1 + 4 gives a
    // height of 21.
    EXPECT_EQ(button->get_Size().x, 4.0f * 8.0f + 5.0f);
    EXPECT_EQ(button->get_Size().y, 16.0f + 5.0f);
    // The size is known before anything is drawn, so the renderer used for measuring must have
    // been released as well.
    EXPECT_EQ(BitmapFont().log.Outstanding(), 0);
    BitmapFont().log.Clear();
    button->RenderBuffers();
    ASSERT_FALSE(BitmapFont().log.calls.empty());
    // With auto size the caption decides the width, so the renderer gets a practically unlimited
    // maximum instead of the button's own width.
    EXPECT_EQ(BitmapFont().log.calls.back().settings.maxSize.x, 2147483647.0f);
    EXPECT_EQ(BitmapFont().log.calls.back().settings.textAlign, static_cast<int32_t>(GuiKit::dfTextAlignment::Left));
}

} // namespace buttonrendertest
