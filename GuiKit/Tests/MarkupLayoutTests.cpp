// Markup to box tree: each source parsed, laid out into a 100 px block root on the markup font (8 x 16 px
// glyphs, a space 5.28 px) and fitted, then dumped (display, position, size, baseline, EndsWithBreak).
#include "GuiKit/Markup/dfMarkupElement.h"
#include "GuiKit/Tests/MarkupTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace markuplayouttests {

using GuiKit::dfMarkupBox;
using GuiKit::dfMarkupElement;
using GuiKit::dfMarkupParser;
using GuiKit::MarkupTest::Dump;
using managed::Ref;

// Runs the whole path from source text to fitted boxes, where the box tests add the boxes
// themselves.
class MarkupLayoutTest : public GuiKit::MarkupTest::MarkupTest
{
protected:
    // Parses, lays out, fits and dumps one source, then releases both trees. The dump is taken as
    // a string first, because releasing a box clears its children and text.
    std::string Layout(const char* source)
    {
        Ref<dfMarkupParser::ElementList> elements = dfMarkupParser::Parse(nullptr, managed::String::FromUtf8(source));
        Ref<dfMarkupBox> root = Root(100);
        // The top-level elements share one root, so text after a block continues in the same
        // layout. Each of them starts from the plain style, not from its predecessor's.
        for (const Ref<dfMarkupElement>& element : *elements)
            element->PerformLayout(root, Style());
        // Needed before the dump: it closes the last line, which applies centre and right
        // alignment.
        root->FitToContents();
        std::string dump = Dump(root);
        // The boxes go before the elements they were made from.
        root->Release();
        for (const Ref<dfMarkupElement>& element : *elements)
            element->Release();
        return dump;
    }
};

// Words: "abcdef abcdef" needs 48 + 5.28 + 48 = 101.28 px, just over 100, so the second word wraps
// and the space stays behind. In the pre row x is cut to whole pixels box by box: 16 + 15.84 gives
// 31, 79 + 5.28 gives 84, and 84 + 48 makes the width 132.
TEST_F(MarkupLayoutTest, SourceGivesBoxTree)
{
    // Margins: the heading covers y 20 to 52 and the text after it starts at 72, another 20 below.
    // The second paragraph starts at 32, 16 below the first, and the root ends at 48 with no
    // margin after it.
    const struct
    {
        // Lists: a marker sits at x 32 and the item's content starts 8 px after it, at 32 + 8 + 8
        // = 48 for the bullet and 32 + 16 + 8 = 56 for "1.". The content takes what is left up to
        // 92. Items start at y 10 and at 10 + 16 + 10 = 36.
        const char* source;
        // Alignment: the centred paragraph puts its word at (100 - 16) / 2 = 42. Its line has br
        // set, so a break does not stop centring or right alignment as it stops justifying. In the
        // span row the 32 px word sets the baseline, and the 16 px boxes drop to y 16.
        const char* dump;
    } cases[] = {
        {"ab cd",
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "    Inline \" \" @16,0 5.28x16 b16\n"
         "    Inline \"cd\" @21,0 16x16 b16\n"},
        {"abcdef abcdef",
         "Block @0,0 100x32 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \"abcdef\" @0,0 48x16 b16\n"
         "    Inline \" \" @48,0 5.28x16 b16\n"
         "  Block @0,16 100x16 b16\n"
         "    Inline \"abcdef\" @0,0 48x16 b16\n"},
        {"ab<br>cd",
         "Block @0,0 100x32 b16\n"
         "  Block @0,0 100x16 b16 br\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "  Block @0,16 100x16 b16\n"
         "    Inline \"cd\" @0,0 16x16 b16\n"},
        {"<p>ab</p><p>cd</p>",
         "Block @0,0 100x48 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Block @0,0 100x16 b16 br\n"
         "      Inline \"ab\" @0,0 16x16 b16\n"
         "  Block @0,32 100x16 b16\n"
         "    Block @0,0 100x16 b16 br\n"
         "      Inline \"cd\" @0,0 16x16 b16\n"},
        {"ab <b>cd</b>",
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Inline \"ab\" @0,0 16x16 b16\n"
         "    Inline \" \" @16,0 5.28x16 b16\n"
         "    Inline \"cd\" @21,0 16x16 b16\n"},
        {"<h1>ab</h1>cd",
         "Block @0,0 100x88 b16\n"
         "  Block @0,20 100x32 b32\n"
         "    Block @0,0 100x32 b32\n"
         "      Inline \"ab\" @0,0 32x32 b32\n"
         "  Block @0,72 100x16 b16\n"
         "    Inline \"cd\" @0,0 16x16 b16\n"},
        {"ab <span style=\"font-size: 32px\">cd</span>",
         "Block @0,0 100x32 b16\n"
         "  Block @0,0 100x32 b16\n"
         "    Inline \"ab\" @0,16 16x16 b16\n"
         "    Inline \" \" @16,16 5.28x16 b16\n"
         "    Inline \"cd\" @21,0 32x32 b32\n"},
        {"<ul><li>ab</li><li>cd</li></ul>",
         "Block @0,0 92x52 b16\n"
         "  Block @0,0 92x52 b16\n"
         "    ListItem @0,10 92x16 b16\n"
         "      Block @0,0 92x16 b16\n"
         "        InlineBlock \"\u2022\" @32,0 8x16 b16\n"
         "        InlineBlock @48,0 44x16 b16\n"
         "          Block @0,0 44x16 b16\n"
         "            Inline \"ab\" @0,0 16x16 b16\n"
         "    ListItem @0,36 92x16 b16\n"
         "      Block @0,0 92x16 b16\n"
         "        InlineBlock \"\u2022\" @32,0 8x16 b16\n"
         "        InlineBlock @48,0 44x16 b16\n"
         "          Block @0,0 44x16 b16\n"
         "            Inline \"cd\" @0,0 16x16 b16\n"},
        {"<ol><li>ab</li></ol>",
         "Block @0,0 92x26 b16\n"
         "  Block @0,0 92x26 b16\n"
         "    ListItem @0,10 92x16 b16\n"
         "      Block @0,0 92x16 b16\n"
         "        InlineBlock \"1.\" @32,0 16x16 b16\n"
         "        InlineBlock @56,0 36x16 b16\n"
         "          Block @0,0 36x16 b16\n"
         "            Inline \"ab\" @0,0 16x16 b16\n"},
        {"<pre>ab   abcdef abcdef</pre>",
         "Block @0,0 132x16 b16\n"
         "  Block @0,0 132x16 b16\n"
         "    Block @0,0 132x16 b16\n"
         "      Inline \"ab\" @0,0 16x16 b16\n"
         "      Inline \"   \" @16,0 15.84x16 b16\n"
         "      Inline \"abcdef\" @31,0 48x16 b16\n"
         "      Inline \" \" @79,0 5.28x16 b16\n"
         "      Inline \"abcdef\" @84,0 48x16 b16\n"},
        {"<p align=\"center\">ab</p>",
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Block @0,0 100x16 b16 br\n"
         "      Inline \"ab\" @42,0 16x16 b16\n"},
        {"<p align=\"right\">ab cd</p>",
         "Block @0,0 100x16 b16\n"
         "  Block @0,0 100x16 b16\n"
         "    Block @0,0 100x16 b16 br\n"
         "      Inline \"ab\" @62.72,0 16x16 b16\n"
         "      Inline \" \" @78.72,0 5.28x16 b16\n"
         "      Inline \"cd\" @84,0 16x16 b16\n"},
    };
    // Every row gets its own parse and its own root, so a wrong tree in one row does not shift the
    // boxes of the next.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Layout(c.source), c.dump) << c.source;
    }
}

} // namespace markuplayouttests
