#pragma once
// Markup test support, on the kit's fixture (GuiKitTestSupport.h: root of fixed height 2, the atlas fixture):
//
// - MarkupFont: a dfEngineFont with fixed glyphs, standing in for the engine's: font size 16, line height 16 (so
//   baseline 16, descent 0); at a requested size s every character has the vertex rectangle (0, 0, s / 2, -s)
//   (8 x 16 px at 16), but the space and the tab, which are empty (a space then measures 0.33 x size). Texture
//   rectangles are one 16th-square cell per code as in FixedMetricEngineFont. It records each glyph request.
// - MarkupTest: the fixture with m_MarkupFont (on its own object, drawing with the atlas material),
//   Style(size) a style on it, Root(width) a block root box, Word(style, text) a pooled text box with its text set,
//   and Release(box) which hands a tree back (text boxes to their pool).
// - Dump(box): the box tree, one line per box, two blanks per level:
//     Block @0,0 100x32 b16 br        display, position in the parent, size, baseline, EndsWithBreak
//       Inline "ab" @0,0 16x16 b16    a text box shows its text, a sprite box [sprite name], a texture box [texture]
//
// Others add helpers here in a block of their own.

#include "GuiKit/Markup/dfMarkupBox.h"
#include "GuiKit/Markup/dfMarkupElement.h"
#include "GuiKit/Markup/dfMarkupStyle.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "Platform/Managed/Image.h"
#include "ScriptApi/Rendering/Text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace GuiKit::MarkupTest {

inline constexpr int32_t kMarkupFontSize = RenderTest::kFontSize;
static_assert(RenderTest::kLineHeight == kMarkupFontSize, "the markup font's descent is 0");

// The recording engine font (font size and line height 16) with glyph records of its own.
class MarkupFont : public RenderTest::RecordingEngineFont
{
    VELMO_SCRIPT("", MarkupFont, RenderTest::RecordingEngineFont)

public:
    static void Glyph(char16_t c, int32_t size, VelmoEngine::CharacterInfo& info)
    {
        const float s = static_cast<float>(size);
        info = VelmoEngine::CharacterInfo();
        info.index = c;
        info.size = size;
        info.width = s / 2.0f;
        if (c == u' ' || c == u'\t')
            return;
        info.vert = VelmoEngine::Rect(0.0f, 0.0f, s / 2.0f, -s);
        info.uv = VelmoEngine::Rect(static_cast<float>(c % 16) / 16.0f, static_cast<float>(c / 16 % 16) / 16.0f,
                                    1.0f / 16.0f, 1.0f / 16.0f);
    }

    std::vector<std::string> requests;

protected:
    void RequestCharactersInTexture(const managed::Ref<managed::String>& text, int32_t size, int32_t) override
    {
        requests.push_back((text ? text->ToUtf8() : std::string()) + "@" + std::to_string(size));
    }
    bool GetCharacterInfo(char16_t c, VelmoEngine::CharacterInfo& info, int32_t size, int32_t) override
    {
        Glyph(c, size, info);
        return true;
    }
};

inline monotest::ScriptImageRegistration s_MarkupTestClasses(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    RenderTest::DeclareRenderTestClasses(image);
    if (!managed::ClassOf<MarkupFont>())
        managed::DeclareScriptClasses<MarkupFont>(image);
});

inline std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

inline const char* DisplayName(dfMarkupDisplay display)
{
    switch (display)
    {
    case dfMarkupDisplay::Inline: return "Inline";
    case dfMarkupDisplay::Block: return "Block";
    case dfMarkupDisplay::ListItem: return "ListItem";
    case dfMarkupDisplay::InlineBlock: return "InlineBlock";
    case dfMarkupDisplay::Table: return "Table";
    case dfMarkupDisplay::TableRow: return "TableRow";
    case dfMarkupDisplay::TableCell: return "TableCell";
    case dfMarkupDisplay::None: return "None";
    }
    return "?";
}

inline void DumpInto(std::string& out, const dfMarkupBox& box, int depth)
{
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += DisplayName(box.Display);
    if (const auto* text = dynamic_cast<const dfMarkupTextBox*>(&box))
        out += " \"" + (text->Text ? text->Text->ToUtf8() : std::string()) + "\"";
    else if (const auto* sprite = dynamic_cast<const dfMarkupSpriteBox*>(&box))
        out += " [" + (sprite->Source ? sprite->Source->ToUtf8() : std::string()) + "]";
    else if (dynamic_cast<const dfMarkupTextureBox*>(&box))
        out += " [texture]";
    out += " @" + Number(box.Position.x) + "," + Number(box.Position.y) + " " + Number(box.Size.x) + "x" +
           Number(box.Size.y) + " b" + std::to_string(box.Baseline);
    if (box.EndsWithBreak)
        out += " br";
    out += "\n";
    for (const managed::Ref<dfMarkupBox>& child : *box.Children)
        DumpInto(out, *child, depth + 1);
}

inline std::string Dump(const managed::Ref<dfMarkupBox>& box)
{
    std::string out;
    if (box)
        DumpInto(out, *box, 0);
    return out;
}

class MarkupTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        m_MarkupFont = MakeGameObject("markup font")->AddComponent<MarkupFont>();
        m_MarkupFont->baseFont = VelmoEngine::Font::Create(managed::String::FromUtf8("markup"));
        m_MarkupFont->material = m_Atlas->material;
    }
    void TearDown() override
    {
        VelmoEngine::Object::DestroyImmediate(m_MarkupFont->baseFont);
        m_MarkupFont.Reset();
        GuiKitTest::TearDown();
    }

    dfMarkupStyle Style(int32_t fontSize = kMarkupFontSize)
    {
        // What the style's three-argument constructor gives, set field by field.
        dfMarkupStyle style;
        style.Font = m_MarkupFont;
        style.FontSize = fontSize;
        style.Color = VelmoEngine::Color(1, 1, 1, 1);
        style.Opacity = 1.0f;
        return style;
    }
    managed::Ref<dfMarkupBox> Root(float width, dfMarkupStyle style)
    {
        managed::Ref<dfMarkupBox> root = managed::New<dfMarkupBox>(nullptr, dfMarkupDisplay::Block, style);
        root->Size = VelmoEngine::Vector2(width, 0);
        return root;
    }
    managed::Ref<dfMarkupBox> Root(float width) { return Root(width, Style()); }
    managed::Ref<dfMarkupTextBox> Word(const dfMarkupStyle& style, std::u16string_view text)
    {
        managed::Ref<dfMarkupTextBox> box = dfMarkupTextBox::Obtain(nullptr, dfMarkupDisplay::Inline, style);
        box->SetText(managed::String::FromUtf16(text));
        return box;
    }
    static void Release(const managed::Ref<dfMarkupBox>& box)
    {
        if (box)
            box->Release();
    }

    managed::Ref<MarkupFont> m_MarkupFont;
};

} // namespace GuiKit::MarkupTest
