/*
 * Tests a dynamic font from its data to the drawn glyph: which faces are opened under which names
 * and styles, how a character is transformed and rasterized, and how many FreeType blocks stay in
 * use. Expected pixels come from RenderReference, which draws the same character with a separate
 * FreeType library, while Render gathers what the font itself returns. The engine's library and
 * block count are global, so memory checks compare counts with an earlier one, and the tests that
 * install hooks or restart the engine put the usual state back before they end.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Fonts/FontEngine.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"

using namespace fonttest;

namespace
{
// FreeType's own answer, from a library of its own on the system allocator.
struct Reference
{
    std::vector<UInt8> bytes;
    unsigned width = 0, rows = 0;
    int pitch = 0, left = 0, top = 0;
    // In 26.6 fixed point, so 64 units make one pixel, unlike the whole-pixel left and top.
    FT_Pos horiAdvance = 0;
};

// The checks here are EXPECT because ASSERT needs a function that returns void. The default matrix
// is the identity in 16.16 fixed point, where 0x10000 is 1.0.
Reference RenderReference(const dynamic_array<char>& data, UInt32 code, int size, FT_Int32 loadFlags,
                          FT_Fixed xx = 0x10000, FT_Fixed xy = 0)
{
    Reference ref;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(0, FT_Init_FreeType(&library));
    EXPECT_EQ(0, FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()), 0, &face));
    // FreeType computes x' = xx * x + xy * y. With xx 0x14000 (1.25) and xy 0x4000 (0.25) the
    // point (4, 8) moves to x = 5 + 2 = 7. The transform is applied while a glyph loads, so it
    // must be set before FT_Load_Glyph.
    FT_Matrix m = {xx, xy, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
    // The size is in 1/64 points, and at 72 dpi one point is one pixel, so 16 * 64 gives 16
    // pixels. The zero width means the same as the height.
    EXPECT_EQ(0, FT_Set_Char_Size(face, 0, size * 64, 72, 72));
    EXPECT_EQ(0, FT_Load_Glyph(face, FT_Get_Char_Index(face, code), loadFlags));
    EXPECT_EQ(0, FT_Render_Glyph(face->glyph, FT_Render_Mode(FT_LOAD_TARGET_MODE(loadFlags))));
    const FT_Bitmap& b = face->glyph->bitmap;
    ref.width = b.width;
    ref.rows = b.rows;
    ref.pitch = b.pitch;
    ref.left = face->glyph->bitmap_left;
    ref.top = face->glyph->bitmap_top;
    ref.horiAdvance = face->glyph->metrics.horiAdvance;
    // The buffer belongs to the face's glyph slot, so the pixels are copied before FT_Done_Face.
    // Rows are pitch bytes apart, and the product needs a pitch that is not negative.
    ref.bytes.assign(b.buffer, b.buffer + size_t(b.rows) * size_t(b.pitch));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ref;
}

// The starting values are ones no test expects, so an output that RenderGlyph leaves unwritten
// fails the comparison instead of passing as zero.
struct Glyph
{
    // Borrowed from the font and not freed here; call Bytes while the font still keeps these
    // pixels.
    const UInt8* bitmap = nullptr;
    unsigned width = 99, rows = 99;
    int pitch = 99;
    Rectf vert = Rectf(-1, -1, -1, -1);
    float advance = -1.0f;
    std::vector<UInt8> Bytes() const
    {
        return bitmap ? std::vector<UInt8>(bitmap, bitmap + size_t(rows) * size_t(pitch)) : std::vector<UInt8>();
    }
};

// A size of 0 stands for the font's own size, which is 16 for the fonts in these tests.
Glyph Render(Font& font, UInt32 code, int size = 0, UInt32 style = 0)
{
    Glyph g;
    g.bitmap = font.RenderGlyph(code, size, style, g.width, g.rows, g.pitch, g.vert, g.advance);
    return g;
}

// The font file with its naming table hidden: the face has no family name.
dynamic_array<char> WithoutNames(const char* path)
{
    dynamic_array<char> data = ReadFile(path);
    // The table count is a big-endian 16-bit number at offset 4, so bytes 0x00 0x12 mean 18
    // tables. The UInt8 casts stop a signed char from being sign-extended. The 16-byte table
    // records start at offset 12 with their four-letter tag, and changing its first letter makes
    // "xame", which FreeType doesn't look up.
    const unsigned tables = (UInt8(data[4]) << 8) | UInt8(data[5]);
    for (unsigned i = 0; i < tables; ++i)
        if (std::memcmp(&data[12 + 16 * i], "name", 4) == 0)
            data[12 + 16 * i] = 'x';
    return data;
}

class BuiltinFontHooks : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        return classID == kFontClassID && std::strcmp(fileName, "Arial.ttf") == 0 ? font : nullptr;
    }
    // Not owned. While it is null, the lookup answers null for "Arial.ttf" as well.
    Font* font = nullptr;
};

class FontEngineTest : public FontTest
{
protected:
    // PostLoad comes last because it opens the face from the data set before it.
    Font& MakeNamelessFont()
    {
        Font& font = MakeFont();
        font.SetConvertCase(kDynamicFontConvertCase);
        font.SetFontSize(16);
        font.SetFontData(WithoutNames(kLiberationSans));
        font.PostLoad(1);
        return font;
    }
};
} // namespace

TEST_F(FontEngineTest, GlyphMatchesFreeTypesOwnAnswer)
{
    Font& font = MakeDynamicFont(kLiberationSans);
    font.SetAscent(3.0f);
    const Reference ref = RenderReference(ReadFile(kLiberationSans), 'A', 16, FT_LOAD_NO_HINTING);
    const Glyph g = Render(font, 'A');
    ASSERT_NE(nullptr, g.bitmap);
    EXPECT_EQ(ref.width, g.width);
    EXPECT_EQ(ref.rows, g.rows);
    EXPECT_EQ(ref.pitch, g.pitch);
    EXPECT_EQ(ref.bytes, g.Bytes());
    // The vertical place is measured from the ascent, so a top of 12 with an ascent of 3 gives y =
    // 9. The height is negative because the rectangle starts at the top edge and runs down.
    EXPECT_EQ(Rectf(float(ref.left), float(ref.top) - 3.0f, float(ref.width), -float(ref.rows)), g.vert);
    EXPECT_EQ(683, ref.horiAdvance);
    // 683 / 64 is 10.67 pixels, which the engine rounds to 11.
    EXPECT_FLOAT_EQ(11.0f, g.advance);
}

TEST_F(FontEngineTest, CharacterSizeIsTheSizeInPixels)
{
    Font& font = MakeDynamicFont(kLiberationSans);
    // The face is fetched once and its metrics are read after each Render, which shows that
    // rendering sets the size on this same face.
    FT_Face face = font.GetFaceTable().at(FontFaceKey("Liberation Sans", 0));
    const struct
    {
        int size;
        int ppem;
    } rows[] = {{12, 12}, {0, 16}, {40, 40}, {-5, 1}}; // FreeType takes sizes below one pixel as one
    for (const auto& row : rows)
    {
        Render(font, 'A', row.size);
        EXPECT_EQ(row.ppem, face->size->metrics.y_ppem) << row.size;
    }
}

TEST_F(FontEngineTest, SpaceHasAnAdvanceButNoBitmap)
{
    Font& font = MakeDynamicFont(kLiberationSans);
    const Glyph g = Render(font, ' ');
    EXPECT_EQ(nullptr, g.bitmap);
    EXPECT_EQ(0u, g.width);
    EXPECT_EQ(0u, g.rows);
    EXPECT_FLOAT_EQ(4.0f, g.advance); // 569 / 2048 em at 16
}

// Mode 3 and the unknown modes give the same flags, so the logged error is what tells them apart.
// The capture is made anew for each row to keep errors from carrying over.
TEST_F(FontEngineTest, RenderingModesSelectLoadFlags)
{
    const struct
    {
        int mode;
        FT_Int32 flags;
        bool unknown;
    } rows[] = {{0, FT_LOAD_NO_HINTING, false}, {1, FT_LOAD_DEFAULT, false}, {2, FT_LOAD_TARGET_MONO, false},
                {3, FT_LOAD_NO_HINTING, false}, {4, FT_LOAD_NO_HINTING, true}, {-1, FT_LOAD_NO_HINTING, true}};
    for (const auto& row : rows)
    {
        LogCapture log;
        EXPECT_EQ(row.flags, GetFreeTypeLoadFlags(row.mode)) << row.mode;
        EXPECT_EQ(row.unknown ? std::vector<std::string>{"Unknown font rendering mode."} : std::vector<std::string>{},
                  Errors(log));
    }
}

// FreeType packs monochrome pixels eight to a byte, while the font must hand out one byte per
// pixel. Packed data such as 0xF0 would fail the first check; the second is needed because all_of
// also holds for an empty or blank bitmap.
TEST_F(FontEngineTest, MonochromeModeGivesOnlyFullAndEmptyCoverage)
{
    Font& font = MakeDynamicFont(kLiberationSans);
    font.SetFontRenderingMode(kFontRenderingHintedRaster);
    const Glyph g = Render(font, 'A');
    ASSERT_NE(nullptr, g.bitmap);
    const std::vector<UInt8> bytes = g.Bytes();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](UInt8 b) { return b == 0 || b == 255; }));
    EXPECT_NE(bytes.end(), std::find(bytes.begin(), bytes.end(), 255));
}

TEST_F(FontEngineTest, MissingBoldAndItalicAreMadeByTransformsOfTheFaceStyle)
{
    // The regular face entered under every style, so that each request
    // meets a regular face whatever the installed fonts are.
    Font& regular = MakeNamelessFont();
    for (UInt32 style = 1; style <= 3; ++style)
    {
        FT_Face face = nullptr;
        // FreeType reads the font's bytes in place without copying them, so the data must stay
        // unchanged while these faces are open.
        ASSERT_EQ(0, FT_New_Memory_Face(GetFreeTypeLibrary(), reinterpret_cast<const FT_Byte*>(regular.GetFontData().data()),
                                        FT_Long(regular.GetFontData().size()), 0, &face));
        regular.GetFaceTable()[FontFaceKey("Unreadeable font name.", style)] = face;
    }
    Font& bold = MakeDynamicFont(kLiberationSansBold);
    const dynamic_array<char> regularData = WithoutNames(kLiberationSans), boldData = ReadFile(kLiberationSansBold);
    // Style bit 1 asks for bold and bit 2 for italic. On the regular face bold widens by 1.25 and
    // italic slants by 0.25, and style 3 does both. The bold face keeps the identity under style
    // 1, since it already has what is asked for.
    const struct
    {
        Font* font;
        const dynamic_array<char>* data;
        UInt32 style;
        FT_Fixed xx, xy;
    } rows[] = {
        {&regular, &regularData, 0, 0x10000, 0}, {&regular, &regularData, 1, 0x14000, 0},
        {&regular, &regularData, 2, 0x10000, 0x4000}, {&regular, &regularData, 3, 0x14000, 0x4000},
        {&bold, &boldData, 0, 0x10000, 0}, {&bold, &boldData, 1, 0x10000, 0},
    };
    for (const auto& row : rows)
    {
        const Reference ref = RenderReference(*row.data, 'H', 16, FT_LOAD_NO_HINTING, row.xx, row.xy);
        const Glyph g = Render(*row.font, 'H', 0, row.style);
        EXPECT_EQ(ref.width, g.width) << row.style;
        EXPECT_EQ(ref.bytes, g.Bytes()) << row.style;
        // FreeType leaves metrics.horiAdvance out of the transform. An advance of 683 therefore
        // stays 11 pixels under bold, where a widened one would be 13.
        EXPECT_FLOAT_EQ(std::floor(ref.horiAdvance / 64.0 + 0.5), g.advance) << row.style; // not widened
    }
}

// The two entries must be separate faces, so that neither is closed twice or resized through the
// other. The entry under style 0 still reports bold in its flags, so the key alone does not tell
// what a face looks like.
TEST_F(FontEngineTest, BoldDataIsFoundUnderStylesOneAndZero)
{
    Font& font = MakeDynamicFont(kLiberationSansBold);
    FontFaceTable& faces = font.GetFaceTable();
    ASSERT_EQ(2u, faces.size());
    FT_Face styled = faces.at(FontFaceKey("Liberation Sans", 1));
    FT_Face normal = faces.at(FontFaceKey("Liberation Sans", 0));
    EXPECT_NE(nullptr, styled);
    EXPECT_NE(nullptr, normal);
    EXPECT_NE(styled, normal);
    EXPECT_EQ(kFontStyleBold, FontStyleFromFaceFlags(normal->style_flags));
}

// The family read from the data is put in front unless it is there already, so no name appears
// twice and the rest keep their order.
TEST_F(FontEngineTest, FamilyNameGoesFirstInTheNames)
{
    const struct
    {
        std::vector<EngineString> before, after;
    } rows[] = {
        {{}, {"Liberation Sans"}}, // post-load gave "Arial" first
        {{"Liberation Sans"}, {"Liberation Sans"}},
        {{"Liberation Sans", "Other"}, {"Liberation Sans", "Other"}},
        {{"Other"}, {"Liberation Sans", "Other"}},
    };
    for (const auto& row : rows)
    {
        LogCapture log;
        Font& font = MakeDynamicFont(kLiberationSans, row.before);
        // With no names given, the result is "Liberation Sans" followed by "Arial"; the table row
        // holds just the first.
        std::vector<EngineString> want = row.after;
        if (row.before.empty())
            want.push_back("Arial");
        EXPECT_EQ(want, font.GetFontNames());
    }
}

// A face without a family is filed under a placeholder name and still draws. Data that FreeType
// can't open gives exactly one error, no table entry and an unchanged name list.
TEST_F(FontEngineTest, FacesWithoutAFamilyAndUnreadableDataAreReported)
{
    Font& nameless = MakeNamelessFont();
    EXPECT_EQ("Unreadeable font name.", nameless.GetFontNames().front());
    EXPECT_EQ(1u, nameless.GetFaceTable().count(FontFaceKey("Unreadeable font name.", 0)));
    EXPECT_NE(nullptr, Render(nameless, 'A').bitmap);

    LogCapture log;
    Font& broken = MakeFont();
    broken.SetConvertCase(kDynamicFontConvertCase);
    dynamic_array<char> junk(kMemFont);
    junk.resize_initialized(64, 'x');
    broken.SetFontData(junk);
    SetNames(broken, {"Broken"});
    broken.PostLoad(1);
    EXPECT_EQ(std::vector<std::string>{"Failed to load font from memory"}, Errors(log));
    EXPECT_TRUE(broken.GetFaceTable().empty());
    EXPECT_EQ(std::vector<EngineString>{"Broken"}, broken.GetFontNames());
}

TEST_F(FontEngineTest, ACharacterNoOwnFaceDrawsComesFromTheBuiltinFont)
{
    Font& builtin = MakeDynamicFont(kLiberationSans, {"Arial"});
    BuiltinFontHooks hooks;
    hooks.font = &builtin;
    // The hooks object is local but registered globally, so it must be unregistered before the
    // test returns. That is why no ASSERT, which would leave early, stands between the two calls.
    SetBuiltinResourceHooks(&hooks);
    Font& font = MakeFont(); // no data of its own, asks for "Arial"
    font.SetConvertCase(kDynamicFontConvertCase);
    font.SetFontSize(16);
    SetNames(font, {"Arial"});
    font.PostLoad(1);
    const Glyph g = Render(font, 'A');
    SetBuiltinResourceHooks(nullptr);
    EXPECT_EQ(1u, builtin.GetFaceTable().count(FontFaceKey("Arial", 0)));
    EXPECT_EQ(RenderReference(ReadFile(kLiberationSans), 'A', 16, FT_LOAD_NO_HINTING).bytes, g.Bytes());
    // The font may record its missing face as an empty table, an absent key or a null entry. The
    // order matters, because at() throws for an absent key.
    EXPECT_TRUE(font.GetFaceTable().empty() || font.GetFaceTable().count(FontFaceKey("Arial", 0)) == 0 ||
                font.GetFaceTable().at(FontFaceKey("Arial", 0)) == nullptr);
}

TEST_F(FontEngineTest, FreeTypeMemoryIsCountedUnderTheFontLabel)
{
    ASSERT_NE(nullptr, GetFreeTypeLibrary());
    // Taken after the library exists, so later differences come from faces and blocks and not from
    // start-up.
    const size_t base = GetFreeTypeLiveBlockCount();
    EXPECT_GT(base, 0u); // the library itself
    void* block = GetFontEngineMemoryRecord().alloc(nullptr, 100);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemFont), GetMemoryManager().FindOwningAllocator(block));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    // FreeType passes the current size, then the new size, then the block. The block may move, so
    // the returned pointer replaces the old one before it is freed.
    block = GetFontEngineMemoryRecord().realloc(nullptr, 100, 5000, block);
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemFont), GetMemoryManager().FindOwningAllocator(block));
    GetFontEngineMemoryRecord().free(nullptr, block);
    EXPECT_EQ(base, GetFreeTypeLiveBlockCount());

    {
        Font& font = MakeDynamicFont(kLiberationSans);
        const size_t open = GetFreeTypeLiveBlockCount();
        EXPECT_GT(open, base);
        Render(font, 'A');
        font.LoadFontFromMemory(); // the replaced face is closed
        EXPECT_EQ(1u, font.GetFaceTable().size());
        // The counts after two reloads are compared with each other, since both describe a freshly
        // opened face that has drawn nothing. The earlier count is not used for equality.
        const size_t reloaded = GetFreeTypeLiveBlockCount();
        font.LoadFontFromMemory();
        EXPECT_EQ(reloaded, GetFreeTypeLiveBlockCount());
    }
    // The fonts must be gone before the last count, so TearDown is called early. GoogleTest calls
    // it again after the body, and the cleared list keeps it from meeting the same objects twice.
    TearDown();
    m_Objects.clear();
    EXPECT_EQ(base, GetFreeTypeLiveBlockCount());
}

// An open face points into the old font data, so replacing that data first would leave it reading
// released memory. The table must already be empty after the read, before PostLoad opens the new
// face.
TEST_F(FontEngineTest, ReadingIntoALiveFontClosesItsFacesBeforeTheDataChanges)
{
    Font& source = MakeDynamicFont(kDejaVuSans, {"DejaVu Sans"});
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    Font& font = MakeDynamicFont(kLiberationSans);
    ASSERT_NE(nullptr, Render(font, 'A').bitmap);
    const size_t before = GetFreeTypeLiveBlockCount();
    ReadObjectFromBytes(font, bytes);
    EXPECT_TRUE(font.GetFaceTable().empty());
    EXPECT_LT(GetFreeTypeLiveBlockCount(), before);
    font.PostLoad(1);
    EXPECT_EQ("DejaVu Sans", font.GetFontNames().front());
    EXPECT_EQ(RenderReference(ReadFile(kDejaVuSans), 'A', 16, FT_LOAD_NO_HINTING).bytes, Render(font, 'A').Bytes());
}

TEST_F(FontEngineTest, LibraryStartsOnGivenMemoryAndReportsFailures)
{
    // A copy, so replacing alloc leaves the engine's own record working.
    FT_MemoryRec_ failing = GetFontEngineMemoryRecord();
    failing.alloc = [](FT_Memory, long) -> void* { return nullptr; };
    // A value that is not null, so the later null check proves that a failed start clears the
    // output.
    FT_Library library = reinterpret_cast<FT_Library>(1);
    const size_t base = GetFreeTypeLiveBlockCount();
    EXPECT_NE(0, InitFreeTypeLibrary(library, failing));
    EXPECT_EQ(nullptr, library);
    EXPECT_EQ(0, DoneFreeTypeLibrary(nullptr));

    ASSERT_EQ(0, InitFreeTypeLibrary(library, GetFontEngineMemoryRecord()));
    EXPECT_GT(GetFreeTypeLiveBlockCount(), base);
    EXPECT_EQ(0, DoneFreeTypeLibrary(library));
    EXPECT_EQ(base, GetFreeTypeLiveBlockCount());
}

TEST_F(FontEngineTest, StartUpFailuresAreReportedExactly)
{
    // No font of this test holds faces: the engine restarts under it.
    static FT_MemoryRec_ failing = GetFontEngineMemoryRecord();
    failing.alloc = [](FT_Memory, long) -> void* { return nullptr; };
    // A record that can't allocate fails inside FreeType and logs one error. Failing to create the
    // record itself logs its own error first, then the general one. The last row shows that a
    // clean start works after both failures.
    const struct
    {
        bool failRecord;
        const FT_MemoryRec_* record;
        std::vector<std::string> errors;
    } rows[] = {
        {false, &failing, {"Could not initialize FreeType"}},
        {true, nullptr, {"FT_Init_FreeType: cannot allocate memory manager", "Could not initialize FreeType"}},
        {false, nullptr, {}},
    };
    for (const auto& row : rows)
    {
        CleanupFontEngine();
        EXPECT_FALSE(IsFontEngineStarted());
        EXPECT_EQ(nullptr, GetFreeTypeLibrary());
        SetFontEngineMemoryRecordForTests(row.record);
        if (row.failRecord)
            FailNextFreeTypeRecordAllocationForTests();
        LogCapture log;
        InitializeFontEngine();
        // Reset right after the start, so the next row or test begins with the engine's usual
        // record.
        SetFontEngineMemoryRecordForTests(nullptr);
        EXPECT_EQ(row.errors, Errors(log));
        EXPECT_TRUE(IsFontEngineStarted()); // set after a failure too
        EXPECT_EQ(row.errors.empty(), GetFreeTypeLibrary() != nullptr);
    }
    // The working engine back for the tests that follow.
    CleanupFontEngine();
    InitializeFontEngine();
}
