/*
 * Checks three layout steps on one test font: wrapping text to a width, measuring it, and emitting
 * quads of vertices, UVs and colours. For each test the fixture makes a font, a user that supplies
 * the line height and three output lists, and routes the engine's log call into a list the tests
 * can read. The expected numbers share the same glyph data: letters such as a and b advance 10
 * pixels, a space 5, the pair "av" is kerned by -2, the symbol ":)" is 12 wide and a line is 12
 * high.
 */
#include "Game/Tests/MeshTextTestSupport.h"

#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/EngineCallTable.h"

#include "Platform/Managed/String.h"
#include "Platform/Managed/StringBuilder.h"
#include "Platform/Managed/Value.h"

#include <string>
#include <vector>

namespace {

using Game::MeshTextFont;
using Game::Tests::MakeTextTestFont;
using Game::Tests::MakeTextTestUser;
using Game::Tests::RaisedClass;
using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using Tint = MeshTextFont::SymbolTint;
using Align = MeshTextFont::LineAlignment;

// Kept in a function because the log callback in SetUp captures nothing and so cannot reach the
// fixture. The list outlives a test, which is why SetUp clears it.
std::vector<std::string>& LayoutLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

class MeshTextLayoutTest : public Game::Tests::SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        LayoutLog().clear();
        namespace ec = VelmoEngine::EngineCall;
        // An entry is the level, a space and the message, so one of level 2 starts with "2 ",
        // which EmitFailures checks. A null message is logged as empty text.
        ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t level, const String* message, managed::Object*) {
            LayoutLog().push_back(std::to_string(level) + " " + (message ? message->ToUtf8() : std::string()));
        });
        font = MakeTextTestFont();
        // Needs the font made just before. Measuring and line breaks get their line height from
        // this user through font->owner.
        user = MakeTextTestUser(font);
        verts = managed::New<MeshTextFont::Vector3List>();
        uvs = managed::New<MeshTextFont::Vector2List>();
        cols = managed::New<MeshTextFont::ColorList>();
    }

    void TearDown() override { font->owner = nullptr; }

    static Ref<String> S(const char16_t* text) { return String::FromUtf16(text); }

    std::u16string Wrap(const char16_t* text, float width, bool multiline, bool encoding = false,
                        Tint tint = Tint::None)
    {
        const Ref<String> got = font->WrapText(S(text), width, multiline, encoding, tint);
        // A null from WrapText shows up as a readable mismatch, and GetChars is not called on it.
        return got ? got->GetChars() : u"<null>";
    }

    void Emit(const char16_t* text, Color color = Color::get_white(), bool encoding = true, Tint tint = Tint::None,
              Align align = Align::Left, Vector2 scale = Vector2(1.0f, 1.0f))
    {
        // Emptied first so that counts and quad indices belong to this call alone. To compare two
        // calls, copy the lists in between, as the alignment test does.
        verts->Clear();
        uvs->Clear();
        cols->Clear();
        font->EmitGlyphs(S(text), color, verts, uvs, cols, encoding, tint, align, 100, scale);
    }

    int32_t Quads() const { return verts->count / 4; }
    // Reads the first of the quad's four colours; a test that needs the others has to look at cols
    // itself.
    Color QuadColor(int32_t quad) const { return (*cols)[quad * 4]; }
    // The quad's left and top corner (its fourth vertex).
    Vector3 QuadTopLeft(int32_t quad) const { return (*verts)[quad * 4 + 3]; }

    Ref<MeshTextFont> font;
    Ref<Game::Tests::TextTestUser> user;
    Ref<MeshTextFont::Vector3List> verts;
    Ref<MeshTextFont::Vector2List> uvs;
    Ref<MeshTextFont::ColorList> cols;
};

void LayoutExpectColor(const Color& got, const Color& want, const std::string& where)
{
    EXPECT_FLOAT_EQ(got.r, want.r) << where;
    EXPECT_FLOAT_EQ(got.g, want.g) << where;
    EXPECT_FLOAT_EQ(got.b, want.b) << where;
    EXPECT_FLOAT_EQ(got.a, want.a) << where;
}

// ---- WrapText ----

TEST_F(MeshTextLayoutTest, WrapTable)
{
    struct Case
    {
        const char* what;
        const char16_t* text;
        // Multiplied by the size of 10 and rounded to whole pixels: 4.4 gives 44, one less than
        // the 45 of "ab cd" (10 + 10 + 5 + 10 + 10). 0.04 and 0.05 both give 0, and below one
        // pixel the text comes back untouched.
        float width;  // character sizes (10 pixels)
        bool multiline;
        bool encoding;
        const char16_t* want;
    };
    // A break takes the place of the space it happens at, while a word too long for a line is cut
    // without losing a character. "ab cdef" at 40 pixels: cdef alone is exactly 40, so it moves
    // down whole. With multiline off the text ends before the item that overflows: "ab cd" at 44
    // keeps "ab c" (35) and loses d (45). Without encoding "[-]ab" is five characters of 10, so b
    // falls past 45.
    const Case cases[] = {
        {"exact fit stays one line", u"ab cd", 4.5f, true, false, u"ab cd"},
        {"one pixel over: the space breaks", u"ab cd", 4.4f, true, false, u"ab\ncd"},
        {"a long word is broken", u"abcdef", 2.5f, true, false, u"ab\ncd\nef"},
        {"the word moves down whole", u"ab cdef", 4.0f, true, false, u"ab\ncdef"},
        {"spaces in a row are swallowed", u"a  b", 1.5f, true, false, u"a\nb"},
        {"an overflowing space is dropped", u"   ab", 1.0f, true, false, u" \na\nb"},
        {"line breaks kept, remaining reset", u"ab\nab", 2.0f, true, false, u"ab\nab"},
        {"an empty line stays", u"a\n\nb", 2.0f, true, false, u"a\n\nb"},
        {"multiline off: first line only", u"ab\ncd", 10.0f, false, false, u"ab"},
        {"multiline off: before the overflow", u"abc", 2.0f, false, false, u"ab"},
        {"multiline off: a committed space stays", u"ab cd", 4.4f, false, false, u"ab c"},
        {"multiline off: fits", u"ab", 2.0f, false, false, u"ab"},
        {"below one pixel: unchanged", u"ab\ncd ef", 0.04f, true, false, u"ab\ncd ef"},
        {"half a pixel rounds to even: unchanged", u"ab cd", 0.05f, true, false, u"ab cd"},
        {"empty", u"", 3.0f, true, false, u""},
        {"codes have no width", u"[FF0000]ab[-] cd", 4.5f, true, true, u"[FF0000]ab[-] cd"},
        {"codes measured without encoding", u"[-]ab", 4.5f, true, false, u"[-]a\nb"},
        {"characters without glyphs have no width", u"a~~~~b", 2.0f, true, false, u"a~~~~b"},
        {"a wide glyph alone on its line", u"aWa", 2.0f, true, false, u"a\nW\na"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width, c.multiline, c.encoding), std::u16string(c.want)) << c.what;
}

TEST_F(MeshTextLayoutTest, WrapCountsKerningSpacingAndSymbols)
{
    // "av" is 18 wide with its kerning: it fits 1.8 sizes exactly.
    EXPECT_EQ(Wrap(u"av", 1.8f, true), u"av");
    EXPECT_EQ(Wrap(u"av", 1.7f, true), u"a\nv");
    // spacingX is added after every item, the space included: "a b" is 11 + 6 + 11.
    font->spacingX = 1;
    EXPECT_EQ(Wrap(u"a b", 2.8f, true), u"a b");
    EXPECT_EQ(Wrap(u"a b", 2.7f, true), u"a\nb");
    // Set back because the symbol widths below are counted without spacing: 10 + 12 = 22.
    font->spacingX = 0;
    // The symbol is 12 wide when matched; without a tint its characters have no glyphs.
    EXPECT_EQ(Wrap(u"a:)", 2.2f, true, true, Tint::Plain), u"a:)");
    // At 21 pixels the matched symbol moves down in one piece and is not split between its two
    // characters.
    EXPECT_EQ(Wrap(u"a:)", 2.1f, true, true, Tint::Plain), u"a\n:)");
    // The letter alone fills these 10 pixels, so the text stays whole only because the symbol is
    // not matched: here for lack of a tint, in the next check for lack of encoding.
    EXPECT_EQ(Wrap(u"a:)", 1.0f, true, true, Tint::None), u"a:)");
    EXPECT_EQ(Wrap(u"a:)", 1.0f, true, false, Tint::Plain), u"a:)");
}

TEST_F(MeshTextLayoutTest, WrapOverloadsDefaultEncodingAndTint)
{
    // 20 pixels hold two characters, hence "[-", "]a" and "b": this overload measures the code
    // like any other text.
    EXPECT_EQ(font->WrapText(S(u"[-]ab"), 2.0f, true)->GetChars(), u"[-\n]a\nb");
    EXPECT_EQ(font->WrapText(S(u"[-]ab"), 2.0f, true, true)->GetChars(), u"[-]ab");
    // A matched symbol would make this 22 pixels wide and break it at 10. Staying whole shows that
    // the overload without a tint matches no symbols.
    EXPECT_EQ(font->WrapText(S(u"a:)"), 1.0f, true, true)->GetChars(), u"a:)");
    EXPECT_NE(RaisedClass([&] { font->WrapText(nullptr, 2.0f, true); }), nullptr);
    // Below one pixel the text comes back as it is, null too.
    EXPECT_FALSE(font->WrapText(nullptr, 0.0f, true).Get());
}

TEST_F(MeshTextLayoutTest, TerminateLineTable)
{
    struct Case
    {
        const char16_t* before;
        const char16_t* after;
    };
    // One trailing space is turned into the line break, so "ab " becomes "ab\n" and "a  " keeps
    // one of its two. A space that is the whole text stays, with the break added after it. A text
    // that already ends in a break gets another.
    const Case cases[] = {
        {u"", u"\n"}, {u" ", u" \n"}, {u"ab ", u"ab\n"}, {u"ab", u"ab\n"}, {u"a  ", u"a \n"}, {u"\n", u"\n\n"},
    };
    for (const Case& c : cases)
    {
        Ref<managed::StringBuilder> builder = managed::New<managed::StringBuilder>(std::u16string_view(c.before));
        MeshTextFont::TerminateLine(builder);
        EXPECT_EQ(builder->GetChars(), std::u16string(c.after)) << String::Utf16ToUtf8(c.before);
    }
    Ref<managed::StringBuilder> none;
    EXPECT_NE(RaisedClass([&] { MeshTextFont::TerminateLine(none); }), nullptr);
}

// ---- MeasureText ----

TEST_F(MeshTextLayoutTest, MeasureTable)
{
    struct Case
    {
        const char* what;
        const char16_t* text;
        bool encoding;
        Tint tint;
        Vector2 want;
    };
    // Height is 12 per line, and a trailing break opens another line, so "a\n" is 24 high. Width
    // is that of the widest line, 30 from the middle one in "ab\nabc\na". A missing glyph has no
    // width and leaves a and v kerned (10 - 2 + 10 = 18), while a tab separates the pair (20).
    const Case cases[] = {
        {"empty", u"", true, Tint::None, {0, 0}},
        {"one line", u"abc", false, Tint::None, {30, 12}},
        {"a trailing line break adds a line", u"a\n", false, Tint::None, {10, 24}},
        {"widest line", u"ab\nabc\na", false, Tint::None, {30, 36}},
        {"kerning", u"av", false, Tint::None, {18, 12}},
        {"a control character ends kerning", u"a\tv", false, Tint::None, {20, 12}},
        {"a missing glyph keeps kerning", u"a~v", false, Tint::None, {18, 12}},
        {"codes stripped", u"[FF0000]ab[-]", true, Tint::None, {20, 12}},
        {"codes measured without encoding", u"[-]ab", false, Tint::None, {50, 12}},
        {"the escape breaks the line", u"ab\\nc", true, Tint::None, {20, 24}},
        {"only codes: one empty line", u"[FF0000]", true, Tint::None, {0, 12}},
        {"symbol", u"a:)", true, Tint::Plain, {22, 12}},
        {"symbol ends kerning", u":)v", true, Tint::Tinted, {22, 12}},
        {"symbols off without a tint", u"a:)", true, Tint::None, {10, 12}},
        {"symbols off without encoding", u"a:)", false, Tint::Plain, {10, 12}},
    };
    for (const Case& c : cases)
    {
        const Vector2 got = font->MeasureText(S(c.text), c.encoding, c.tint);
        EXPECT_EQ(got.x, c.want.x) << c.what;
        EXPECT_EQ(got.y, c.want.y) << c.what;
    }
    // Spacing is added after the last character of a line too: a single a measures 10 + 3 = 13.
    font->spacingX = 3;
    EXPECT_EQ(font->MeasureText(S(u"a\n"), false, Tint::None).x, 13.0f);
    // Read from the user when measuring, so the change counts at once: two lines of 20 give 40.
    user->lineHeight = 20;
    EXPECT_EQ(font->MeasureText(S(u"a\n"), false, Tint::None).y, 40.0f);
}

TEST_F(MeshTextLayoutTest, MeasureWithoutFontOrTextIsZero)
{
    EXPECT_EQ(font->MeasureText(nullptr, true, Tint::None).x, 0.0f);
    // Measuring gives zero and does not raise, both for a font fresh from New and for one whose
    // bitmapFont is null.
    Ref<MeshTextFont> bare = managed::New<MeshTextFont>();
    const Vector2 none = bare->MeasureText(S(u"abc"), true, Tint::None);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    bare->bitmapFont = nullptr;
    EXPECT_EQ(bare->MeasureText(S(u"abc"), true, Tint::None).y, 0.0f);
    // Without an owner there is no line height to read.
    font->owner = nullptr;
    EXPECT_NE(RaisedClass([&] { font->MeasureText(S(u"abc"), false, Tint::None); }), nullptr);
}

// ---- EmitGlyphs ----

TEST_F(MeshTextLayoutTest, EmitOneGlyphQuad)
{
    Emit(u"b");
    ASSERT_EQ(verts->count, 4);
    ASSERT_EQ(uvs->count, 4);
    ASSERT_EQ(cols->count, 4);
    // Drawn 1 right of the pen, 8 by 10, hanging below the origin; 'b' is at (2, 0) on the 100 by 50 page.
    const Vector3 wantV[] = {{9, 0, 0}, {9, -10, 0}, {1, -10, 0}, {1, 0, 0}};
    // The corners run right top, right bottom, left bottom, left top. V grows upward, so the
    // page's top row is 1: u goes from 2 / 100 = 0.02 to 10 / 100 = 0.10, and v from 1 down to 1 -
    // 10 / 50 = 0.8.
    const Vector2 wantUv[] = {{0.10f, 1.0f}, {0.10f, 0.8f}, {0.02f, 0.8f}, {0.02f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*verts)[i].x, wantV[i].x) << i;
        EXPECT_FLOAT_EQ((*verts)[i].y, wantV[i].y) << i;
        EXPECT_EQ((*verts)[i].z, 0.0f) << i;
        EXPECT_NEAR((*uvs)[i].x, wantUv[i].x, 1e-6f) << i;
        EXPECT_NEAR((*uvs)[i].y, wantUv[i].y, 1e-6f) << i;
        LayoutExpectColor((*cols)[i], Color::get_white(), "colour");
    }
}

TEST_F(MeshTextLayoutTest, EmitPlacesPenKerningLinesAndScale)
{
    Emit(u"a va\nb");
    // The space makes no quad: a, v, a, b.
    ASSERT_EQ(Quads(), 4);
    EXPECT_FLOAT_EQ(QuadTopLeft(0).x, 1.0f);
    EXPECT_FLOAT_EQ(QuadTopLeft(1).x, 16.0f);  // 10 + 5 + 1; no kerning across the space
    // 10 + 5 + 10 + 1: a followed by v is kerned, v followed by a is not.
    EXPECT_FLOAT_EQ(QuadTopLeft(2).x, 26.0f);
    EXPECT_FLOAT_EQ(QuadTopLeft(3).x, 1.0f);   // the next line
    EXPECT_FLOAT_EQ(QuadTopLeft(3).y, -12.0f);

    Emit(u"av");
    EXPECT_FLOAT_EQ(QuadTopLeft(1).x, 9.0f);  // 10 - 2 + 1

    Emit(u"ab\nb", Color::get_white(), true, Tint::None, Align::Left, Vector2(2.0f, 3.0f));
    // The glyph's offset is scaled along with the pen: (10 + 1) * 2 = 22.
    EXPECT_FLOAT_EQ(QuadTopLeft(1).x, 22.0f);
    EXPECT_FLOAT_EQ((*verts)[5].y, -30.0f);       // bottom: 3 * 10 below
    EXPECT_FLOAT_EQ(QuadTopLeft(2).y, -36.0f);    // 3 * 12

    // A character without a glyph and a control character: no quad; the control character ends kerning.
    Emit(u"a~v");
    EXPECT_EQ(Quads(), 2);
    EXPECT_FLOAT_EQ(QuadTopLeft(1).x, 9.0f);
    Emit(u"a\tv");
    EXPECT_FLOAT_EQ(QuadTopLeft(1).x, 11.0f);
}

TEST_F(MeshTextLayoutTest, LinesAreNotAlignedOneByOne)
{
    Emit(u"a\nabc", Color::get_white(), true, Tint::None, Align::Left);
    // A copy, as the next Emit clears the list. The first line is 10 wide and the second 30, so
    // aligning each line by itself would shift the first; equal x values rule that out.
    std::vector<Vector3> left(verts->items->begin(), verts->items->begin() + verts->count);
    for (Align align : {Align::Center, Align::Right})
    {
        Emit(u"a\nabc", Color::get_white(), true, Tint::None, align);
        ASSERT_EQ(verts->count, static_cast<int32_t>(left.size()));
        for (int32_t i = 0; i < verts->count; ++i)
            EXPECT_EQ((*verts)[i].x, left[static_cast<size_t>(i)].x) << i;
    }
}

TEST_F(MeshTextLayoutTest, ChannelColours)
{
    struct Case
    {
        const char16_t* glyph;
        Color current;
        Color want;
    };
    const Color white = Color::get_white();
    const Color half(0.2f, 0.4f, 0.6f, 0.5f);
    // A glyph in a single channel keeps 0.49 of the colour and gains 0.51 in that channel, so
    // white comes to 1 there. In the last row green is 0.4 * 0.49 + 0.51 = 0.706. Glyphs 1, 2, 4
    // and 8 raise blue, green, red and alpha in turn.
    const Case cases[] = {
        {u"5", white, white},                             // channel 15: all channels
        {u"a", half, half},                               // channel 0
        {u"1", white, {0.49f, 0.49f, 1.0f, 0.49f}},
        {u"2", white, {0.49f, 1.0f, 0.49f, 0.49f}},
        {u"4", white, {1.0f, 0.49f, 0.49f, 0.49f}},
        {u"8", white, {0.49f, 0.49f, 0.49f, 1.0f}},
        {u"3", white, {0.49f, 0.49f, 0.49f, 0.49f}},      // two channels: only halved
        {u"2", half, {0.2f * 0.49f, 0.4f * 0.49f + 0.51f, 0.6f * 0.49f, 0.5f * 0.49f}},
    };
    for (const Case& c : cases)
    {
        Emit(c.glyph, c.current);
        ASSERT_EQ(Quads(), 1);
        for (int i = 0; i < 4; ++i)
            LayoutExpectColor((*cols)[i], c.want, String::Utf16ToUtf8(c.glyph));
    }
}

TEST_F(MeshTextLayoutTest, ColourCodesSetTheCurrentColour)
{
    const Color white = Color::get_white();
    const Color halfWhite(1.0f, 1.0f, 1.0f, 0.5f);
    // The stack starts with the base colour. The two colour codes bring it to three entries, the
    // first two [-] take it back to one, and the third finds just the base and leaves it.
    // Six-digit codes carry no alpha, so the base's 0.5 stays in force.
    Emit(u"[FF0000]a[00FF00]b[-]c[-]d[-]e", halfWhite);
    ASSERT_EQ(Quads(), 5);
    LayoutExpectColor(QuadColor(0), Color(1, 0, 0, 0.5f), "red with the base alpha");
    LayoutExpectColor(QuadColor(1), Color(0, 1, 0, 0.5f), "green");
    LayoutExpectColor(QuadColor(2), Color(1, 0, 0, 0.5f), "popped to red");
    LayoutExpectColor(QuadColor(3), halfWhite, "popped to the base");
    LayoutExpectColor(QuadColor(4), halfWhite, "the base is never popped");
    ASSERT_EQ(font->colorStack->GetCount(), 1);

    // Codes take no room: 'b' follows 'a' directly.
    EXPECT_FLOAT_EQ(QuadTopLeft(1).x, 11.0f);

    // The stack is refilled on every call and left with the colours in force at the end.
    Emit(u"[0000FF]x", white);
    // The base at index 0 and the blue that no [-] took off again.
    ASSERT_EQ(font->colorStack->GetCount(), 2);
    LayoutExpectColor((*font->colorStack)[0], white, "base");

    // A '[' among the last two characters, or a malformed code, is drawn.
    Emit(u"a[-");
    EXPECT_EQ(Quads(), 3);
    Emit(u"[-x]");
    EXPECT_EQ(Quads(), 4);
}

TEST_F(MeshTextLayoutTest, WithoutEncodingCodesAreCharacters)
{
    Emit(u"[FF0000]a", Color::get_white(), false);
    // The eight characters of the code and then the a, which is therefore quad 8.
    EXPECT_EQ(Quads(), 9);
    LayoutExpectColor(QuadColor(8), Color::get_white(), "no colour change");
}

TEST_F(MeshTextLayoutTest, SymbolsByTint)
{
    const Color halfRed(1.0f, 0.0f, 0.0f, 0.5f);
    Emit(u"a:)b", halfRed, true, Tint::Plain);
    ASSERT_EQ(Quads(), 3);
    LayoutExpectColor(QuadColor(1), Color(1, 1, 1, 0.5f), "plain: white with the alpha");
    // The symbol's quad sits at the pen (no offset), is its own size, and advances by its width.
    EXPECT_FLOAT_EQ(QuadTopLeft(1).x, 10.0f);
    // Vertex 4 is the symbol's right top corner, 10 + 12 = 22. The b follows at 22 plus its own
    // offset of 1.
    EXPECT_FLOAT_EQ((*verts)[4].x, 22.0f);
    EXPECT_FLOAT_EQ(QuadTopLeft(2).x, 23.0f);
    EXPECT_NEAR((*uvs)[7].x, 0.5f, 1e-6f);
    EXPECT_NEAR((*uvs)[7].y, 0.6f, 1e-6f);

    Emit(u"a:)b", halfRed, true, Tint::Tinted);
    LayoutExpectColor(QuadColor(1), halfRed, "tinted");
    Emit(u"a:)b", halfRed, true, Tint::None);
    EXPECT_EQ(Quads(), 2);
}

TEST_F(MeshTextLayoutTest, EmitUsesTheUvRect)
{
    font->uvRect = VelmoEngine::Rect(0.5f, 0.25f, 0.5f, 0.5f);
    Emit(u"b");
    // u from 0.5 by half a page, v from the top of the rectangle (0.75) down.
    EXPECT_NEAR((*uvs)[3].x, 0.51f, 1e-6f);
    EXPECT_NEAR((*uvs)[3].y, 0.75f, 1e-6f);
    // Page coordinates are scaled by the rectangle's 0.5: the right edge is 0.5 + 0.10 * 0.5 =
    // 0.55 and the bottom 0.75 - 0.2 * 0.5 = 0.65.
    EXPECT_NEAR((*uvs)[1].x, 0.55f, 1e-6f);
    EXPECT_NEAR((*uvs)[1].y, 0.65f, 1e-6f);
}

TEST_F(MeshTextLayoutTest, EmitFailures)
{
    // Emit also empties the lists, so the zero counts after the direct calls below mean that
    // nothing was added.
    Emit(u"");
    EXPECT_EQ(verts->count, 0);
    font->EmitGlyphs(nullptr, Color::get_white(), verts, uvs, cols, true, Tint::None, Align::Left, 0, {1, 1});
    EXPECT_EQ(verts->count, 0);
    EXPECT_TRUE(LayoutLog().empty());

    Ref<MeshTextFont> bare = managed::New<MeshTextFont>();
    bare->EmitGlyphs(S(u"ab"), Color::get_white(), verts, uvs, cols, true, Tint::None, Align::Left, 0, {1, 1});
    EXPECT_EQ(verts->count, 0);
    ASSERT_EQ(LayoutLog().size(), 1u);
    // Drawing with the fresh font is logged at level 2. A null bitmapFont logs nothing, so the
    // count is still 1 after the next call.
    EXPECT_EQ(LayoutLog()[0].substr(0, 2), "2 ");
    bare->bitmapFont = nullptr;
    bare->EmitGlyphs(S(u"ab"), Color::get_white(), verts, uvs, cols, true, Tint::None, Align::Left, 0, {1, 1});
    EXPECT_EQ(LayoutLog().size(), 1u);

    // Missing output lists raise before any list is written; a text with nothing visible needs none.
    EXPECT_NE(RaisedClass([&] {
                  font->EmitGlyphs(S(u"ab"), Color::get_white(), verts, nullptr, cols, true, Tint::None, Align::Left,
                                   0, {1, 1});
              }),
              nullptr);
    EXPECT_EQ(verts->count, 0);
    EXPECT_EQ(cols->count, 0);
    font->EmitGlyphs(S(u" ~"), Color::get_white(), nullptr, nullptr, nullptr, true, Tint::None, Align::Left, 0,
                     {1, 1});

    // Line breaks need the owner's line height.
    font->owner = nullptr;
    EXPECT_NE(RaisedClass([&] { Emit(u"a\nb"); }), nullptr);
}

TEST_F(MeshTextLayoutTest, DataSumsWrapInsteadOfOverflowing)
{
    // A reference into the font's own glyph data, so the new advance applies to the calls below.
    Game::sBMGlyph& a = *font->bitmapFont->GetGlyph(u'a');
    a.advance = 2147483647;
    // The pen wraps to -2 as the runtime's int does; the widest line so far (0) is the larger.
    EXPECT_EQ(font->MeasureText(S(u"aa"), false, Tint::None).x, 0.0f);
    // The float nearest to 2147483647 is 2147483648. Both sides round to it and so compare equal.
    EXPECT_EQ(font->MeasureText(S(u"a"), false, Tint::None).x, 2147483647.0f);
    Emit(u"aab");
    EXPECT_EQ(Quads(), 3);
    EXPECT_TRUE(font->WrapText(S(u"aab"), 3.0f, true));
}

} // namespace

namespace {

// Through the runtime, as a script calls them: the builder by reference, the wrap with its overloads.
TEST_F(MeshTextLayoutTest, ScriptsCallTheLayoutByName)
{
    const managed::Class* klass = managed::ClassOf<MeshTextFont>();
    const managed::Method* terminate = klass->FindMethod("TerminateLine", 1);
    ASSERT_NE(terminate, nullptr);
    EXPECT_TRUE(terminate->IsParameterByRef(0));
    Ref<managed::StringBuilder> builder = managed::New<managed::StringBuilder>(std::u16string_view(u"ab "));
    const managed::Value byRef[] = {managed::RefTo(builder)};
    // TerminateLine is static, so there is no target object. The builder goes in by reference and
    // is read again afterwards to see the change.
    ASSERT_TRUE(terminate->Invoke(nullptr, byRef));
    EXPECT_EQ(builder->GetChars(), u"ab\n");

    const managed::Method* wrap = klass->FindMethod("WrapText", 3);
    ASSERT_NE(wrap, nullptr);
    managed::Value result;
    // Text, width and multiline, in the order of the three-parameter overload. 44 pixels are one
    // too few for "ab cd", as in the wrap table.
    const managed::Value args[] = {managed::Value::FromObject(S(u"ab cd")), managed::Value::Float(4.4f),
                                   managed::Value::Boolean(true)};
    ASSERT_TRUE(wrap->Invoke(font.Get(), args, &result));
    auto* wrapped = dynamic_cast<String*>(result.object.Get());
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->GetChars(), u"ab\ncd");
}

} // namespace
