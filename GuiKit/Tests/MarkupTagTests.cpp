// Tags parsed and laid out on the markup font (8 x 16 px glyphs at 16, a space 5.28 px): what each tag does to
// the style its text sees, and the boxes it makes (lists, paragraphs, headings, preformatted blocks, images).
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Markup/dfRichTextLabel.h"
#include "GuiKit/Tests/MarkupTestSupport.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace markuptagtests {

using GuiKit::dfMarkupBox;
using GuiKit::dfMarkupElement;
using GuiKit::dfMarkupParser;
using GuiKit::dfMarkupStyle;
using GuiKit::dfMarkupTextBox;
using GuiKit::dfRichTextLabel;
using GuiKit::MarkupTest::Dump;
using managed::Ref;

managed::Ref<managed::String> Str(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// The fields a tag may change, as one line.
std::string Describe(const dfMarkupStyle& s)
{
    char text[200];
    std::snprintf(text, sizeof(text), "size %d style %d deco %d align %d valign %d lh %d color %g,%g,%g,%g bg %g,%g,%g,%g",
                  s.FontSize, static_cast<int>(s.FontStyle), static_cast<int>(s.TextDecoration),
                  static_cast<int>(s.Align), static_cast<int>(s.VerticalAlign), s.get_LineHeight(), s.Color.r,
                  s.Color.g, s.Color.b, s.Color.a, s.BackgroundColor.r, s.BackgroundColor.g, s.BackgroundColor.b,
                  s.BackgroundColor.a);
    return text;
}

const dfMarkupTextBox* FirstTextBox(const dfMarkupBox& box)
{
    if (const auto* text = dynamic_cast<const dfMarkupTextBox*>(&box))
        return text;
    for (const Ref<dfMarkupBox>& child : *box.Children)
        if (const dfMarkupTextBox* found = FirstTextBox(*child))
            return found;
    return nullptr;
}

class MarkupTagTest : public GuiKit::MarkupTest::MarkupTest
{
protected:
    void TearDown() override
    {
        ReleaseLayouts();
        MarkupTest::TearDown();
    }

    // Parsed for owner and laid out into a root of that width, fitted.
    Ref<dfMarkupBox> Layout(std::string_view source, const dfMarkupStyle& style, float width = 200,
                            dfRichTextLabel* owner = nullptr)
    {
        Ref<dfMarkupElement::ElementList> elements = dfMarkupParser::Parse(owner, Str(source));
        Ref<dfMarkupBox> root = Root(width, style);
        for (int32_t i = 0; i < elements->GetCount(); ++i)
            (*elements)[i]->PerformLayout(root, style);
        root->FitToContents();
        m_Layouts.push_back({elements, root});
        return root;
    }
    Ref<dfMarkupBox> Layout(std::string_view source) { return Layout(source, Style()); }

    // A label owning the atlas fixture, with its plain sprite as the blank sprite when blank is set.
    Ref<dfRichTextLabel> Owner(bool blank)
    {
        Ref<dfRichTextLabel> label = AddControl<dfRichTextLabel>();
        label->set_Atlas(m_Atlas);
        if (blank)
            label->set_BlankTextureSprite(Str(GuiKit::RenderTest::kPlainItem));
        return label;
    }

    void ReleaseLayouts()
    {
        for (auto& [elements, root] : m_Layouts)
        {
            Release(root);
            for (int32_t i = 0; i < elements->GetCount(); ++i)
                (*elements)[i]->Release();
        }
        m_Layouts.clear();
    }

    std::vector<std::pair<Ref<dfMarkupElement::ElementList>, Ref<dfMarkupBox>>> m_Layouts;
};

TEST_F(MarkupTagTest, StyleThatReachesTheText)
{
    struct Case
    {
        const char* source;
        const char* style;  // of the first text box; "" when no text box is made
    } cases[] = {
        {"x", "size 16 style 0 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        // An unregistered tag applies none of its attributes.
        {"<q color=red size=20>x</q>", "size 16 style 0 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        {"<span color=red size=50% align=right valign=top line-height=20 background=blue>x</span>",
         "size 8 style 0 deco 0 align 1 valign 1 lh 20 color 1,0,0,1 bg 0,0,1,1"},
        // Attribute names compare exactly; declaration names were lower-cased by the parser.
        {"<span COLOR=red>x</span>", "size 16 style 0 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        {"<span style='COLOR: red; Font-Size: 20px'>x</span>",
         "size 20 style 0 deco 0 align 0 valign 0 lh 20 color 1,0,0,1 bg 0,0,0,0"},
        // The first attribute in markup order wins, whichever of the names it has.
        {"<span font-size=10 size=20>x</span>", "size 10 style 0 deco 0 align 0 valign 0 lh 10 color 1,1,1,1 bg 0,0,0,0"},
        // Links are underlined unless an attribute says otherwise.
        {"<a href=x>x</a>", "size 16 style 0 deco 1 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        {"<a text-decoration=none>x</a>", "size 16 style 0 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        // Bold and italic accumulate.
        {"<b>x</b>", "size 16 style 1 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        {"<i><b>x</b></i>", "size 16 style 3 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        {"<b><i>x</i></b>", "size 16 style 3 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        {"<i><i>x</i></i>", "size 16 style 2 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        {"<b style='font-style: italic'>x</b>", "size 16 style 3 deco 0 align 0 valign 0 lh 16 color 1,1,1,1 bg 0,0,0,0"},
        // The font tag: an unknown colour is red, an unknown font keeps the current one.
        {"<font color=nosuch size=20 name=nosuch>x</font>",
         "size 20 style 0 deco 0 align 0 valign 0 lh 20 color 1,0,0,1 bg 0,0,0,0"},
        {"<font color=#0000ff style='style: bold'>x</font>",
         "size 16 style 1 deco 0 align 0 valign 0 lh 16 color 0,0,1,1 bg 0,0,0,0"},
        // Text-style attributes: an unknown font leaves text without a font, so no box.
        {"<span font=nosuch>x</span>", ""},
        // Headings: scaled, bold, left-aligned; attributes override.
        {"<h1 align=right>x</h1>", "size 32 style 1 deco 0 align 1 valign 0 lh 32 color 1,1,1,1 bg 0,0,0,0"},
        {"<h4 size=10>x</h4>", "size 10 style 1 deco 0 align 0 valign 0 lh 10 color 1,1,1,1 bg 0,0,0,0"},
        {"<h6>x</h6>", "size 12 style 1 deco 0 align 0 valign 0 lh 12 color 1,1,1,1 bg 0,0,0,0"},
    };
    for (const Case& c : cases)
    {
        const Ref<dfMarkupBox> root = Layout(c.source);
        const dfMarkupTextBox* text = FirstTextBox(*root);
        EXPECT_EQ(text ? Describe(text->Style) : std::string(), c.style) << c.source;
        ReleaseLayouts();
    }
}

TEST_F(MarkupTagTest, BoxesOfTheBlockTags)
{
    struct Case
    {
        const char* source;
        const char* dump;
    } cases[] = {
        // Only the items of a list are laid out; an empty list or item makes no box.
        {"<ul></ul><li></li>", "Block @0,0 200x0 b16\n"},
        {"<ul>junk<li></li></ul>", "Block @0,0 200x0 b16\n"
                                   "  Block @0,0 200x0 b16\n"},
        // Marker: the bullet's width, left margin 2 x 16; content: 200 - 8 - 32 - 16 wide, left margin 8.
        {"<ul>junk<li>a</li><b>b</b></ul>", "Block @0,0 192x26 b16\n"
                                            "  Block @0,0 192x26 b16\n"
                                            "    ListItem @0,10 192x16 b16\n"
                                            "      Block @0,0 192x16 b16\n"
                                            "        InlineBlock \"\xE2\x80\xA2\" @32,0 8x16 b16\n"
                                            "        InlineBlock @48,0 144x16 b16\n"
                                            "          Block @0,0 144x16 b16\n"
                                            "            Inline \"a\" @0,0 8x16 b16\n"},
        // An item outside a list: an empty item box, its text straight in the container.
        {"<li>a</li>", "Block @0,0 200x42 b16\n"
                       "  ListItem @0,10 200x16 b16\n"
                       "  Block @0,26 200x16 b16\n"
                       "    Inline \"a\" @0,0 8x16 b16\n"},
        // Margin and padding attributes replace the defaults; padding does not inset the children.
        {"<p margin='1 2' padding=3>a</p>", "Block @0,0 198x17 b16\n"
                                            "  Block @2,1 196x16 b16\n"
                                            "    Block @0,0 196x16 b16 br\n"
                                            "      Inline \"a\" @0,0 8x16 b16\n"},
        // The fourth heading name (18 px) has no margins.
        {"<h4>a</h4><h4>b</h4>", "Block @0,0 200x36 b16\n"
                                 "  Block @0,0 200x18 b18\n"
                                 "    Block @0,0 200x18 b18\n"
                                 "      Inline \"a\" @0,0 9x18 b18\n"
                                 "  Block @0,18 200x18 b18\n"
                                 "    Block @0,0 200x18 b18\n"
                                 "      Inline \"b\" @0,0 9x18 b18\n"},
        // Whitespace runs collapse to one space, except in a preformatted block, where a line feed breaks.
        {"a   b", "Block @0,0 200x16 b16\n"
                  "  Block @0,0 200x16 b16\n"
                  "    Inline \"a\" @0,0 8x16 b16\n"
                  "    Inline \" \" @8,0 5.28x16 b16\n"
                  "    Inline \"b\" @13,0 8x16 b16\n"},
        {"<pre>a  b\nc</pre>", "Block @0,0 200x32 b16\n"
                               "  Block @0,0 200x32 b16\n"
                               "    Block @0,0 200x16 b16 br\n"
                               "      Inline \"a\" @0,0 8x16 b16\n"
                               "      Inline \"  \" @8,0 10.56x16 b16\n"
                               "      Inline \"b\" @18,0 8x16 b16\n"
                               "    Block @0,16 200x16 b16\n"
                               "      Inline \"c\" @0,0 8x16 b16\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Dump(Layout(c.source)), c.dump) << c.source;
        ReleaseLayouts();
    }
}

TEST_F(MarkupTagTest, OrderedListOfTwelveItems)
{
    std::string source = "<ol>";
    for (int i = 1; i <= 12; ++i)
        source += "<li>i</li>";
    source += "</ol>";
    const Ref<dfMarkupBox> root = Layout(source);
    ASSERT_EQ(root->Children->GetCount(), 1);
    const dfMarkupBox& list = *(*root->Children)[0];
    ASSERT_EQ(list.Children->GetCount(), 12);
    for (int i = 0; i < 12; ++i)
    {
        const dfMarkupTextBox* marker = FirstTextBox(*(*list.Children)[i]);
        ASSERT_TRUE(marker) << i;
        EXPECT_EQ(marker->Text->ToUtf8(), std::to_string(i + 1) + ".") << i;
        // Two X letters and the suffix, whatever the item's number.
        EXPECT_EQ(marker->get_Width(), 3 * 8) << i;
    }
}

TEST_F(MarkupTagTest, Images)
{
    Ref<dfRichTextLabel> owner = Owner(false);
    // A cached texture under a remote name is not asked for.
    Ref<VelmoEngine::Texture2D> texture = VelmoEngine::Texture2D::Create(6, 4);
    GuiKit::dfMarkupTextureCache::Store(Str("HTTP://host/t"), texture);
    GuiKit::dfMarkupTextureCache::Store(Str("local"), texture);
    struct Case
    {
        const char* source;
        const char* dump;
    } cases[] = {
        // The 40 x 20 sprite; one side given keeps the ratio; its bottom sits on the baseline.
        {"<img src=plain>", "Block @0,0 200x20 b16\n"
                            "  Block @0,0 200x20 b16\n"
                            "    Inline [plain] @0,0 40x20 b20\n"},
        {"<img src=plain width=50%>", "Block @0,0 200x16 b16\n"
                                      "  Block @0,0 200x16 b16\n"
                                      "    Inline [plain] @0,0 20x10 b10\n"},
        {"<img src=plain height=10>", "Block @0,0 200x16 b16\n"
                                      "  Block @0,0 200x16 b16\n"
                                      "    Inline [plain] @0,0 20x10 b10\n"},
        {"<img src=plain width=10 height=30>", "Block @0,0 200x30 b16\n"
                                               "  Block @0,0 200x30 b16\n"
                                               "    Inline [plain] @0,0 10x30 b30\n"},
        // Not in the atlas: the texture cache, by the lower-cased name.
        {"<img src=Local>", "Block @0,0 200x16 b16\n"
                            "  Block @0,0 200x16 b16\n"
                            "    Inline [texture] @0,0 6x4 b4\n"},
        {"<img src=http://host/t>", "Block @0,0 200x0 b16\n"},
        {"<img src=missing>", "Block @0,0 200x0 b16\n"},
        {"<img>", "Block @0,0 200x0 b16\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Dump(Layout(c.source, Style(), 200, owner.Get())), c.dump) << c.source;
        ReleaseLayouts();
    }
    GuiKit::dfMarkupTextureCache::Clear();
    VelmoEngine::Object::DestroyImmediate(texture);
}

TEST_F(MarkupTagTest, ImageWithoutOwnerLogsAndIsSkipped)
{
    LogCapture log;
    EXPECT_EQ(Dump(Layout("<img src=plain>")), "Block @0,0 200x0 b16\n");
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kImageWithoutOwner) + "<img src=\"plain\"/>"))
        << log.Console();
}

// A paragraph draws a background from alpha 0.005, a preformatted block from 0.1; a block whose blank sprite
// cannot be loaded (no owner, no atlas, no sprite name) is a plain block.
TEST_F(MarkupTagTest, BlockBackgrounds)
{
    static constexpr const char* kPlainPre = "Block @0,0 200x16 b16\n"
                                             "  Block @0,0 200x16 b16\n"
                                             "    Block @0,0 200x16 b16\n"
                                             "      Inline \"a\" @0,0 8x16 b16\n";
    Ref<dfRichTextLabel> withBlank = Owner(true);
    Ref<dfRichTextLabel> withoutBlank = Owner(false);
    struct Case
    {
        const char* source;
        float opacity;
        dfRichTextLabel* owner;
        const char* dump;
    } cases[] = {
        {"<p background=red>a</p>", 0.05f, withBlank.Get(), "Block @0,0 200x16 b16\n"
                                                            "  Block [plain] @0,0 200x16 b16\n"
                                                            "    Block @0,0 200x16 b16 br\n"
                                                            "      Inline \"a\" @0,0 8x16 b16\n"},
        {"<pre background=red>a</pre>", 0.05f, withBlank.Get(), kPlainPre},
        // The loaded sprite gives the block its own size (40 x 20) and baseline.
        {"<pre background=red>a</pre>", 1.0f, withBlank.Get(), "Block @0,0 40x16 b16\n"
                                                               "  Block [plain] @0,0 40x16 b20\n"
                                                               "    Block @0,0 40x16 b16\n"
                                                               "      Inline \"a\" @0,0 8x16 b16\n"},
        {"<pre background=red>a</pre>", 1.0f, withoutBlank.Get(), kPlainPre},
        {"<pre background=red>a</pre>", 1.0f, nullptr, kPlainPre},
    };
    for (const Case& c : cases)
    {
        dfMarkupStyle style = Style();
        style.Opacity = c.opacity;
        EXPECT_EQ(Dump(Layout(c.source, style, 200, c.owner)), c.dump) << c.source << " " << c.opacity;
        ReleaseLayouts();
    }
}

// Parse, layout, gathering, hit tests and release recurse once per nesting level: a million unclosed tags would
// overflow the stack without the depth limit.
TEST_F(MarkupTagTest, AMillionUnclosedTagsRenderAndRelease)
{
    std::string source;
    for (int i = 0; i < 1000000; ++i)
        source += "<b>";
    source += "x";
    Ref<dfRichTextLabel> label = AddControl<dfRichTextLabel>();
    label->set_Size(VelmoEngine::Vector2(100, 40));
    label->set_Font(m_MarkupFont);
    label->set_Text(Str(source));
    Ref<dfRichTextLabel::BufferList> buffers = label->RenderBuffers();
    ASSERT_TRUE(buffers);
    // The one text box draws the one glyph.
    ASSERT_EQ(buffers->get_Count(), 1);
    EXPECT_EQ((*buffers)[0]->Vertices->get_Count(), 4);
    const Ref<dfMarkupBox> hit = label->GetRootBox()->HitTest(VelmoEngine::Vector2(2, 2));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(dynamic_cast<dfMarkupTextBox*>(hit.Get()));
    // A new text releases the old tree and layout.
    label->set_Text(Str("y"));
    EXPECT_EQ(label->RenderBuffers()->get_Count(), 1);
}

} // namespace markuptagtests
