// Golden buffers (GoldenTestSupport.h) of the tab strip and the tab container: their backgrounds, the tabs in
// render order with the selected one in its focus look, and only the shown page drawing.
#include <gtest/gtest.h>

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfButtonOffsets.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfTabContainer.h"
#include "GuiKit/Controls/dfTabstrip.h"
#include "GuiKit/Tests/GoldenTestSupport.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <string>
#include <vector>

namespace tabrendertest {

using namespace GuiKit;
using goldentest::AddQuad;
using goldentest::Bordered;
using managed::Ref;
using RenderTest::GoldenBuffer;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;

const Color32 kTint(220, 230, 240, 255);
const Color32 kGrey(90, 90, 90, 255);
const Color32 kNormal(100, 110, 120, 255);
const Color32 kFocus(250, 200, 0, 255);

Ref<managed::String> Text(const char* text) { return managed::String::FromUtf8(text); }

GoldenBuffer PlainAt(float w, float h, Color32 color)
{
    GoldenBuffer golden;
    AddQuad(golden, 0, 0, w, -h, goldentest::kPlainUV, color);
    return golden;
}

class TabRenderTest : public guikittest::GuiKitTest
{
};

// A strip of 200 x 30 with three 40 x 20 tabs (plain, bordered when focused) and tab 1 selected: the strip's
// background first, then each tab's in child order; the strip disabled draws in its disabled colour.
TEST_F(TabRenderTest, StripGoldens)
{
    struct Case
    {
        const char* name;
        bool enabled;
        Color32 background;
    };
    const Case cases[] = {{"enabled", true, kTint}, {"disabled", false, kGrey}};
    for (const Case& c : cases)
    {
        Ref<dfTabstrip> strip = AddControl<dfTabstrip>(nullptr, "Strip");
        std::vector<Ref<dfButton>> tabs;
        for (int i = 0; i < 3; ++i)
        {
            Ref<dfButton> tab = AddControl<dfButton>(strip, "Tab" + std::to_string(i));
            tab->set_Size(Vector2(40, 20));
            tab->set_BackgroundSprite(Text(RenderTest::kPlainItem));
            tab->set_FocusSprite(Text(RenderTest::kBorderedItem));
            tab->set_NormalBackgroundColor(kNormal);
            tab->set_FocusBackgroundColor(kFocus);
            tabs.push_back(tab);
        }
        Step();
        strip->set_Size(Vector2(200, 30));
        strip->set_Padding(offsets::Make(2, 3, 1, 0));
        strip->set_BackgroundSprite(Text(RenderTest::kBorderedItem));
        strip->set_Color(kTint);
        strip->set_DisabledColor(kGrey);
        strip->set_SelectedIndex(1);
        strip->set_IsEnabled(c.enabled);

        const std::vector<guikittest::Rendered> pass = RenderPass();
        std::vector<std::string> order;
        for (const guikittest::Rendered& rendered : pass)
            order.push_back(rendered.Name());
        ASSERT_EQ(order, (std::vector<std::string>{"Strip", "Tab0", "Tab1", "Tab2"})) << c.name;
        EXPECT_TRUE(RenderTest::BufferMatches(pass[0].data, Bordered(0, 0, 200, 30, c.background))) << c.name;
        if (c.enabled)
        {
            EXPECT_TRUE(RenderTest::BufferMatches(pass[1].data, PlainAt(40, 20, kNormal)));
            EXPECT_TRUE(RenderTest::BufferMatches(pass[2].data, Bordered(0, 0, 40, 20, kFocus))) << "the selected tab";
            EXPECT_TRUE(RenderTest::BufferMatches(pass[3].data, PlainAt(40, 20, kNormal)));
            // Laid out from (2, 1), each followed by a gap of 2 + 3.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(tabs[static_cast<size_t>(i)]->get_RelativePosition().x, 2.0f + 45.0f * static_cast<float>(i));
        }
        VelmoEngine::Object::DestroyImmediate(strip->get_gameObject());
    }
}

// A container of 200 x 100 with padding left 4, right 6, top 3, bottom 7 and two plain pages, the second shown:
// its background, then the shown page at 190 x 90; the hidden page gives nothing.
TEST_F(TabRenderTest, ContainerGoldens)
{
    Ref<dfTabContainer> container = AddControl<dfTabContainer>(nullptr, "Pages");
    for (int i = 0; i < 2; ++i)
    {
        Ref<dfPanel> page = AddControl<dfPanel>(container, "Page" + std::to_string(i));
        page->set_BackgroundSprite(Text(RenderTest::kPlainItem));
        page->set_BackgroundColor(kNormal);
    }
    Step();
    container->set_Size(Vector2(200, 100));
    container->set_Padding(offsets::Make(4, 6, 3, 7));
    container->set_BackgroundSprite(Text(RenderTest::kBorderedItem));
    container->set_Color(kTint);
    container->set_SelectedIndex(1);

    const std::vector<guikittest::Rendered> pass = RenderPass();
    std::vector<std::string> order;
    for (const guikittest::Rendered& rendered : pass)
        order.push_back(rendered.Name());
    ASSERT_EQ(order, (std::vector<std::string>{"Pages", "Page1"}));
    EXPECT_TRUE(RenderTest::BufferMatches(pass[0].data, Bordered(0, 0, 200, 100, kTint)));
    EXPECT_TRUE(RenderTest::BufferMatches(pass[1].data, PlainAt(190, 90, kNormal)));

    // Back to the first page: it draws at the same place and size, the second no more.
    container->set_SelectedIndex(0);
    const std::vector<guikittest::Rendered> again = RenderPass();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].Name(), "Page0");
    EXPECT_TRUE(RenderTest::BufferMatches(again[1].data, PlainAt(190, 90, kNormal)));
}

} // namespace tabrendertest
