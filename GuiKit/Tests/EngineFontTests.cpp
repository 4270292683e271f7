// The engine font's glyph requests, measuring, look-up by name, and its refresh after a texture rebuild.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "ScriptApi/Rendering/Text.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace enginefonttests {

using namespace GuiKit;
using managed::Ref;
using managed::String;
using RenderTest::FixedMetricEngineFont;
using VelmoEngine::CharacterInfo;
using VelmoEngine::Vector2;

// A label noting each invalidation by its object's name.
class NotedLabel : public dfLabel
{
    VELMO_SCRIPT("", NotedLabel, dfLabel)

public:
    void Invalidate() override
    {
        Noted().push_back(get_gameObject()->get_name()->ToUtf8());
        dfLabel::Invalidate();
    }
    static std::vector<std::string>& Noted()
    {
        static std::vector<std::string> noted;
        return noted;
    }
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<NotedLabel>(image);
});

Ref<String> Str(const std::u16string& text) { return String::FromUtf16(text); }

class EngineFontTest : public guikittest::GuiKitTest
{
protected:
    using Handler = dfEngineFont::RootPass::Handler;

    void SetUp() override
    {
        GuiKitTest::SetUp();
        // The roots' after-render notification and pass, as the refresh sees them.
        m_SavedPass = dfEngineFont::GetRootPass();
        dfEngineFont::RootPass& pass = dfEngineFont::GetRootPass();
        pass.addAfterRender = [this](const Ref<Handler>& h) { m_AfterRender.Add(h); };
        pass.removeAfterRender = [this](const Ref<Handler>& h) { m_AfterRender.Remove(h); };
        pass.render = [this](const Ref<dfGUIManager>& root) {
            m_Rendered.push_back(root.Get());
            if (m_DuringRender)
                m_DuringRender();
        };
    }
    void TearDown() override
    {
        dfEngineFont::GetRootPass() = m_SavedPass;
        m_AfterRender.Clear();
        for (const Ref<FixedMetricEngineFont>& font : m_Fonts)
        {
            RenderTest::DestroyAtlasMaterial(font->material);
            if (font->baseFont)
                VelmoEngine::Object::DestroyImmediate(font->baseFont);
        }
        m_Fonts.clear();
        GuiKitTest::TearDown();
    }

    // A fixed-metric engine font on its own object, over a new engine font of the same name.
    Ref<FixedMetricEngineFont> MakeFont(const std::string& name, bool withBase = true)
    {
        Ref<FixedMetricEngineFont> font = MakeGameObject(name)->AddComponent<FixedMetricEngineFont>();
        if (withBase)
            font->baseFont = VelmoEngine::Font::Create(String::FromUtf8(name));
        font->material = RenderTest::MakeAtlasMaterial();
        m_Fonts.push_back(font);
        return font;
    }
    void RaiseAfterRender() { m_AfterRender.Raise(m_Root); }

    managed::EventField<void(Ref<dfGUIManager>)> m_AfterRender;
    std::vector<dfGUIManager*> m_Rendered;
    std::function<void()> m_DuringRender;
    std::vector<Ref<FixedMetricEngineFont>> m_Fonts;
    dfEngineFont::RootPass m_SavedPass;
};

TEST_F(EngineFontTest, GetCharactersFillsTheSharedArrayAndMarksMissingGlyphs)
{
    Ref<FixedMetricEngineFont> font = MakeFont("fixed");
    Ref<dfEngineFont::CharacterInfoArray> chars = font->GetCharacters(Str(u"A~ "), 24, 1);
    ASSERT_GE(chars->GetLength(), 4);
    struct Case
    {
        int index;
        int32_t glyph, size, style;
        float advance, vertX, vertWidth, uvX;
    };
    // k = 24 / 16: 'A' from the metrics; '~' missing: advance 24 / 4, empty rectangles; the space; an all-zero end.
    const Case cases[] = {
        {0, 'A', 24, 0, 12.0f, 1.5f, 9.0f, 1.0f / 16.0f},
        {1, -1, 24, 1, 6.0f, 0.0f, 0.0f, 0.0f},
        {2, ' ', 24, 0, 7.5f, 0.0f, 0.0f, 0.0f},
        {3, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const CharacterInfo& info = (*chars)[c.index];
        EXPECT_EQ(info.index, c.glyph) << c.index;
        EXPECT_EQ(info.size, c.size) << c.index;
        EXPECT_EQ(info.style, c.style) << c.index;
        EXPECT_FLOAT_EQ(info.width, c.advance) << c.index;
        EXPECT_FLOAT_EQ(info.vert.x, c.vertX) << c.index;
        EXPECT_FLOAT_EQ(info.vert.width, c.vertWidth) << c.index;
        EXPECT_FLOAT_EQ(info.uv.x, c.uvX) << c.index;
    }
    // One request to the engine per call, with the size and style asked for.
    ASSERT_EQ(font->requests.size(), 1u);
    EXPECT_EQ(font->requests[0].text, "A~ ");
    EXPECT_EQ(font->requests[0].size, 24);
    EXPECT_EQ(font->requests[0].style, 1);

    // The array is shared by every font and call: another font's request overwrites it.
    Ref<FixedMetricEngineFont> other = MakeFont("other");
    EXPECT_EQ(other->GetCharacters(Str(u"B"), 16, 0).Get(), chars.Get());
    EXPECT_EQ((*chars)[0].index, 'B');
}

TEST_F(EngineFontTest, TheCharacterArrayGrowsInStepsOf1024)
{
    Ref<FixedMetricEngineFont> font = MakeFont("fixed");
    Ref<dfEngineFont::CharacterInfoArray> start = font->GetCharacters(Str(u"a"), 16, 0);
    const int32_t length = start->GetLength();
    ASSERT_EQ(length % 1024, 0);
    struct Case
    {
        int32_t textLength;
        int32_t arrayLength;
        bool newArray;
    };
    const Case cases[] = {
        {length - 1, length, false},  // shorter: the same array, an all-zero entry after the text
        {length, length, true},       // as long: a new array of the same length, no entry after the text
        {length + 1, length + 1024, true},
        {length + 2049, length + 3072, true},
        {3, length + 3072, false},
    };
    Ref<dfEngineFont::CharacterInfoArray> previous = start;
    for (const Case& c : cases)
    {
        Ref<dfEngineFont::CharacterInfoArray> now =
            font->GetCharacters(Str(std::u16string(static_cast<size_t>(c.textLength), u'x')), 16, 0);
        EXPECT_EQ(now->GetLength(), c.arrayLength) << c.textLength;
        EXPECT_EQ(now.Get() != previous.Get(), c.newArray) << c.textLength;
        EXPECT_EQ((*now)[c.textLength - 1].index, 'x') << c.textLength;
        if (c.textLength < now->GetLength())
            EXPECT_EQ((*now)[c.textLength].index, 0) << c.textLength;
        previous = now;
    }
}

TEST_F(EngineFontTest, WithoutABaseFontGlyphRequestsRaiseAndTheRendererGoesBack)
{
    Ref<FixedMetricEngineFont> font = MakeFont("no base", false);
    try
    {
        font->GetCharacters(Str(u"A"), 16, 0);
        ADD_FAILURE() << "no error";
    }
    catch (const managed::ThrownException& thrown)
    {
        EXPECT_EQ(thrown.GetException()->GetMessageUtf8(), std::string(KitTexts::kEngineFontWithoutBaseFont) + "no base");
    }
    EXPECT_THROW(font->MeasureText(Str(u"A"), 16, 0), managed::ThrownException);
    EXPECT_FALSE(dfEngineFont::IsRegistered(font.Get()));
}

TEST_F(EngineFontTest, MeasureTextRoundsEachGlyphUpAndAddsFourSizesPerTab)
{
    Ref<FixedMetricEngineFont> font = MakeFont("fixed");
    RenderTest::ExpectMeasureText(*font, {
        {u"", 16, 0.0f, 20.0f},
        {u"AB", 16, 14.0f, 20.0f},    // ceil(1 + 6) each
        {u"A B", 16, 19.0f, 20.0f},   // the space's advance 5
        {u"A\tB", 16, 78.0f, 20.0f},  // the tab has no glyph: 0 + 4 x 16
        {u"A~", 16, 7.0f, 20.0f},     // a missing glyph is empty
        {u"AB", 24, 22.0f, 30.0f},    // ceil(1.5 + 9) each; 24 / 16 x 20
        {u"A A", 20, 25.0f, 25.0f},   // ceil(1.25 + 7.5) twice, ceil(6.25)
    });
    // A font size of 0 gives a saturated height, not a wrapped or undefined one.
    font->fontSize = 0;
    EXPECT_EQ(font->MeasureText(Str(u"A"), 16, 0).y, static_cast<float>(INT32_MAX));
}

TEST_F(EngineFontTest, FindByNameAnswersRegisteredFontsIgnoringCase)
{
    Ref<FixedMetricEngineFont> font = MakeFont("Fixed Font Seven");
    // Not yet registered: neither the registry nor the resources know it.
    EXPECT_FALSE(dfEngineFont::FindByName(String::FromUtf8("Fixed Font Seven")));
    font->GetCharacters(Str(u"a"), 16, 0);
    EXPECT_TRUE(dfEngineFont::IsRegistered(font.Get()));
    const std::pair<const char*, bool> cases[] = {
        {"Fixed Font Seven", true}, {"fixed FONT seven", true}, {"Fixed Font", false}, {"Fixed Font Seven ", false}};
    for (const auto& [name, found] : cases)
        EXPECT_EQ(dfEngineFont::FindByName(String::FromUtf8(name)).Get(), found ? font.Get() : nullptr) << name;
    EXPECT_FALSE(dfEngineFont::FindByName(nullptr));
}

// Two rebuilds before a render: one refresh after the next root's render, invalidating the multi-buffer controls in
// render order and rendering that root once more; its handler is gone after.
TEST_F(EngineFontTest, ATextureRebuildRefreshesTheMultiBufferControlsOnce)
{
    Ref<FixedMetricEngineFont> font = MakeFont("fixed");
    Ref<NotedLabel> second = AddControl<NotedLabel>(nullptr, "second");
    Ref<NotedLabel> first = AddControl<NotedLabel>(nullptr, "first");
    Ref<dfSprite> sprite = AddControl<dfSprite>(nullptr, "sprite");
    Ref<NotedLabel> inner = AddControl<NotedLabel>(second, "inner");
    first->set_ZOrder(0);
    second->set_ZOrder(1);
    m_Root->UpdateRenderOrder();
    ASSERT_LT(first->get_RenderOrder(), second->get_RenderOrder());
    ASSERT_LT(second->get_RenderOrder(), inner->get_RenderOrder());
    font->GetCharacters(Str(u"a"), 16, 0);  // registers it for rebuild notices
    sprite->isControlInvalidated = false;

    font->baseFont->InvokeFontTextureRebuildCallback_Internal();
    font->baseFont->InvokeFontTextureRebuildCallback_Internal();
    EXPECT_TRUE(font->textureRebuilt);
    EXPECT_TRUE(m_AfterRender.HasHandlers());
    NotedLabel::Noted().clear();

    RaiseAfterRender();
    EXPECT_EQ(NotedLabel::Noted(), (std::vector<std::string>{"first", "second", "inner"}));
    EXPECT_FALSE(sprite->isControlInvalidated) << "a single-buffer control is left alone";
    EXPECT_EQ(m_Rendered, std::vector<dfGUIManager*>{m_Root.Get()});
    EXPECT_FALSE(font->textureRebuilt);
    EXPECT_FALSE(font->refreshing);
    EXPECT_FALSE(m_AfterRender.HasHandlers());

    // Gone: the next render refreshes nothing.
    NotedLabel::Noted().clear();
    RaiseAfterRender();
    EXPECT_TRUE(NotedLabel::Noted().empty());
    EXPECT_EQ(m_Rendered.size(), 1u);
}

TEST_F(EngineFontTest, ARebuildDuringTheRefreshAddsNoSecondHandler)
{
    Ref<FixedMetricEngineFont> font = MakeFont("fixed");
    font->GetCharacters(Str(u"a"), 16, 0);
    font->baseFont->InvokeFontTextureRebuildCallback_Internal();
    // The re-render asks for glyphs that rebuild the texture again; then it fails.
    m_DuringRender = [&] {
        font->baseFont->InvokeFontTextureRebuildCallback_Internal();
        managed::Throw(managed::New<managed::InvalidOperationException>("render failed"));
    };
    EXPECT_THROW(RaiseAfterRender(), managed::ThrownException);
    EXPECT_EQ(m_Rendered.size(), 1u);
    EXPECT_FALSE(m_AfterRender.HasHandlers());
    EXPECT_FALSE(font->textureRebuilt) << "cleared also on failure";
    EXPECT_FALSE(font->refreshing);

    // A later rebuild is refreshed again.
    m_DuringRender = nullptr;
    font->baseFont->InvokeFontTextureRebuildCallback_Internal();
    EXPECT_TRUE(m_AfterRender.HasHandlers());
    RaiseAfterRender();
    EXPECT_EQ(m_Rendered.size(), 2u);
}

// The rebuild notice is hooked once, on the first glyph request.
TEST_F(EngineFontTest, TheFirstGlyphRequestRegistersTheFontOnce)
{
    Ref<FixedMetricEngineFont> font = MakeFont("fixed");
    EXPECT_FALSE(font->baseFont->get_textureRebuildCallback());
    font->baseFont->InvokeFontTextureRebuildCallback_Internal();
    EXPECT_FALSE(font->textureRebuilt) << "not listening before a request";
    font->GetCharacters(Str(u"a"), 16, 0);
    font->GetCharacters(Str(u"b"), 16, 0);
    EXPECT_TRUE(dfEngineFont::IsRegistered(font.Get()));
    ASSERT_TRUE(font->baseFont->get_textureRebuildCallback());
    EXPECT_EQ(font->baseFont->get_textureRebuildCallback()->GetInvocationList().size(), 1u);
}

// A new base size reaches the labels drawing with the font: the roots redraw, and the label's glyphs come at the
// new size.
TEST_F(EngineFontTest, ANewFontSizeRerendersItsLabels)
{
    Ref<FixedMetricEngineFont> font = MakeFont("fixed");
    Ref<dfLabel> label = AddControl<dfLabel>(nullptr, "label");
    label->set_Font(font);
    label->set_Size(Vector2(100, 40));
    label->set_Text(String::FromUtf8("AB"));
    Step();
    auto glyphHeight = [&] {
        const std::vector<Ref<dfRenderData>> buffers = BuffersOf(label);
        EXPECT_EQ(buffers.size(), 2u);
        const dfRenderData& text = *buffers.back();
        EXPECT_EQ(text.Vertices->get_Count(), 8);
        return text.Vertices->get_Count() >= 4 ? text.Vertices->get_Item(0).y - text.Vertices->get_Item(3).y : 0.0f;
    };
    EXPECT_EQ(glyphHeight(), 12.0f);
    m_Root->isDirty = false;
    font->requests.clear();

    font->set_FontSize(24);
    EXPECT_TRUE(m_Root->isDirty);
    label->Invalidate();  // the root's refresh invalidates each of its controls
    EXPECT_EQ(glyphHeight(), 18.0f);
    ASSERT_FALSE(font->requests.empty());
    EXPECT_EQ(font->requests.back().size, 24);
}

TEST_F(EngineFontTest, BaselineIsTheFontSizeAndDescentTheRestOfTheLine)
{
    struct Case
    {
        int32_t fontSize;
        int32_t lineHeight;
        int32_t baseline;
        int32_t descent;
    } const cases[] = {
        {16, 20, 16, 4},
        {12, 12, 12, 0},
        {24, 16, 24, -8},  // a line shorter than the size
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},  // saturated, not wrapped
        {-5, INT32_MAX, -5, INT32_MAX},
    };
    Ref<FixedMetricEngineFont> font = MakeFont("metrics", false);
    const managed::Property* baseline = font->GetClass()->FindProperty("Baseline");
    const managed::Property* descent = font->GetClass()->FindProperty("Descent");
    ASSERT_TRUE(baseline && baseline->GetGetter() && descent && descent->GetGetter());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fontSize) + " / " + std::to_string(c.lineHeight));
        font->fontSize = c.fontSize;
        font->lineHeight = c.lineHeight;
        EXPECT_EQ(font->get_Baseline(), c.baseline);
        EXPECT_EQ(font->get_Descent(), c.descent);
        managed::Value value;
        ASSERT_TRUE(descent->GetGetter()->Invoke(font.Get(), {}, &value));  // as scripts read it
        EXPECT_EQ(value.int32, c.descent);
        ASSERT_TRUE(baseline->GetGetter()->Invoke(font.Get(), {}, &value));
        EXPECT_EQ(value.int32, c.baseline);
    }
}

} // namespace enginefonttests
