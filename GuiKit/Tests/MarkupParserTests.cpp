#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupElement.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/String.h"

namespace markupparser_tests {

using GuiKit::dfMarkupElement;
using GuiKit::dfMarkupParser;
using GuiKit::dfMarkupTag;
using GuiKit::dfMarkupText;
using ElementList = dfMarkupElement::ElementList;

std::string Utf8(const managed::Ref<managed::String>& text)
{
    return text.Get() ? text->ToUtf8() : std::string("<null>");
}

// A node's kind: the class name without its prefix ("Tag" for a generic tag); '/' marks an end tag, '!' a
// self-closing one.
std::string Kind(dfMarkupElement& element)
{
    std::string name = element.GetClass()->GetName();
    for (const char* prefix : {"dfMarkupTag", "dfMarkup"})
    {
        if (name.starts_with(prefix) && name.size() > std::string_view(prefix).size())
        {
            name = name.substr(std::string_view(prefix).size());
            break;
        }
    }
    if (const dfMarkupTag* tag = managed::AsPointer<dfMarkupTag>(&element))
        name += std::string(tag->get_IsEndTag() ? "/" : "") + (tag->get_IsClosedTag() ? "!" : "");
    return name;
}

// Text nodes quoted (a line feed as \n), tags as Kind[children].
std::string Dump(dfMarkupElement& element)
{
    if (const dfMarkupText* text = managed::AsPointer<dfMarkupText>(&element))
    {
        std::string out = "'";
        for (char c : Utf8(text->Text))
            out += c == '\n' ? std::string("\\n") : std::string(1, c);
        return out + "'";
    }
    std::string out = Kind(element);
    const int32_t count = element.ChildNodes->GetCount();
    if (count == 0)
        return out;
    out += "[";
    for (int32_t i = 0; i < count; ++i)
        out += (i ? " " : "") + Dump(*(*element.ChildNodes)[i]);
    return out + "]";
}

std::string Dump(const ElementList& list)
{
    std::string out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out += (i ? " " : "") + Dump(*list[i]);
    return out;
}

// Each top-level tag's markup text, one after the other.
std::string Markup(const ElementList& list)
{
    std::string out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
    {
        if (dfMarkupTag* tag = managed::AsPointer<dfMarkupTag>(list[i].Get()))
            out += Utf8(tag->ToString());
    }
    return out;
}

managed::Ref<ElementList> Parse(std::string_view source)
{
    return dfMarkupParser::Parse(nullptr, managed::String::FromUtf8(source));
}

void ReleaseAll(ElementList& list)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        list[i]->Release();
    list.Clear();
}

class MarkupParserTest : public testing::Test
{
protected:
    void SetUp() override { GuiKit::RegisterGuiKitImage(); }
};

TEST_F(MarkupParserTest, SourceGivesTreeAndMarkup)
{
    struct Case
    {
        const char* source;
        const char* tree;
        const char* markup;
    } cases[] = {
        {"", "", ""},
        // Text alone: one span of word, whitespace and line-feed nodes.
        {"a  b\nc", "Span['a' '  ' 'b' '\\n' 'c']", "<span>a  b\nc</span>"},
        {"a\r\nb\rc\td", "Span['a' '\\n' 'b' '\\n' 'c' '    ' 'd']", "<span>a\nb\nc    d</span>"},
        {"\n\n", "Span['\\n' '\\n']", "<span>\n\n</span>"},
        // Unclosed tags close at the end; any end tag closes the innermost open tag.
        {"<b>x<i>y", "Bold[Span['x'] Italic[Span['y']]]", "<b><span>x</span><i><span>y</span></i></b>"},
        {"<a><b>x</a>y", "Anchor[Bold[Span['x']] Span['y']]", "<a><b><span>x</span></b><span>y</span></a>"},
        // An end tag without an open tag stays in the result.
        {"</p>x", "Tag/ Span['x']", "</p></p><span>x</span>"},
        // Self-closing by the closer or by name: the following text is a sibling.
        {"<b/>x", "Bold! Span['x']", "<b/><span>x</span>"},
        {"<br>x", "LineBreak! Span['x']", "<br/><span>x</span>"},
        {"<img src=a.png>x", "Image! Span['x']", "<img src=\"a.png\"/><span>x</span>"},
        // Names are lower-cased to find their class; unregistered names stay generic tags.
        {"<P>x</P>", "Paragraph[Span['x']]", "<p><span>x</span></p>"},
        {"<q>x</q>", "Tag[Span['x']]", "<q><span>x</span></q>"},
        {"<ul><li>a</li></ul><ol></ol>", "List[ListItem[Span['a']]] List", "<ul><li><span>a</span></li></ul><ol></ol>"},
        {"<h3>t</h3><h6>u</h6>", "Heading[Span['t']] Heading[Span['u']]", "<h3><span>t</span></h3><h6><span>u</span></h6>"},
        {"<pre>a</pre><font>b</font>", "Preformatted[Span['a']] Font[Span['b']]",
         "<pre><span>a</span></pre><font><span>b</span></font>"},
        // Angle brackets that make no tag stay text.
        {"a < b <3 >", "Span['a' ' ' '<' ' ' 'b' ' ' '<3' ' ' '>']", "<span>a < b <3 ></span>"},
        // Entities: replaced in table order, so "&amp;lt;" completes "&lt;"; &nbsp; becomes a blank.
        {"&amp;lt;", "Span['<']", "<span><</span>"},
        {"a&nbsp;b&copy;", "Span['a' ' ' 'b\xC2\xA9']", "<span>a b\xC2\xA9</span>"},
    };
    for (const Case& c : cases)
    {
        managed::Ref<ElementList> list = Parse(c.source);
        EXPECT_EQ(Dump(*list), c.tree) << c.source;
        EXPECT_EQ(Markup(*list), c.markup) << c.source;
        ReleaseAll(*list);
    }
    EXPECT_EQ(dfMarkupParser::Parse(nullptr, nullptr)->GetCount(), 0);
}

TEST_F(MarkupParserTest, AttributesKeepNameCaseAndLoseQuotes)
{
    struct Case
    {
        const char* source;
        const char* markup;  // the start tag's text
    } cases[] = {
        {"<span Color=red>", "<span Color=\"red\">"},
        {"<span a='x y' b=\"z\" c=bare>", "<span a=\"x y\" b=\"z\" c=\"bare\">"},
        // Empty values and values of only quotes are dropped.
        {"<span a=\"\" b='' c=\"\"\"\" d=1>", "<span d=\"1\">"},
        // An unterminated double quote: every leading and trailing double quote goes.
        {"<span a=\"x>", "<span a=\"x\">"},
        // Entities are replaced in values before the quotes are trimmed.
        {"<span a=\"&quot;x&quot;\" b='&amp;amp;'>", "<span a=\"x\" b=\"&amp;\">"},
        // Declarations of a style attribute land between the attributes written around it, names lower-cased,
        // values as written.
        {"<span a=1 style=\"COLOR: Red; Font-Size:12px\" b=2>", "<span a=\"1\" color=\"Red\" font-size=\"12px\" b=\"2\">"},
        {"<span style='margin:'>", "<span margin=\"\">"},
    };
    for (const Case& c : cases)
    {
        managed::Ref<ElementList> list = Parse(c.source);
        ASSERT_EQ(list->GetCount(), 1) << c.source;
        const std::string markup = Markup(*list);
        EXPECT_EQ(markup.substr(0, markup.find('>') + 1), c.markup) << c.source;
        ReleaseAll(*list);
    }
}

TEST_F(MarkupParserTest, AnchorLinkTarget)
{
    struct Case
    {
        const char* source;
        const char* href;
    } cases[] = {
        {"<a href='#top' href=x>", "#top"},  // the first one
        {"<A HREF=x>", ""},                  // attribute names keep their case
        {"<a>", ""},
    };
    for (const Case& c : cases)
    {
        managed::Ref<ElementList> list = Parse(c.source);
        auto* anchor = managed::AsPointer<GuiKit::dfMarkupTagAnchor>((*list)[0].Get());
        ASSERT_TRUE(anchor) << c.source;
        EXPECT_EQ(Utf8(anchor->get_HRef()), c.href) << c.source;
        ReleaseAll(*list);
    }
}

TEST_F(MarkupParserTest, TextNodesReturnToThePoolAndComeBackNew)
{
    managed::Ref<ElementList> list = Parse("one two");
    dfMarkupTag& span = static_cast<dfMarkupTag&>(*(*list)[0]);
    managed::Ref<dfMarkupElement> word = (*span.ChildNodes)[0];
    const int32_t pooled = dfMarkupText::GetPooledCount();
    word->Release();
    EXPECT_EQ(dfMarkupText::GetPooledCount(), pooled + 1);
    EXPECT_FALSE(word->Parent.Get());
    // The pool's oldest node goes out set up as a new one would be.
    while (dfMarkupText::GetPooledCount() > 1)
        dfMarkupText::Obtain(managed::String::FromUtf8("x"));
    managed::Ref<dfMarkupText> again = dfMarkupText::Obtain(managed::String::FromUtf8("&lt;\t"));
    EXPECT_EQ(again.Get(), word.Get());
    EXPECT_EQ(Utf8(again->Text), "<    ");
    EXPECT_TRUE(again->IsWhitespace);
    EXPECT_EQ(again->ChildNodes->GetCount(), 0);
    ReleaseAll(*list);
}

// Past the depth limit an open tag takes no children (MarkupTagTests renders a million unclosed tags).
TEST_F(MarkupParserTest, DeepNestingStopsAtTheLimit)
{
    struct Case
    {
        int opened;
        int closed;
    } cases[] = {{GuiKit::KitTexts::kMaxMarkupDepth, GuiKit::KitTexts::kMaxMarkupDepth}, {300, 0}, {300, 300}};
    for (const Case& c : cases)
    {
        std::string source;
        for (int i = 0; i < c.opened; ++i)
            source += "<b>";
        source += "x";
        for (int i = 0; i < c.closed; ++i)
            source += "</b>";
        managed::Ref<ElementList> list = Parse(source);
        const int limited = std::min(c.opened, GuiKit::KitTexts::kMaxMarkupDepth);
        // End tags beyond the open ones stay at the top.
        ASSERT_EQ(list->GetCount(), 1 + std::max(0, c.closed - limited)) << c.opened;
        int depth = 1;
        dfMarkupElement* deepest = (*list)[0].Get();
        for (;;)
        {
            const ElementList& children = *deepest->ChildNodes;
            const dfMarkupTag* tag = children.GetCount() ? managed::AsPointer<dfMarkupTag>(children[0].Get()) : nullptr;
            if (!tag || tag->get_IsClosedTag() || managed::Is<GuiKit::dfMarkupTagSpan>(children[0]))
                break;
            deepest = children[0].Get();
            ++depth;
        }
        EXPECT_EQ(depth, limited) << c.opened;
        // The tags past the limit are self-closing siblings, then the text.
        const int32_t siblings = deepest->ChildNodes->GetCount();
        EXPECT_EQ(siblings, c.opened - depth + 1) << c.opened;
        EXPECT_TRUE(managed::Is<GuiKit::dfMarkupTagSpan>((*deepest->ChildNodes)[siblings - 1])) << c.opened;
        if (siblings > 1)
            EXPECT_TRUE(static_cast<dfMarkupTag&>(*(*deepest->ChildNodes)[0]).get_IsClosedTag()) << c.opened;
        ReleaseAll(*list);
    }
}

} // namespace markupparser_tests
