#pragma once
// The rich-text label's tests: a label below the fixture's root drawing with the markup font (MarkupTestSupport.h:
// glyphs 8 x 16 at size 16, line height 16), more fonts of that kind, and walks over a label's layout.

#include "GuiKit/Markup/dfMarkupBox.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Markup/dfRichTextLabel.h"
#include "GuiKit/Tests/MarkupTestSupport.h"

#include "ScriptApi/Rendering/Text.h"

#include <functional>
#include <string>

namespace richtexttest {

using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

class RichTextTest : public GuiKit::MarkupTest::MarkupTest
{
protected:
    void TearDown() override
    {
        for (const Ref<GuiKit::MarkupTest::MarkupFont>& font : m_Fonts)
            VelmoEngine::Object::DestroyImmediate(font->baseFont);
        m_Fonts.clear();
        MarkupTest::TearDown();
    }

    // Another font of the markup font's kind.
    Ref<GuiKit::MarkupTest::MarkupFont> MakeFont(const std::string& name)
    {
        Ref<GuiKit::MarkupTest::MarkupFont> font =
            MakeGameObject(name)->AddComponent<GuiKit::MarkupTest::MarkupFont>();
        font->baseFont = VelmoEngine::Font::Create(managed::String::FromUtf8(name));
        font->material = m_Atlas->material;
        m_Fonts.push_back(font);
        return font;
    }

    // A scrolling label of that size and markup with the markup font.
    Ref<GuiKit::dfRichTextLabel> MakeLabel(const std::string& markup, Vector2 size = Vector2(100, 40))
    {
        Ref<GuiKit::dfRichTextLabel> label = AddControl<GuiKit::dfRichTextLabel>();
        label->set_Size(size);
        label->set_Font(m_MarkupFont);
        label->set_AllowScrolling(true);
        label->set_Text(managed::String::FromUtf8(markup));
        return label;
    }

    std::vector<Ref<GuiKit::MarkupTest::MarkupFont>> m_Fonts;
};

// Every box below (and with) box, parents first.
inline void ForEachBox(const Ref<GuiKit::dfMarkupBox>& box,
                       const std::function<void(const Ref<GuiKit::dfMarkupBox>&)>& visit)
{
    if (!box)
        return;
    visit(box);
    if (box->Children)
        for (int32_t i = 0; i < box->Children->GetCount(); ++i)
            ForEachBox(box->Children->GetItem(i), visit);
}

// The first text box showing word, else null.
inline Ref<GuiKit::dfMarkupTextBox> FindWord(const Ref<GuiKit::dfMarkupBox>& root, const std::string& word)
{
    Ref<GuiKit::dfMarkupTextBox> found;
    ForEachBox(root, [&](const Ref<GuiKit::dfMarkupBox>& box) {
        Ref<GuiKit::dfMarkupTextBox> text = managed::As<GuiKit::dfMarkupTextBox>(box);
        if (!found && text && text->Text && text->Text->ToUtf8() == word)
            found = text;
    });
    return found;
}

} // namespace richtexttest
