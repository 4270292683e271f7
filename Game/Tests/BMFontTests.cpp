/*
 * Checks a bitmap font's glyph lookup, kerning, trimming and symbol matching, mostly through
 * tables of cases. Helpers fill the font's stored lists directly, as loading would, so the first
 * lookup or validity check has to do the repair work: drop absent and repeated glyphs, take over
 * the older array, and build the map from code to glyph. Later lookups read that map until it is
 * emptied or the list object is replaced. Symbols live in a separate list that is searched in
 * order. The closing tests check which fields are stored and that calls by name reach the same
 * methods.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Kit/BMFont.h"
#include "Game/Sprites/SpriteStrings.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Testing/CallByName.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using Game::sBMFont;
using Game::sBMGlyph;
using Game::sBMSymbol;
using Game::Tests::RaisedClass;
using Game::Tests::SpritesTest;
using managed::Ref;
using managed::Value;

namespace {

// The two int32 limits feed the cases in which sums and differences wrap around.
constexpr int32_t kFontIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kFontIntMin = std::numeric_limits<int32_t>::min();

Ref<sBMGlyph> FontGlyphOf(int32_t code, int32_t advance = 0)
{
    Ref<sBMGlyph> glyph = managed::New<sBMGlyph>();
    glyph->index = code;
    glyph->advance = advance;
    return glyph;
}

Ref<managed::String> FontText(std::u16string_view text)
{
    return managed::String::FromUtf16(text);
}

// A font as loading leaves it: the stored glyph list (nulls for absent entries), map not built.
Ref<sBMFont> FontLoadedWith(const std::vector<Ref<sBMGlyph>>& stored)
{
    Ref<sBMFont> font = managed::New<sBMFont>();
    for (const Ref<sBMGlyph>& glyph : stored)
        font->glyphs->Add(glyph);
    return font;
}

// In the older form a glyph's code is its position in the array, and empty positions are null. The
// glyphs' own index fields are filled in only by the conversion.
Ref<sBMFont> FontWithLegacyArray(const std::vector<Ref<sBMGlyph>>& positions)
{
    Ref<sBMFont> font = managed::New<sBMFont>();
    font->legacyGlyphs = sBMFont::GlyphArray::Create(static_cast<int32_t>(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
        (*font->legacyGlyphs)[static_cast<int32_t>(i)] = positions[i];
    return font;
}

// Dereferences each entry, so call it only after the font has mended its list; an absent entry
// left in there could not be read.
std::vector<int32_t> FontCodesOf(const sBMFont& font)
{
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < font.glyphs->GetCount(); ++i)
        codes.push_back((*font.glyphs)[i]->index);
    return codes;
}

// Symbols are made by GetSymbol, so a sequence given twice would yield one symbol. Tests that need
// absent or incomplete entries add to the list themselves.
Ref<sBMFont> FontWithSymbols(std::initializer_list<std::u16string_view> sequences)
{
    Ref<sBMFont> font = managed::New<sBMFont>();
    for (std::u16string_view sequence : sequences)
        font->GetSymbol(FontText(sequence), true);
    return font;
}

} // namespace

// Lookups, the validity check and the conversion must all cope with a new font that has no glyphs
// and no older array.
TEST_F(SpritesTest, BMFontEmptyFontHasNothingToLookUp)
{
    Ref<sBMFont> font = managed::New<sBMFont>();
    EXPECT_FALSE(font->get_isValid());
    EXPECT_EQ(font->get_glyphCount(), 0);
    EXPECT_EQ(font->GetGlyph(65), nullptr);
    // A failed lookup without the create flag must not leave an entry behind.
    EXPECT_EQ(font->glyphs->GetCount(), 0);
    EXPECT_FALSE(font->ConvertLegacyGlyphs());
    // An empty older array converts nothing and stays.
    font->legacyGlyphs = sBMFont::GlyphArray::Create(0);
    EXPECT_FALSE(font->get_isValid());
    // The array is let go only when something was converted from it; an empty one is left in
    // place.
    EXPECT_NE(font->legacyGlyphs, nullptr);
}

// Covers both ends of the 16-bit range and the codes just outside: 0xFFFF is an ordinary code,
// while -1 and 0x10000 simply have no glyph.
TEST_F(SpritesTest, BMFontGlyphLookupTable)
{
    Ref<sBMGlyph> a = FontGlyphOf(65, 7);
    Ref<sBMGlyph> v = FontGlyphOf(86, 9);
    Ref<sBMGlyph> hi = FontGlyphOf(0xFFFF, 3);
    Ref<sBMFont> font = FontLoadedWith({a, v, hi});
    struct Case
    {
        int32_t code;
        sBMGlyph* expected;
    };
    const Case cases[] = {{65, a.Get()}, {86, v.Get()}, {0xFFFF, hi.Get()}, {66, nullptr},
                          {0, nullptr},  {-1, nullptr}, {0x10000, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(font->GetGlyph(c.code).Get(), c.expected) << c.code;
    EXPECT_TRUE(font->get_isValid());
    EXPECT_EQ(font->get_glyphCount(), 3);
    // Still 3 after four misses, so looking up an unknown code adds nothing to the map.
    EXPECT_EQ(font->glyphMap->GetCount(), 3);
}

// With the second argument set, a miss appends a glyph that has the code and otherwise zero
// values. It goes into the list and the map together, so the next call, with or without the flag,
// returns the same object.
TEST_F(SpritesTest, BMFontCreateIfMissingAppendsOnce)
{
    Ref<sBMFont> font = FontLoadedWith({FontGlyphOf(65)});
    Ref<sBMGlyph> made = font->GetGlyph(66, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->index, 66);
    EXPECT_EQ(made->x + made->y + made->width + made->height + made->advance + made->offsetX + made->offsetY, 0);
    EXPECT_EQ(made->kerning, nullptr);
    EXPECT_EQ(font->GetGlyph(66, true), made);
    EXPECT_EQ(font->GetGlyph(66), made);
    EXPECT_EQ(FontCodesOf(*font), (std::vector<int32_t>{65, 66}));
}

// The map is not compared with the list's contents on each lookup. Code that adds to glyphs
// directly must empty the map, or the new glyph stays invisible.
TEST_F(SpritesTest, BMFontMapIsBuiltOnceUntilClear)
{
    Ref<sBMFont> font = FontLoadedWith({FontGlyphOf(65)});
    ASSERT_NE(font->GetGlyph(65), nullptr);
    // Added past the map: not seen until the map is emptied.
    font->glyphs->Add(FontGlyphOf(66));
    EXPECT_EQ(font->GetGlyph(66), nullptr);
    // An empty map is what makes the next lookup build it again from the list.
    font->glyphMap->Clear();
    EXPECT_NE(font->GetGlyph(66), nullptr);

    // A symbol without a sequence stands first, so the match at the end of the test also has to
    // get past it.
    font->symbols->Add(managed::New<sBMSymbol>());
    font->GetSymbol(FontText(u"ab"), true);
    font->size = 32;
    font->textureWidth = 256;
    // Clear removes the glyphs and the map but leaves the size, the texture width and the symbols
    // as they were.
    font->Clear();
    for (int32_t code : {65, 66, 0})
        EXPECT_EQ(font->GetGlyph(code), nullptr) << code;
    EXPECT_FALSE(font->get_isValid());
    EXPECT_EQ(font->size, 32);
    EXPECT_EQ(font->textureWidth, 256);
    EXPECT_NE(font->MatchSymbol(FontText(u"ab"), 0, 2), nullptr);
}

// Positions 1 and 3 become the codes of a and b, and the null positions are skipped. The array is
// released afterwards, so the conversion runs once.
TEST_F(SpritesTest, BMFontLegacyArrayMovesIntoGlyphs)
{
    Ref<sBMGlyph> a = FontGlyphOf(0);
    Ref<sBMGlyph> b = FontGlyphOf(0);
    Ref<sBMFont> font = FontWithLegacyArray({nullptr, a, nullptr, b});
    // Asking for validity is itself enough to convert; no lookup has happened yet.
    EXPECT_TRUE(font->get_isValid());
    EXPECT_EQ(font->legacyGlyphs, nullptr);
    EXPECT_EQ(FontCodesOf(*font), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(font->GetGlyph(3), b);
    EXPECT_EQ(font->GetGlyph(1), a);
    EXPECT_EQ(font->get_glyphCount(), 2);

    // The first lookup converts too; a second conversion has nothing left.
    Ref<sBMFont> looked = FontWithLegacyArray({nullptr, a, nullptr, b});
    EXPECT_EQ(looked->GetGlyph(3), b);
    // The lookup above already moved the glyphs, so the conversion reports that nothing was done.
    EXPECT_FALSE(looked->ConvertLegacyGlyphs());
}

// On a clash the glyph already in the list wins over the one in the older array. Of the array's
// positions 1, 2 and 4 only 2 is taken: code 1 is held, and position 4 repeats the glyph from
// position 2.
TEST_F(SpritesTest, BMFontLegacyConversionKeepsHeldGlyphs)
{
    Ref<sBMGlyph> held = FontGlyphOf(1);
    Ref<sBMGlyph> older = FontGlyphOf(0);
    Ref<sBMGlyph> twice = FontGlyphOf(0);
    Ref<sBMFont> font = FontLoadedWith({held});
    font->legacyGlyphs = sBMFont::GlyphArray::Create(5);
    (*font->legacyGlyphs)[1] = older;  // code 1 is held already
    (*font->legacyGlyphs)[2] = twice;
    (*font->legacyGlyphs)[4] = twice;  // one glyph at two positions keeps the first
    EXPECT_TRUE(font->ConvertLegacyGlyphs());
    // The converted glyph goes after the ones already held.
    EXPECT_EQ(FontCodesOf(*font), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(font->GetGlyph(1), held);
    EXPECT_EQ(font->GetGlyph(2), twice);
    EXPECT_EQ(font->GetGlyph(4), nullptr);
    // The glyph that lost is not touched: its index stays 0 and is not set to its position 1.
    EXPECT_EQ(older->index, 0);

    // A glyph added past the built map keeps its code against an older one too.
    Ref<sBMFont> mapped = FontLoadedWith({FontGlyphOf(0)});
    // Builds the map while the list holds only code 0, so the glyph added next is in the list but
    // not in the map.
    ASSERT_NE(mapped->GetGlyph(0), nullptr);
    Ref<sBMGlyph> added = FontGlyphOf(1);
    mapped->glyphs->Add(added);
    mapped->legacyGlyphs = sBMFont::GlyphArray::Create(3);
    (*mapped->legacyGlyphs)[1] = FontGlyphOf(0);
    (*mapped->legacyGlyphs)[2] = FontGlyphOf(0);
    EXPECT_TRUE(mapped->ConvertLegacyGlyphs());
    // The conversion has to look at the list and not just the map: code 1 is the added glyph, and
    // only position 2 of the array brings in a new one.
    EXPECT_EQ(FontCodesOf(*mapped), (std::vector<int32_t>{0, 1, 2}));
}

// Stored lists may hold absent entries and repeated codes. The first use removes the absent ones
// and keeps the first glyph of each code, in the original order.
TEST_F(SpritesTest, BMFontStoredGlyphsAreMendedOnFirstUse)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> stored;  // -1: an absent entry
        std::vector<int32_t> kept;    // positions in stored
    };
    // In "both faults" the entries are absent, 65, absent, 65, 66. Positions 0 and 2 go as absent
    // and position 3 as a repeat, which leaves positions 1 and 4.
    const Case cases[] = {
        {"absent first", {-1, 65, 66}, {1, 2}},
        {"absent between and last", {65, -1, 66, -1}, {0, 2}},
        {"only absent", {-1, -1}, {}},
        {"repeated code keeps the first", {65, 66, 65}, {0, 1}},
        {"repeated three times", {70, 70, 70}, {0}},
        {"both faults", {-1, 65, -1, 65, 66}, {1, 4}},
        {"clean", {65, 66, 67}, {0, 1, 2}},
    };
    // Each case runs twice, because the first use can be either the validity check or a lookup,
    // and both have to mend the list in the same way.
    for (const bool lookupFirst : {false, true})
        for (const Case& c : cases)
        {
            std::vector<Ref<sBMGlyph>> stored;
            for (int32_t code : c.stored)
                stored.push_back(code < 0 ? nullptr : FontGlyphOf(code, static_cast<int32_t>(stored.size())));
            Ref<sBMFont> font = FontLoadedWith(stored);
            // No case stores code 0, so this lookup misses, and the repair must happen even then.
            if (lookupFirst)
                font->GetGlyph(0);
            EXPECT_EQ(font->get_isValid(), !c.kept.empty()) << c.name;
            // Stops here on a wrong count, since the loop below indexes the list by the expected
            // positions.
            ASSERT_EQ(font->glyphs->GetCount(), static_cast<int32_t>(c.kept.size())) << c.name;
            for (size_t i = 0; i < c.kept.size(); ++i)
            {
                EXPECT_EQ((*font->glyphs)[static_cast<int32_t>(i)], stored[c.kept[i]]) << c.name << " " << i;
                EXPECT_EQ(font->GetGlyph(stored[c.kept[i]]->index), stored[c.kept[i]]) << c.name << " " << i;
            }
            EXPECT_EQ(font->get_glyphCount(), static_cast<int32_t>(c.kept.size())) << c.name;
            // Every mapped glyph sits in glyphs under its own code.
            for (const auto& entry : *font->glyphMap)
                EXPECT_EQ(entry.value->index, entry.key) << c.name;
        }
}

// Replacing the list object is noticed by the next lookup, unlike adding to the same list, which
// needs the map emptied by hand.
TEST_F(SpritesTest, BMFontLoadIntoALiveFontMapsTheNewGlyphs)
{
    Ref<sBMGlyph> old = FontGlyphOf(65);
    Ref<sBMFont> font = FontLoadedWith({old});
    ASSERT_EQ(font->GetGlyph(65), old);
    // Loading replaces the stored list; the map over the old one is not used again.
    Ref<sBMGlyph> first = FontGlyphOf(66);
    font->glyphs = managed::New<sBMFont::GlyphList>();
    font->glyphs->Add(nullptr);
    font->glyphs->Add(first);
    font->glyphs->Add(FontGlyphOf(66));
    // The map still held 65 from the old list, so an empty answer here shows that it was rebuilt.
    EXPECT_EQ(font->GetGlyph(65), nullptr);
    EXPECT_EQ(font->GetGlyph(66), first);
    // The new list went through the same repair: the absent entry and the second 66 are gone.
    EXPECT_EQ(FontCodesOf(*font), (std::vector<int32_t>{66}));
    EXPECT_EQ(font->glyphMap->GetCount(), 1);
    // A stored font without a list at all has no glyphs.
    font->glyphs = nullptr;
    EXPECT_FALSE(font->get_isValid());
    EXPECT_EQ(font->get_glyphCount(), 0);
    EXPECT_EQ(font->GetGlyph(66), nullptr);
    // Creating a glyph also works when there is no list: a new one is made to hold it.
    EXPECT_NE(font->GetGlyph(67, true), nullptr);
    EXPECT_EQ(font->get_glyphCount(), 1);
}

// The list has a count of 1, but its one entry is absent. It must be mended before deciding
// whether it is empty, or the older array would be passed over.
TEST_F(SpritesTest, BMFontAbsentStoredGlyphsFallBackToTheLegacyArray)
{
    Ref<sBMGlyph> b = FontGlyphOf(0);
    Ref<sBMFont> font = FontWithLegacyArray({nullptr, b});
    font->glyphs->Add(nullptr);
    EXPECT_TRUE(font->get_isValid());
    EXPECT_EQ(FontCodesOf(*font), (std::vector<int32_t>{1}));
}

// The four arguments are edges, not a size. The 30 x 30 glyph at the origin loses 5 at the left,
// which moves x and offsetX to 5, and is cut at 20 on the right, leaving a width of 20 - 5 = 15.
TEST_F(SpritesTest, BMFontTrimSkipsAbsentAndClipsAll)
{
    Ref<sBMGlyph> a = FontGlyphOf(65);
    a->width = 30;
    a->height = 30;
    Ref<sBMFont> font = FontLoadedWith({nullptr, a});
    font->Trim(5, 5, 20, 20);
    EXPECT_EQ(a->x, 5);
    EXPECT_EQ(a->width, 15);
    EXPECT_EQ(a->offsetX, 5);
    EXPECT_EQ(a->height, 15);
    // Trimming mends the list as well, so the absent entry has gone from it.
    EXPECT_EQ(font->glyphs->GetCount(), 1);
    // A font without glyphs trims nothing and does not fail.
    managed::New<sBMFont>()->Trim(0, 0, 1, 1);
}

// Pairs are found by the previous character, and setting one that exists replaces its amount.
// Neither 0 as a character nor the smallest int32 as an amount is special.
TEST_F(SpritesTest, BMFontKerningTable)
{
    Ref<sBMGlyph> glyph = FontGlyphOf(65);
    // No kerning list exists yet at this point; the answer is 0, the same as for a pair that is
    // not in the list.
    EXPECT_EQ(glyph->GetKerning(86), 0);
    glyph->SetKerning(86, -2);
    glyph->SetKerning(86, -3);
    glyph->SetKerning(87, 4);
    glyph->SetKerning(0, kFontIntMin);
    ASSERT_NE(glyph->kerning, nullptr);
    // Four calls leave three entries, because 86 was set twice.
    ASSERT_EQ(glyph->kerning->GetCount(), 3);
    EXPECT_EQ((*glyph->kerning)[0].previousChar, 86);
    EXPECT_EQ((*glyph->kerning)[0].amount, -3);
    // Stored data may repeat a pair: the first one is read and replaced.
    glyph->kerning->Add(sBMGlyph::Kerning{87, 99});
    glyph->SetKerning(87, 5);
    // The repeated 87 sits at position 3 and keeps its 99; both reading and setting stop at the
    // first match.
    EXPECT_EQ((*glyph->kerning)[3].amount, 99);
    struct Case
    {
        int32_t previous;
        int32_t amount;
    };
    for (const Case& c : {Case{86, -3}, Case{87, 5}, Case{0, kFontIntMin}, Case{88, 0}, Case{-86, 0}})
        EXPECT_EQ(glyph->GetKerning(c.previous), c.amount) << c.previous;
}

// Trim moves the left and top edges first and then cuts the right and bottom ones. The offset
// grows by what was cut at the left or top, so the remaining part is still drawn in its old place.
TEST_F(SpritesTest, BMFontGlyphTrimTable)
{
    struct Rect
    {
        int32_t x, y, width, height, offsetX, offsetY;
        // Compares the six fields at once, so a single check per case also covers the axis that
        // should not change.
        bool operator==(const Rect&) const = default;
    };
    struct Case
    {
        const char* name;
        Rect before;
        // Edges of the region in the same coordinates as the glyph's x and y. A glyph that ends
        // exactly on the maximum is not cut.
        int32_t xMin, yMin, xMax, yMax;
        Rect after;
    };
    // In "left cut" 2 columns go at the left, giving x 12, width 18 and offset 3; the right edge
    // 30 then passes 25, so the width drops to 13. A glyph wholly outside ends with a negative
    // width, which is not clamped: 10 - (60 - 40) = -10. In "cut wraps" the cut is the largest
    // int32 minus the smallest, which wraps to -1 and makes the width 1.
    const Case cases[] = {
        {"left cut", {10, 10, 20, 20, 1, 2}, 12, 0, 25, 100, {12, 10, 13, 20, 3, 2}},
        {"inside", {10, 10, 20, 20, 1, 2}, 0, 0, 100, 100, {10, 10, 20, 20, 1, 2}},
        {"exact edges", {10, 10, 20, 20, 0, 0}, 10, 10, 30, 30, {10, 10, 20, 20, 0, 0}},
        {"top and bottom", {0, 0, 8, 8, 0, 0}, 0, 2, 8, 6, {0, 2, 8, 4, 0, 2}},
        {"wholly right of the region", {50, 0, 10, 10, 0, 0}, 0, 0, 40, 40, {50, 0, -10, 10, 0, 0}},
        {"wholly left of the region", {0, 0, 10, 10, 0, 0}, 20, 0, 40, 40, {20, 0, -10, 10, 20, 0}},
        // Sums fed by data wrap as int32 does.
        {"right edge wraps", {kFontIntMax, 0, 1, 1, 0, 0}, 0, 0, 100, 100, {kFontIntMax, 0, 1, 1, 0, 0}},
        {"offset wraps", {0, 0, 4, 4, kFontIntMax, 0}, 1, 0, 100, 100, {1, 0, 3, 4, kFontIntMin, 0}},
        {"cut wraps", {kFontIntMin, 0, 0, 0, 0, 0}, kFontIntMax, 0, kFontIntMax, 0, {kFontIntMax, 0, 1, 0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<sBMGlyph> glyph = FontGlyphOf(65);
        glyph->x = c.before.x;
        glyph->y = c.before.y;
        glyph->width = c.before.width;
        glyph->height = c.before.height;
        glyph->offsetX = c.before.offsetX;
        glyph->offsetY = c.before.offsetY;
        glyph->Trim(c.xMin, c.yMin, c.xMax, c.yMax);
        const Rect after{glyph->x, glyph->y, glyph->width, glyph->height, glyph->offsetX, glyph->offsetY};
        EXPECT_EQ(after, c.after) << c.name;
    }
}

// The result is the first of three sizes that exceeds the maximum, so codes from 0 to the maximum
// fit: 255 gives 256, but 256 already needs 65536. Negative input gets the smallest size, and from
// 262144 on the answer is 0.
TEST_F(SpritesTest, BMFontCollectionSizeTable)
{
    struct Case
    {
        int32_t maximum;
        int32_t size;
    };
    const Case cases[] = {{kFontIntMin, 256}, {-1, 256},        {0, 256},         {255, 256},    {256, 65536},
                          {65535, 65536}, {65536, 262144}, {262143, 262144}, {262144, 0}, {kFontIntMax, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(sBMFont::GetCollectionSize(c.maximum), c.size) << c.maximum;
}

// The list is searched in order and the first symbol that fits wins, even if a later one is
// longer: "ab" beats "abc" when it stands first. To prefer longer sequences, the list has to hold
// them earlier.
TEST_F(SpritesTest, BMFontSymbolMatchTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::u16string_view> symbols;
        std::u16string_view text;
        int32_t offset;
        // The end of the usable text counted from its start, not the number of characters after
        // the offset. With offset 2 and length 3 only one character is left, so "cd" does not
        // match.
        int32_t textLength;
        int32_t matched;  // position in symbols, -1: none
    };
    // Lengths count UTF-16 units. The pair in the last row takes two, so "x" and the pair together
    // have a length of 3.
    const Case cases[] = {
        {"first in list order wins", {u"ab", u"abc"}, u"abcd", 0, 4, 0},
        {"longer first", {u"abc", u"ab"}, u"abcd", 0, 4, 0},
        {"at an offset", {u"cd"}, u"abcd", 2, 4, 0},
        {"longer than the rest", {u"de"}, u"abcd", 3, 4, -1},
        {"one character at the end", {u"d"}, u"abcd", 3, 4, 0},
        {"within textLength only", {u"cd"}, u"abcd", 2, 3, -1},
        {"differs at the end", {u"abd"}, u"abcd", 0, 4, -1},
        {"case counts", {u"AB"}, u"abcd", 0, 4, -1},
        {"empty sequence never matches", {u"", u"a"}, u"abcd", 0, 4, 1},
        {"offset at the length", {u"a"}, u"abcd", 4, 4, -1},
        {"no symbols", {}, u"abcd", 0, 4, -1},
        {"surrogate pair", {u"\U0001F600"}, u"x\U0001F600", 1, 3, 0},
    };
    for (const Case& c : cases)
    {
        Ref<sBMFont> font = managed::New<sBMFont>();
        // Added to the list directly, so the position in a row's symbols is also the position in
        // the font's list, which the check below relies on.
        for (std::u16string_view sequence : c.symbols)
        {
            Ref<sBMSymbol> symbol = managed::New<sBMSymbol>();
            symbol->sequence = FontText(sequence);
            font->symbols->Add(symbol);
        }
        Ref<sBMSymbol> matched = font->MatchSymbol(FontText(c.text), c.offset, c.textLength);
        EXPECT_EQ(matched.Get(), c.matched < 0 ? nullptr : (*font->symbols)[c.matched].Get()) << c.name;
    }
}

// The length is worked out on first use and kept. Changing the sequence of a symbol already used
// does not change the length that matching goes by.
TEST_F(SpritesTest, BMFontSymbolLengthIsCached)
{
    Ref<sBMFont> font = FontWithSymbols({u"", u"abc"});
    Ref<sBMSymbol> empty = (*font->symbols)[0];
    Ref<sBMSymbol> abc = (*font->symbols)[1];
    // The match has to pass the empty symbol first, so both symbols have had their length asked
    // for by now.
    EXPECT_EQ(font->MatchSymbol(FontText(u"abc"), 0, 3), abc);
    EXPECT_EQ(empty->cachedLength, 0);
    EXPECT_EQ(abc->cachedLength, 3);
    // The cache is the length from then on.
    abc->sequence = FontText(u"abcdef");
    // The sequence now has six characters, but the length from the earlier match still counts.
    EXPECT_EQ(abc->get_length(), 3);
    EXPECT_EQ(managed::New<sBMSymbol>()->get_length(), 0);
}

// The whole sequence has to be equal: with "ab" stored, neither its start "a" nor the longer "abc"
// finds it. Without the create flag a miss returns null and the list does not grow.
TEST_F(SpritesTest, BMFontGetSymbolFindsOrAppends)
{
    Ref<sBMFont> font = managed::New<sBMFont>();
    EXPECT_EQ(font->GetSymbol(FontText(u"ab"), false), nullptr);
    Ref<sBMSymbol> ab = font->GetSymbol(FontText(u"ab"), true);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->sequence->GetChars(), u"ab");
    EXPECT_EQ(ab->width + ab->height + ab->x + ab->y, 0);
    EXPECT_EQ(font->GetSymbol(FontText(u"ab"), true), ab);
    EXPECT_EQ(font->GetSymbol(FontText(u"a"), false), nullptr);
    EXPECT_EQ(font->GetSymbol(FontText(u"abc"), false), nullptr);
    EXPECT_EQ(font->symbols->GetCount(), 1);
}

// The text is read only when a symbol could fit in what remains, so the same bad offset may raise
// or pass depending on the lengths involved.
TEST_F(SpritesTest, BMFontBadSymbolInput)
{
    // Stored data with an absent symbol or one without a sequence: neither matches, nothing raises.
    Ref<sBMFont> font = managed::New<sBMFont>();
    font->symbols->Add(nullptr);
    font->symbols->Add(managed::New<sBMSymbol>());
    Ref<sBMSymbol> a = font->GetSymbol(FontText(u"a"), true);
    EXPECT_EQ(font->MatchSymbol(FontText(u"a"), 0, 1), a);
    // A null sequence equals that of the symbol that has none, at position 1. The absent entry
    // before it is passed over.
    EXPECT_EQ(font->GetSymbol(nullptr, false), (*font->symbols)[1]);

    const managed::Class* outOfRange = managed::FindExceptionClass("System", "IndexOutOfRangeException");
    const managed::Class* nullReference = managed::FindExceptionClass("System", "NullReferenceException");
    struct Case
    {
        const char* name;
        Ref<managed::String> text;
        int32_t offset;
        int32_t textLength;
        // Null means that the call finishes without raising.
        const managed::Class* raised;
    };
    // What remains is textLength minus offset, wrapped to int32. The largest minus the smallest
    // gives -1, so nothing fits and nothing is read; the smallest minus the largest gives 1, so
    // "a" seems to fit and the read at the huge offset raises. With offset 2 and length 3, one
    // character seems left, but the text ends at 2.
    const Case cases[] = {
        {"null text", nullptr, 0, 1, nullReference},
        {"negative offset", FontText(u"ab"), -1, 1, outOfRange},
        {"length past the text", FontText(u"ab"), 2, 3, outOfRange},
        {"remaining wraps negative", FontText(u"ab"), kFontIntMin, kFontIntMax, nullptr},
        {"remaining wraps positive", FontText(u"ab"), kFontIntMax, kFontIntMin, outOfRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedClass([&] { font->MatchSymbol(c.text, c.offset, c.textLength); }), c.raised) << c.name;
    // Without symbols nothing is read.
    EXPECT_EQ(managed::New<sBMFont>()->MatchSymbol(nullptr, -5, 0), nullptr);
}

// The names and flags are what loading and saving go by. The map, the list it was built over and
// the cached length are marked as not stored, since the font and its symbols work them out again
// on use.
TEST_F(SpritesTest, BMFontDeclaresItsStoredFields)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    namespace S = Game::SpriteStrings;
    const managed::Class* font = image->FindClass(Game::kSpritesNamespace, S::kFontClassName);
    const managed::Class* glyph = image->FindClass(Game::kSpritesNamespace, S::kGlyphClassName);
    const managed::Class* kerning = image->FindClass(Game::kSpritesNamespace, S::kKerningClassName);
    const managed::Class* symbol = image->FindClass(Game::kSpritesNamespace, S::kSymbolClassName);
    // Stops if a name leads to another class than the C++ type, as the field checks below would
    // then examine the wrong one.
    ASSERT_EQ(font, managed::ClassOf<sBMFont>());
    ASSERT_EQ(glyph, managed::ClassOf<sBMGlyph>());
    ASSERT_EQ(kerning, managed::ClassOf<sBMGlyph::Kerning>());
    ASSERT_EQ(symbol, managed::ClassOf<sBMSymbol>());
    for (const managed::Class* klass : {font, glyph, kerning, symbol})
        EXPECT_TRUE(klass->IsSerializable()) << klass->GetName();
    EXPECT_TRUE(kerning->IsValueType());
    struct Case
    {
        const managed::Class* klass;
        const char* field;
        // True for a field that is public and serialized, false for one that is neither; the
        // checks below test both flags.
        bool stored;
    };
    const Case cases[] = {
        {font, "legacyGlyphs", true},  {font, "auxiliaryReference", true}, {font, "glyphs", true},
        {font, "symbols", true},       {font, "size", true},               {font, "baseOffset", true},
        {font, "textureWidth", true},  {font, "textureHeight", true},      {font, "glyphMap", false},
        {font, "mappedGlyphs", false},
        {glyph, "kerning", true},      {glyph, "index", true},             {glyph, "channel", true},
        {glyph, "advance", true},      {kerning, "previousChar", true},    {kerning, "amount", true},
        {symbol, "sequence", true},    {symbol, "width", true},            {symbol, "cachedLength", false},
    };
    for (const Case& c : cases)
    {
        const managed::Field* field = c.klass->FindField(c.field);
        // The flags are read through this pointer, so a missing field has to end the test here.
        ASSERT_NE(field, nullptr) << c.field;
        const uint32_t flags = field->GetFlags();
        EXPECT_EQ((flags & managed::kFieldPublic) != 0, c.stored) << c.field;
        EXPECT_EQ((flags & managed::kFieldNotSerialized) != 0, !c.stored) << c.field;
    }
}

// Goes through the declared methods by name, as a caller without the C++ types would, and compares
// the results with direct calls on the same font.
TEST_F(SpritesTest, BMFontCallsThroughItsDeclaration)
{
    Ref<sBMFont> font = FontLoadedWith({FontGlyphOf(65, 7)});
    using managed::testing::CallValue;
    EXPECT_TRUE(CallValue(font.Get(), "get_isValid").boolean);
    EXPECT_EQ(CallValue(font.Get(), "get_glyphCount").int32, 1);
    // GetGlyph is called by name with one argument here and with two further down, so both forms
    // have to be declared.
    const Value one = CallValue(font.Get(), "GetGlyph", {Value::Int32(65)});
    ASSERT_EQ(one.kind, managed::ValueKind::Object);
    EXPECT_EQ(one.object.Get(), font->GetGlyph(65).Get());
    // A null result comes back as a value of kind None, not as an object value holding null.
    EXPECT_EQ(CallValue(font.Get(), "GetGlyph", {Value::Int32(66), Value::Boolean(false)}).kind,
              managed::ValueKind::None);
    // The direct calls use this as a static method of the class; by name it can be called through
    // an instance too.
    EXPECT_EQ(CallValue(font.Get(), "GetCollectionSize", {Value::Int32(256)}).int32, 65536);
    const Ref<sBMGlyph> glyph = font->GetGlyph(65);
    // The glyph is the font's own object, so the pair set by this call is there for the next one
    // to read.
    CallValue(glyph.Get(), "SetKerning", {Value::Int32(86), Value::Int32(-2)});
    EXPECT_EQ(CallValue(glyph.Get(), "GetKerning", {Value::Int32(86)}).int32, -2);
}
