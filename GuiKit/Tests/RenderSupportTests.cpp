/*
 * Tests the test support itself, so that tests built on it can rely on its recordings and its
 * buffer comparison. The first test takes both kinds of recording font through a renderer's whole
 * round: obtain, set, render, release and obtain again, checking the log and the drawn quads on
 * the way. The second gives BufferMatches a buffer that differs in known places and reads the
 * message it produces.
 */
#include <gtest/gtest.h>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Tests/RenderTestSupport.h"
#include "Platform/Managed/Image.h"

namespace rendersupport_tests {

using namespace GuiKit;
using namespace GuiKit::RenderTest;
using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class RenderSupportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGuiKitImage();
        DeclareRenderTestClasses(managed::Image::Register("GuiKitRenderTests"));
    }
};

// What a control does with a font: obtain, set, render, release (here through the scope).
TEST_F(RenderSupportTest, RecordingRenderersRecordTheirSettingsAndComeBack)
{
    for (bool dynamicKind : {false, true})
    {
        Ref<dfAbstractFont> font;
        // Points into the font object, so it is valid as long as font below holds that object,
        // here to the end of the pass.
        RecordingLog* log = nullptr;
        if (dynamicKind)
        {
            Ref<RecordingEngineFont> engineFont = managed::New<RecordingEngineFont>();
            log = &engineFont->log;
            font = engineFont;
        }
        else
        {
            Ref<RecordingFont> bitmapFont = managed::New<RecordingFont>();
            log = &bitmapFont->log;
            font = bitmapFont;
        }
        Ref<dfRenderData> buffer = managed::New<dfRenderData>();
        {
            // The braces set the moment of release: the scope gives the renderer back at the
            // closing one, before the log is checked for 0 outstanding.
            dfRendererScope renderer(font->ObtainRenderer());
            EXPECT_EQ(dynamic_cast<dfDynamicFontRenderer*>(renderer.Get().Get()) != nullptr, dynamicKind);
            EXPECT_EQ(log->Outstanding(), 1);
            renderer->TextScale = 2.0f;
            renderer->PixelRatio = 0.5f;
            renderer->CharacterSpacing = 1;
            renderer->VectorOffset = Vector3(10.0f, 20.0f, 0.0f);
            renderer->DefaultColor = Color32(255, 0, 0, 200);
            renderer->Opacity = 0.5f;
            renderer->Render(managed::String::FromUtf8("ab"), buffer);
            EXPECT_EQ(renderer->RenderedSize.x, 34.0f);  // (2 x 8 + 1) x 2
            EXPECT_EQ(renderer->RenderedSize.y, 32.0f);
        }
        EXPECT_EQ(log->Outstanding(), 0) << dynamicKind;
        // Render works out RenderedSize without going through MeasureString, so one call is
        // logged, not two.
        ASSERT_EQ(log->calls.size(), 1u);
        EXPECT_EQ(log->calls[0].operation, "Render");
        EXPECT_EQ(log->calls[0].text, "ab");
        // The settings were copied when Render was called, so they outlast the reset on release.
        EXPECT_EQ(log->calls[0].settings.textScale, 2.0f);
        EXPECT_EQ(log->calls[0].settings.characterSpacing, 1);

        // Alpha is 200 x 0.5 = 100.
        const Color32 red(255, 0, 0, 100);
        // A glyph is 8 x 2 = 16 pixels wide, times the ratio 0.5 gives 8 units: x from 10 to 18.
        // The next starts after 16 + 1 x 2 = 18 pixels, 9 units, at 19. Y runs downwards from 20
        // by 32 x 0.5 to 4. The second quad's indices start at 4.
        EXPECT_TRUE(BufferMatches(buffer, {{{10, 20, 0}, {18, 20, 0}, {18, 4, 0}, {10, 4, 0},
                                            {19, 20, 0}, {27, 20, 0}, {27, 4, 0}, {19, 4, 0}},
                                           {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}},
                                           {red, red, red, red, red, red, red, red},
                                           {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}}));

        // A pooled renderer comes back reset but with the previous user's box size.
        Ref<dfFontRendererBase> again = font->ObtainRenderer();
        EXPECT_EQ(again->TextScale, 1.0f);
        EXPECT_EQ(again->Opacity, 1.0f);
        // Dispose has to count as a release as well, or the log would still show one outstanding.
        again->Dispose();
        EXPECT_EQ(log->Outstanding(), 0);
    }
}

TEST_F(RenderSupportTest, AGoldenMismatchNamesEachDifference)
{
    Ref<dfRenderData> buffer = managed::New<dfRenderData>();
    buffer->Vertices->Add(Vector3(1.0f, 2.0f, 0.0f));
    buffer->UV->Add(Vector2(0.0f, 1.0f));
    buffer->Colors->Add(Color32(1, 2, 3, 4));
    // Two differences are planted: the vertex's y, and an index the buffer lacks. Only entries
    // present in both lists are compared one by one, so the missing index shows up as a count
    // alone.
    const testing::AssertionResult result =
        BufferMatches(buffer, {{{1, 3, 0}}, {{0, 1}}, {Color32(1, 2, 3, 4)}, {0}});
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("vertex 0: want {1, 3, 0} got {1, 2, 0}"), std::string::npos) << message;
    EXPECT_NE(message.find("index count: want 1 got 0"), std::string::npos) << message;
    // Lists that match add no line, and the printed buffer that follows carries no list names, so
    // this text can't turn up by accident.
    EXPECT_EQ(message.find("uv 0"), std::string::npos) << message;
}

} // namespace rendersupport_tests
