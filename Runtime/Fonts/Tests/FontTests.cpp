/*
 * Builds font streams by hand, reads them into fonts, and compares what the fonts answer, write
 * back, log and hand to a remapper with tables of expected values. BuildFontStream turns a
 * StoredFont into bytes, so a test changes a field or two of the defaults and passes the result to
 * ReadObjectFromBytes, followed by PostLoad where older units have to be converted. Other tests
 * skip the stream and fill a font through its setters, with Entry making the glyph records. The
 * fixture destroys the fonts afterwards, but the player frame counter outlives a test and must be
 * put back by hand.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/Scene/PlayerFrameCounter.h"
#include "Runtime/Textures/Texture2D.h"

using namespace fonttest;

namespace
{
// Adds nothing to FontTest, which does the set-up and clean-up; it gives these tests a suite name
// of their own.
class FontAssetTest : public FontTest
{
};

// The part of a character entry that the stream holds. The size, style and last used frame of a
// CharacterInfo have no place here because they are not stored.
struct StoredEntry
{
    UInt32 index;
    Rectf uv, vert;
    float width;
    bool flipped;
};

// Defaults for a small static font. With the start offset of 32 that BuildFontStream writes, the
// two entries answer to code 65 ('A', index 33) and code 332 (index 300).
struct StoredFont
{
    SInt32 convertCase = 0;
    SInt32 textureID = 0;
    // A positive scale marks data already in pixel units. The negative values used in
    // OlderDataIsConvertedToPixelUnits make PostLoad rewrite the rectangles, widths and line
    // spacing.
    float pixelScale = 0.1f;
    float lineSpacing = 14.5f;
    float fontSize = 12.0f;
    std::vector<StoredEntry> entries = {
        {33, Rectf(0.1f, 0.2f, 0.3f, -0.4f), Rectf(1, -2, 8, -10), 9.0f, true},
        {300, Rectf(0.5f, 0.5f, 0.25f, -0.25f), Rectf(0, -1, 6, -7), 7.0f, false},
    };
    std::vector<std::string> names = {"Tiny"};
};

// A font stream laid out field by field: 44-byte character entries and
// 8-byte kerning pairs.
dynamic_array<UInt8> BuildFontStream(const StoredFont& f, size_t* entriesAt = nullptr, size_t* kerningAt = nullptr)
{
    // The order of the writes below is the format: the fields carry no names or tags, so one value
    // too many or too few shifts everything after it. TypeTreeNamesEveryFieldWithItsFlags lists
    // the same order by name.
    StreamBytes s;
    s.String("Tiny");
    // Start offset, kerning factor, line spacing, character spacing, character padding, case
    // conversion and an empty default material. With the 8 bytes of the name before them, the
    // entry count starts at byte 40.
    s.Int(32).Float(1.0f).Float(f.lineSpacing).Int(1).Int(0).Int(f.convertCase).Reference(0);
    if (entriesAt)
        *entriesAt = s.Size();
    s.Int(SInt32(f.entries.size()));
    for (const StoredEntry& e : f.entries)
    {
        s.UInt(e.index);
        s.Float(e.uv.x).Float(e.uv.y).Float(e.uv.width).Float(e.uv.height);
        s.Float(e.vert.x).Float(e.vert.y).Float(e.vert.width).Float(e.vert.height);
        // The flag takes one byte and Align pads it with three, which brings an entry to 4 + 16 +
        // 16 + 4 + 4 = 44 bytes.
        s.Float(e.width).Byte(e.flipped ? 1 : 0).Align();
    }
    s.Reference(f.textureID);
    if (kerningAt)
        *kerningAt = s.Size();
    // Two pairs, each made of two 16-bit characters and a float. They are already a multiple of
    // four bytes long, so no padding follows.
    s.Int(2).UShort('A').UShort('V').Float(-1.5f).UShort('T').UShort('o').Float(-0.75f);
    s.Float(f.pixelScale);
    s.Int(0);                                         // no font data
    s.Float(f.fontSize).Float(11.0f).UInt(0);         // size, ascent, default style
    s.Int(SInt32(f.names.size()));
    for (const std::string& name : f.names)
        s.String(name);
    s.Int(0);                                         // no fallback fonts
    s.Int(0);                                         // rendering mode
    return s.Get();
}

// Derives the rectangles from the advance, so that entries with different widths can also be told
// apart by their geometry. A width of 5 gives vert (0, 0, 5, -5) and uv x 0.05.
CharacterInfo Entry(UInt32 index, float width, SInt32 size = 0, UInt32 style = 0)
{
    CharacterInfo e;
    e.index = index;
    e.width = width;
    e.size = size;
    e.style = style;
    e.vert = Rectf(0, 0, width, -width);
    e.uv = Rectf(width / 100.0f, 0, 0.1f, -0.1f);
    return e;
}
} // namespace

TEST_F(FontAssetTest, StaticFontReadsTheHandBuiltStreamAndWritesItBackByteForByte)
{
    size_t entriesAt = 0, kerningAt = 0;
    const dynamic_array<UInt8> stream = BuildFontStream(StoredFont(), &entriesAt, &kerningAt);
    // 4 + 88 + 8 = 100 bytes. Checking the builder first keeps a layout mistake in the test from
    // looking like a reader error.
    EXPECT_EQ(kerningAt - entriesAt, 4u + 2u * 44u + 8u); // count, two entries, the texture reference
    Font& font = MakeFont();
    ReadObjectFromBytes(font, stream);
    font.PostLoad(1);

    EXPECT_STREQ("Tiny", font.GetName());
    EXPECT_EQ(32, font.GetAsciiStartOffset());
    EXPECT_EQ(12, font.GetFontSize());
    EXPECT_FLOAT_EQ(11.0f, font.GetAscent());
    ASSERT_EQ(2u, font.GetCharacterInfo().size());
    const CharacterInfo& a = font.GetCharacterInfo()[0];
    EXPECT_EQ(33u, a.index);
    EXPECT_TRUE(a.flipped);
    EXPECT_EQ(0, a.size); // never stored: entries start empty
    EXPECT_EQ(Rectf(1, -2, 8, -10), a.vert);
    ASSERT_EQ(2u, font.GetKerningValues().size());
    EXPECT_FLOAT_EQ(-1.5f, font.GetKerningValues().at(KerningPair('A', 'V')));
    EXPECT_FLOAT_EQ(-0.75f, font.GetKerningValues().at(KerningPair('T', 'o')));
    // 'A' is 65, less the offset of 32 is index 33, whose stored width is 9. The kerning factor of
    // 1 leaves it unchanged.
    EXPECT_FLOAT_EQ(9.0f, font.GetAdvanceWidth('A', 0, 0));
    EXPECT_FLOAT_EQ(7.0f, font.GetAdvanceWidth(332, 0, 0)); // index 300: the sorted entries

    // Writing after PostLoad and the lookups also shows that neither of them altered a stored
    // field of this static font.
    const dynamic_array<UInt8> written = WriteObjectToBytes(font);
    ASSERT_EQ(stream.size(), written.size());
    EXPECT_EQ(0, std::memcmp(stream.data(), written.data(), stream.size()));
}

// The stream holds the size as a float while the font answers with an integer. A plain cast of NaN
// or of a value beyond the integer range is undefined in C++, so those inputs have fixed results
// here.
TEST_F(FontAssetTest, StoredFontSizeIsTruncatedTowardZeroAndSaturated)
{
    const struct
    {
        float stored;
        SInt32 size;
    } rows[] = {
        {12.9f, 12}, {-12.9f, -12}, {std::numeric_limits<float>::quiet_NaN(), 0}, {3.0e9f, 2147483647},
        {-3.0e9f, -2147483647 - 1}, {16.0f, 16},
    };
    for (const auto& row : rows)
    {
        StoredFont stored;
        stored.fontSize = row.stored;
        Font& font = MakeFont();
        ReadObjectFromBytes(font, BuildFontStream(stored));
        EXPECT_EQ(row.size, font.GetFontSize()) << row.stored;
    }
}

TEST_F(FontAssetTest, DynamicFontWritesNoEntriesAndDropsStoredOnes)
{
    StoredFont stored;
    stored.convertCase = kDynamicFontConvertCase;
    Font& font = MakeFont();
    // The two stored entries still have to be consumed from the stream although the font keeps
    // neither, or the texture and all later fields would be read from the wrong place.
    ReadObjectFromBytes(font, BuildFontStream(stored));
    EXPECT_TRUE(font.IsDynamic());
    EXPECT_TRUE(font.GetCharacterInfo().empty());

    // Puts a glyph in memory so that the write below has something to leave out. Without it, an
    // empty list would prove nothing about writing.
    font.AddCharacterInfoEntry(Rectf(), Rectf(0, 0, 5, -5), 5.0f, 'A', false, 0, 0);
    ASSERT_EQ(1u, font.GetCharacterInfo().size());
    StoredFont expected = stored;
    // The expected stream differs from the one read in its entry list alone: a count of 0 and 88
    // bytes less.
    expected.entries.clear();
    const dynamic_array<UInt8> written = WriteObjectToBytes(font);
    const dynamic_array<UInt8> want = BuildFontStream(expected);
    ASSERT_EQ(want.size(), written.size());
    EXPECT_EQ(0, std::memcmp(want.data(), written.data(), want.size()));
}

TEST_F(FontAssetTest, TypeTreeNamesEveryFieldWithItsFlags)
{
    Font& font = MakeFont();
    TypeTree tree;
    // Describes the fields without any stream data, so a font fresh from code is enough.
    TypeTreeBuilder builder(tree, 0);
    font.TransferTypeTree(builder);
    EXPECT_EQ("Font", tree.m_Type);
    EXPECT_EQ(4, tree.m_Version);
    const struct
    {
        const char* path;
        const char* type;
        // Bit 0 of the node's flags. It is compared for top-level fields; the zeros in rows with a
        // dotted path are placeholders that the loop does not check.
        UInt32 hidden;
    } rows[] = {
        {"m_AsciiStartOffset", "int", 0},         {"m_Kerning", "float", 0},
        {"m_LineSpacing", "float", 0},            {"m_CharacterSpacing", "int", 0},
        {"m_CharacterPadding", "int", 0},         {"m_ConvertCase", "int", 0},
        {"m_DefaultMaterial", "PPtr<Material>", 0}, {"m_CharacterRects", "vector", 0},
        {"m_CharacterRects.Array.data", "CharacterInfo", 0}, {"m_CharacterRects.Array.data.uv", "Rectf", 0},
        {"m_CharacterRects.Array.data.flipped", "bool", 0}, {"m_Texture", "PPtr<Texture>", 1},
        {"m_KerningValues", "map", 1},            {"m_KerningValues.Array.data", "pair", 0},
        {"m_KerningValues.Array.data.first", "pair", 0}, {"m_KerningValues.Array.data.first.first", "UInt16", 0},
        {"m_KerningValues.Array.data.second", "float", 0}, {"m_PixelScale", "float", 1},
        {"m_FontData", "vector", 1},              {"m_FontData.Array.data", "char", 0},
        {"m_FontSize", "float", 1},               {"m_Ascent", "float", 1},
        {"m_DefaultStyle", "unsigned int", 1},    {"m_FontNames", "vector", 1},
        {"m_FontNames.Array.data", "string", 0},  {"m_FallbackFonts", "vector", 1},
        {"m_FallbackFonts.Array.data", "PPtr<Font>", 0}, {"m_FontRenderingMode", "int", 0},
    };
    for (const auto& row : rows)
    {
        const TypeTree* node = TypeTree::FindByPath(tree, row.path);
        // Stops the test at a missing path, since the lines below dereference the node.
        ASSERT_NE(nullptr, node) << row.path;
        EXPECT_EQ(row.type, node->m_Type) << row.path;
        if (std::strchr(row.path, '.') == nullptr) // children carry their field's flags
            EXPECT_EQ(row.hidden, node->m_MetaFlag & 1u) << row.path;
    }
    EXPECT_EQ(2, TypeTree::FindByPath(tree, "m_CharacterRects.Array.data")->m_Version);
    // The one-byte flag ends an entry, so the reader must skip the padding that BuildFontStream
    // writes with Align.
    EXPECT_NE(0u, TypeTree::FindByPath(tree, "m_CharacterRects.Array.data.flipped")->m_MetaFlag & kFieldFlagAlignAfter);
    EXPECT_NE(0u, TypeTree::FindByPath(tree, "m_PixelScale")->m_MetaFlag & kFieldFlagAlignAfter);
    // Field order of the stream.
    std::vector<std::string> order;
    for (const TypeTree& child : tree.m_Children)
        order.push_back(child.m_Name);
    // A reordered field would still pass the path checks above, yet would break the reading of
    // stored data. The whole list is therefore compared, including m_Name at the front.
    const std::vector<std::string> want = {"m_Name", "m_AsciiStartOffset", "m_Kerning", "m_LineSpacing",
        "m_CharacterSpacing", "m_CharacterPadding", "m_ConvertCase", "m_DefaultMaterial", "m_CharacterRects",
        "m_Texture", "m_KerningValues", "m_PixelScale", "m_FontData", "m_FontSize", "m_Ascent", "m_DefaultStyle",
        "m_FontNames", "m_FallbackFonts", "m_FontRenderingMode"};
    EXPECT_EQ(want, order);
}

// A negative pixel scale in the stream stands for data measured in fractions of the texture width.
// PostLoad replaces it with 1 / width, or with 1 when no texture is referenced, and divides the
// measures by the new scale.
TEST_F(FontAssetTest, OlderDataIsConvertedToPixelUnits)
{
    Texture2D& texture = Track(CreateObjectFromCode<Texture2D>());
    // Width and height differ on purpose: a conversion that took the height would give 1/64 and
    // fail.
    ASSERT_TRUE(texture.InitTexture(256, 64, kTexFormatAlpha8, 0));
    const struct
    {
        SInt32 textureID;
        float stored;
        // In the first row the factor is 256, so the width 0.5 becomes 128 and the line spacing
        // 0.25 becomes 64. In the second row the factor is 1 and both stay as stored.
        float scale;
    } rows[] = {{texture.GetInstanceID(), -1.0f, 1.0f / 256.0f}, {0, -2.0f, 1.0f}};
    for (const auto& row : rows)
    {
        StoredFont stored;
        stored.textureID = row.textureID;
        stored.pixelScale = row.stored;
        stored.lineSpacing = 0.25f;
        stored.entries[0].width = 0.5f;
        Font& font = MakeFont();
        ReadObjectFromBytes(font, BuildFontStream(stored));
        font.PostLoad(1);
        EXPECT_FLOAT_EQ(row.scale, font.GetPixelScale());
        // The two entries were stored with different rectangles and end with the same one, (0, 0,
        // 256, -256) in the first row, so the stored rectangle plays no part in the result.
        for (const CharacterInfo& entry : font.GetCharacterInfo())
            EXPECT_EQ(Rectf(0, 0, 1.0f / row.scale, -1.0f / row.scale), entry.vert);
        EXPECT_FLOAT_EQ(0.5f / row.scale, font.GetCharacterInfo()[0].width);
        EXPECT_FLOAT_EQ(0.25f / row.scale, font.GetLineSpacing());
    }
}

// The index is the code after case conversion, less the start offset. Modes 1 and 2 convert to
// upper and lower case and cut the code to a signed char first; mode 0 and the dynamic mode keep
// the full code.
TEST_F(FontAssetTest, CharacterIndexFollowsCaseConversionAndOffset)
{
    const struct
    {
        SInt32 convertCase;
        UInt32 code;
        // Mode 2 turns 0x141 into 0x41, 'A', then 'a', and 97 - 32 gives 65. Code 200 becomes -56
        // as a signed char, and -56 - 32 = -88 wraps around to a large unsigned index.
        UInt32 index;
    } rows[] = {
        {2, 'A', 65},  {2, 'a', 65},   {2, 0x141, 65}, {2, 200, UInt32(-56 - 32)},
        {1, 'a', 33},  {1, 'A', 33},   {0, 0x141, 0x141 - 32}, {kDynamicFontConvertCase, 'a', 65},
    };
    for (const auto& row : rows)
    {
        Font& font = MakeFont();
        font.SetAsciiStartOffset(32);
        font.SetConvertCase(row.convertCase);
        EXPECT_EQ(row.index, font.GetCharacterIndex(row.code)) << row.convertCase << " " << row.code;
    }
}

// Low indices are answered from a table with one slot per index, higher ones from sorted entries.
// The start offset is 0 here, so codes and indices are the same.
TEST_F(FontAssetTest, LookupUsesTheDirectTableAndTheSortedEntries)
{
    Font& font = MakeFont();
    // Asking for size 12 is then the same as asking for size 0, which is why the row for code 300
    // at size 12 succeeds on a static font.
    font.SetFontSize(12);
    dynamic_array<CharacterInfo> entries(kMemFont);
    entries.push_back(Entry(0xFFFFFFFFu, 3.0f)); // index by position: 0
    entries.push_back(Entry(0xFFFFFFFFu, 4.0f)); // 1
    entries.push_back(Entry(300, 5.0f));
    entries.push_back(Entry(7, 0.0f));          // zero advance: missing
    entries.push_back(Entry(1, 6.0f));          // a later direct entry replaces the slot
    // Must come after the list is complete: this call replaces the 0xFFFFFFFF indices with
    // positions and makes the entries available to lookups.
    font.SetCharacterInfo(entries);
    EXPECT_EQ(0u, font.GetCharacterInfo()[0].index);
    EXPECT_EQ(1u, font.GetCharacterInfo()[1].index);

    const struct
    {
        UInt32 code;
        int size;
        bool has;
        // Code 1 expects 6 and not 4 because the fifth entry takes over the slot of the second.
        // Code 299 is the near miss: a search that stopped at the next higher entry, 300, without
        // comparing would report it as present.
        float advance;
    } rows[] = {{0, 0, true, 3.0f}, {1, 0, true, 6.0f}, {300, 0, true, 5.0f}, {300, 12, true, 5.0f},
                {7, 0, false, 0.0f}, {8, 0, false, 0.0f}, {299, 0, false, 0.0f}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.has, font.HasCharacterInTexture(row.code, row.size, 0)) << row.code;
        EXPECT_FLOAT_EQ(row.advance, font.GetAdvanceWidth(row.code, row.size, 0)) << row.code;
    }
    Rectf vert, uv;
    // Starts as true so that the check after the miss shows the call clearing it, not leaving it
    // alone.
    bool flipped = true;
    font.GetCharacterRenderInfo(8, 0, 0, vert, uv, flipped);
    EXPECT_EQ(Rectf(), vert);
    EXPECT_FALSE(flipped);
    font.GetCharacterRenderInfo(300, 0, 0, vert, uv, flipped);
    EXPECT_EQ(Rectf(0, 0, 5, -5), vert);
    EXPECT_TRUE(font.HasCharacter(300));
    // Index 7 has an entry, but its advance of zero makes it count as absent here as well.
    EXPECT_FALSE(font.HasCharacter(7));
}

// The font keeps its entries in a list and again in its lookup structures. A hit has to update the
// list too, which is where this test reads the frame from.
TEST_F(FontAssetTest, AFoundEntryIsMarkedUsedInBothCopies)
{
    Font& font = MakeDynamicFont(kLiberationSans, {}, 16);
    // Entries take the current frame when added, so 41 below means added but not found since.
    SetPlayerFrameCounterForTests(41);
    font.AddCharacterInfoEntry(Rectf(), Rectf(0, 0, 5, -5), 5.0f, 'A', false, 16, 0);  // own size: direct
    font.AddCharacterInfoEntry(Rectf(), Rectf(0, 0, 5, -5), 7.0f, 'A', false, 20, 1);  // sorted
    font.AddCharacterInfoEntry(Rectf(), Rectf(0, 0, 5, -5), 9.0f, 'A', false, 20, 1);  // same key: first stays
    // The first entry was added with size 16, the font's own size, and is kept as size 0. Requests
    // for 0 and 16 therefore share one key.
    EXPECT_EQ(0, font.GetCharacterInfo()[0].size);
    SetPlayerFrameCounterForTests(90);
    EXPECT_TRUE(font.HasCharacterInTexture('A', 0, 0));
    EXPECT_TRUE(font.HasCharacterInTexture('A', 20, 1));
    // Style is part of the key: the glyph stored at size 20 has style 1, so the plain style at
    // that size is a miss.
    EXPECT_FALSE(font.HasCharacterInTexture('A', 20, 0));
    EXPECT_EQ(90, font.GetCharacterInfo()[0].lastUsedInFrame);
    EXPECT_EQ(90, font.GetCharacterInfo()[1].lastUsedInFrame);
    // The third entry repeats the key of the second, so lookups never reach it and its frame stays
    // at 41. The advance of 7 below, not 9, shows the same.
    EXPECT_EQ(41, font.GetCharacterInfo()[2].lastUsedInFrame);
    EXPECT_FLOAT_EQ(7.0f, font.GetAdvanceWidth('A', 20, 1));
    // Kerning multiplies the stored advance: 5 * 2 = 10.
    font.SetKerning(2.0f);
    EXPECT_FLOAT_EQ(10.0f, font.GetAdvanceWidth('A', 0, 0));
    // The counter is not part of the fixture, so later tests would otherwise see frame 90.
    SetPlayerFrameCounterForTests(0);
}

// Spacing scales with the requested size over the font's own, so 20 at size 16 gives 20 * 8 / 16 =
// 10 at size 8. A requested size of 0, or a font size of 0, returns the spacing unscaled.
TEST_F(FontAssetTest, LineSpacingAndTheSizeForALineHeight)
{
    Font& font = MakeFont();
    font.SetLineSpacing(20.0f);
    const struct
    {
        int fontSize, size;
        float spacing;
    } rows[] = {{16, 0, 20.0f}, {16, 8, 10.0f}, {16, 32, 40.0f}, {0, 8, 20.0f}};
    for (const auto& row : rows)
    {
        font.SetFontSize(row.fontSize);
        EXPECT_FLOAT_EQ(row.spacing, font.GetLineSpacing(row.size)) << row.fontSize << " " << row.size;
    }
    font.SetFontSize(16);
    // The inverse calculation: 16 * 30 / 20 = 24.
    EXPECT_FLOAT_EQ(24.0f, font.GetFontSizeForLineHeight(30.0f));
    font.SetLineSpacing(0.0f); // no spacing: no size, not a division by zero
    EXPECT_EQ(0.0f, font.GetFontSizeForLineHeight(30.0f));
}

TEST_F(FontAssetTest, MessagesAreReportedExactly)
{
    const struct
    {
        const char* message;
        // The lambdas capture nothing, so they convert to plain function pointers and each row can
        // carry its own trigger.
        void (*provoke)(Font& font);
    } rows[] = {
        {"Font size and style overrides are only supported for dynamic fonts.",
         [](Font& font) { EXPECT_FALSE(font.HasCharacterInTexture('A', 0, kFontStyleBold)); }},
        {"Font.names can only be set for dynamic fonts.", [](Font& font) { font.SetFontNames({"Other"}); }},
        {"Font does not contain font names!",
         [](Font& font) {
             font.SetConvertCase(kDynamicFontConvertCase);
             // A dynamic font without names gets "Arial" as its list in PostLoad, besides the
             // message.
             font.PostLoad(1);
             EXPECT_EQ(std::vector<EngineString>{"Arial"}, font.GetFontNames());
         }},
    };
    for (const auto& row : rows)
    {
        Font& font = MakeFont();
        // Created after the font, so the list below holds what the trigger logged. Comparing the
        // whole list also fails on a repeated or additional error.
        LogCapture log;
        row.provoke(font);
        EXPECT_EQ(std::vector<std::string>{row.message}, Errors(log));
    }
}

// A size or style override on a static font is an error but not a miss: the caller still gets the
// advance of the plain glyph, 8.
TEST_F(FontAssetTest, StaticFontAnswersAnOverrideWithTheNormalGlyph)
{
    Font& font = MakeFont();
    dynamic_array<CharacterInfo> entries(kMemFont);
    entries.push_back(Entry(65, 8.0f));
    font.SetCharacterInfo(entries);
    LogCapture log;
    EXPECT_FLOAT_EQ(8.0f, font.GetAdvanceWidth('A', 30, 3));
    // Size 30 and style 3 are both overrides, yet one call logs one error.
    EXPECT_EQ(1u, Errors(log).size());
}

// Glyphs already in the texture belong to the old font list, so a real change of names drops them.
TEST_F(FontAssetTest, ChangedFontNamesResetTheDynamicTexture)
{
    Font& font = MakeDynamicFont(kLiberationSans, {"Liberation Sans", "Arial"});
    const std::vector<EngineString> names = font.GetFontNames();
    font.AddCharacterInfoEntry(Rectf(), Rectf(), 5.0f, 'A', false, 0, 0);
    font.SetFontNames(names);
    EXPECT_EQ(1u, font.GetCharacterInfo().size()); // the same list: nothing happens
    // The same two names in another order count as a change, because the lists are compared in
    // sequence.
    font.SetFontNames({"Arial", "Liberation Sans"});
    EXPECT_TRUE(font.GetCharacterInfo().empty());
    EXPECT_EQ((std::vector<EngineString>{"Arial", "Liberation Sans"}), font.GetFontNames());
}

// Remapping must reach each object reference the font stores, or a reference left out would keep
// pointing to an old id.
TEST_F(FontAssetTest, RemappingVisitsTheMaterialTheTextureAndEveryFallback)
{
    struct Recorder : GenerateIDFunctor
    {
        SInt32 GenerateInstanceID(SInt32 id, UInt32 flags) override
        {
            // Keeps the hidden bit with the id. The material reports 0, the texture and both
            // fallbacks 1, matching the top-level flags in the type tree test.
            seen.push_back({id, flags & kFieldFlagHidden});
            return id + 1000;
        }
        std::vector<std::pair<SInt32, UInt32>> seen;
    };
    Font& font = MakeFont();
    font.SetMaterial(PPtr<Material>(11));
    font.SetTexture(PPtr<Texture>(12));
    dynamic_array<PPtr<Font>> fallbacks(kMemFont);
    fallbacks.push_back(PPtr<Font>(13));
    fallbacks.push_back(PPtr<Font>(14));
    font.SetFallbackFonts(fallbacks);
    const struct
    {
        bool writeBack;
        // The pass without write-back has to come first: both passes use the same font and expect
        // to see ids 11 to 14, which the second pass then replaces with 1011 to 1014.
        SInt32 material, texture, first, second;
    } rows[] = {{false, 11, 12, 13, 14}, {true, 1011, 1012, 1013, 1014}};
    for (const auto& row : rows)
    {
        Recorder recorder;
        ReferenceRemapper remapper(0, row.writeBack);
        remapper.SetFunctor(&recorder);
        font.TransferRemap(remapper);
        const std::vector<std::pair<SInt32, UInt32>> want = {{11, 0}, {12, 1}, {13, 1}, {14, 1}};
        EXPECT_EQ(want, recorder.seen);
        EXPECT_EQ(row.material, font.GetMaterial().GetInstanceID());
        EXPECT_EQ(row.texture, font.GetTexture().GetInstanceID());
        EXPECT_EQ(row.first, font.GetFallbackFonts()[0].GetInstanceID());
        EXPECT_EQ(row.second, font.GetFallbackFonts()[1].GetInstanceID());
    }
    // The ids are made up and belong to no objects of this test, so the references are cleared
    // before the fixture destroys the font.
    font.SetMaterial(PPtr<Material>());
    font.SetTexture(PPtr<Texture>());
    font.SetFallbackFonts(dynamic_array<PPtr<Font>>(kMemFont));
}

// Nothing is asserted about the values read. The test passes when reading, post-loading and the
// queries get through each damaged stream without crashing or hanging.
TEST_F(FontAssetTest, TruncatedAndDamagedStreamsReadWithoutHarm)
{
    const dynamic_array<UInt8> stream = BuildFontStream(StoredFont());
    LogCapture log; // the reader's corrupt-data reports
    // Steps of three drift across the four-byte fields, so cuts land inside values as well as
    // between them.
    for (size_t cut = 0; cut < stream.size(); cut += 3)
    {
        for (int damage = 0; damage < 2; ++damage)
        {
            dynamic_array<UInt8> bytes(kMemTempAlloc);
            bytes.assign(stream.begin(), stream.begin() + cut);
            // Flips bits in a byte near the middle. At cut 84 that is byte 42, inside the entry
            // count, which turns from 2 into 10813442 while less than one whole entry follows. The
            // check on cut avoids indexing an empty array.
            if (damage && cut > 0)
                bytes[cut / 2] ^= 0xA5;
            Font& font = MakeFont();
            ReadObjectFromBytes(font, bytes);
            font.PostLoad(1);
            // Adding 0u makes 'A' an unsigned int, as the list needs a single element type. Code 0
            // lies below the stored offset of 32, so its index wraps around, and 0xFFFF is far
            // past both entries.
            for (UInt32 code : {0u, 'A' + 0u, 332u, 0xFFFFu})
            {
                font.HasCharacterInTexture(code, 0, 0);
                font.GetAdvanceWidth(code, 0, 0);
            }
            font.GetLineSpacing(13);
            font.GetFontSizeForLineHeight(10.0f);
        }
    }
}
