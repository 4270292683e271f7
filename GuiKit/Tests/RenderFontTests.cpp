/*
 * Pins down which settings of a pooled dfDynamicFontRenderer are reset when it is handed out again
 * and which survive from its last user. One renderer is obtained, given distinctive settings and
 * disposed, then obtained again for another font and compared field by field. The kept fields
 * matter to callers: whoever obtains a renderer has to set them itself. Nothing is rendered; the
 * recording fonts serve only as two distinct owners.
 */
#include <gtest/gtest.h>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Tests/RenderTestSupport.h"
#include "Platform/Managed/Image.h"

namespace renderfont_tests {

using namespace GuiKit;
using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class RenderFontTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGuiKitImage();
        // Runs before each test, but the classes are declared once: later calls find them and
        // return.
        RenderTest::DeclareRenderTestClasses(managed::Image::Register("GuiKitRenderTests"));
    }
};

// A renderer handed out again: reset for its new user, but with the last user's box, styling and tabs.
TEST_F(RenderFontTest, APooledRendererKeepsThePreviousUsersBoxStylingAndTabs)
{
    const Ref<dfAbstractFont> first = managed::New<RenderTest::RecordingFont>();
    const Ref<dfAbstractFont> second = managed::New<RenderTest::RecordingFont>();
    Ref<dfDynamicFontRenderer> used = dfDynamicFontRenderer::Obtain(first);
    // Each setting that is checked as reset further down gets a value other than its reset one, so
    // a field left alone can't pass by chance.
    used->MaxSize = Vector2(100.0f, 50.0f);
    used->PixelRatio = 0.5f;
    used->TextScale = 3.0f;
    used->CharacterSpacing = 2;
    used->VectorOffset = Vector3(1.0f, 2.0f, 3.0f);
    used->ProcessMarkup = used->WordWrap = used->MultiLine = used->OverrideMarkupColors = used->ColorizeSymbols = true;
    used->TextAlign = static_cast<dfTextAlignment>(2);
    used->DefaultColor = Color32(1, 2, 3, 4);
    used->BottomColor = Color32(5, 6, 7, 8);
    used->Opacity = 0.25f;
    used->Outline = used->Shadow = true;
    used->OutlineSize = 3;
    used->OutlineColor = Color32(9, 9, 9, 9);
    used->ShadowColor = Color32(7, 7, 7, 7);
    used->ShadowOffset = Vector2(1.0f, -1.0f);
    used->TabSize = 12;
    used->TabStops->Clear();  // a pooled renderer may hold an earlier user's stops
    used->TabStops->Add(40);
    used->RenderedSize = Vector2(30.0f, 16.0f);
    used->SpriteBuffer = managed::New<dfRenderData>();
    // Compared as a difference, because the pool is static and may already hold renderers from
    // other tests.
    const int32_t pooled = dfDynamicFontRenderer::GetPooledCount();
    used->Dispose();  // Dispose is Release
    EXPECT_EQ(dfDynamicFontRenderer::GetPooledCount(), pooled + 1);

    // Take renderers until this one comes back (the pool is first in, first out).
    Ref<dfDynamicFontRenderer> again;
    std::vector<Ref<dfDynamicFontRenderer>> others;
    // Ends when used comes out, so it relies on the Dispose above having pooled it. The others are
    // held until the search is over and then given back.
    while ((again = dfDynamicFontRenderer::Obtain(second)).Get() != used.Get())
        others.push_back(again);
    for (const Ref<dfDynamicFontRenderer>& other : others)
        other->Release();

    EXPECT_EQ(again->Font.Get(), second.Get());
    EXPECT_EQ(again->PixelRatio, 0.0f);
    EXPECT_EQ(again->TextScale, 1.0f);
    EXPECT_EQ(again->CharacterSpacing, 0);
    EXPECT_EQ(again->VectorOffset.x + again->VectorOffset.y + again->VectorOffset.z, 0.0f);
    EXPECT_FALSE(again->ProcessMarkup || again->WordWrap || again->MultiLine || again->OverrideMarkupColors ||
                 again->ColorizeSymbols);
    EXPECT_EQ(static_cast<int32_t>(again->TextAlign), 0);
    // A channel is at most 255, so only opaque white reaches this sum.
    EXPECT_EQ(again->DefaultColor.r + again->DefaultColor.g + again->DefaultColor.b + again->DefaultColor.a, 4 * 255);
    EXPECT_FALSE(again->BottomColor.has_value());
    EXPECT_EQ(again->Opacity, 1.0f);
    EXPECT_FALSE(again->Outline || again->Shadow);
    // Kept.
    EXPECT_EQ(again->MaxSize.x, 100.0f);
    // Outline and Shadow are off again, but their size, colours and offset are still the last
    // user's. Code that switches either on must set these too.
    EXPECT_EQ(again->OutlineSize, 3);
    EXPECT_EQ(again->OutlineColor.r, 9);
    EXPECT_EQ(again->ShadowColor.r, 7);
    EXPECT_EQ(again->ShadowOffset.y, -1.0f);
    EXPECT_EQ(again->TabSize, 12);
    // The stop at 40 is still there; a new user that adds stops without clearing gets it as well.
    EXPECT_EQ(again->TabStops->get_Count(), 1);
    EXPECT_EQ(again->RenderedSize.x, 30.0f);
    again->Release();
}

} // namespace renderfont_tests
