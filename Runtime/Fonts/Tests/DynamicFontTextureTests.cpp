#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/DynamicFontTexture.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Fonts/Tests/DynamicFontTextureTestSupport.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Scene/PlayerFrameCounter.h"

namespace
{
std::vector<std::pair<int, int>> Positions(const FontTexturePacker& packer)
{
    std::vector<std::pair<int, int>> out;
    for (const FontPackPoint& p : packer.freePositions)
        out.push_back({p.x, p.y});
    return out;
}
FontTexturePacker& WithCell(FontTexturePacker& packer, UInt32 cellSize)
{
    packer.cellSize = cellSize;
    packer.ResetPacking();
    return packer;
}
} // namespace

TEST(FontTexturePacker, PowersOfTwo)
{
    const struct
    {
        SInt64 value;
        UInt32 expected;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 4}, {128, 128}, {129, 256}, {SInt64(1) << 40, 1u << 31}};
    for (auto c : cases)
        EXPECT_EQ(FontPowerOfTwoAtLeast(c.value), c.expected) << c.value;
}

TEST(FontTexturePacker, CellSizeFromTheFontSizeOnReset)
{
    // 8 x size, as a power of two, at most the texture width; 0 keeps the cell.
    const struct
    {
        SInt32 fontSize;
        UInt32 cellBefore, cellAfter;
        UInt64 cells;
    } cases[] = {{16, 1, 128, 4}, {40, 1, 256, 1}, {0, 1, 1, 65536}, {0, 64, 64, 16}, {-3, 32, 32, 64},
                 {4, 64, 64, 16}, {1000000000, 1, 256, 1}};
    for (auto c : cases)
    {
        FontTexturePacker packer;
        packer.cellSize = c.cellBefore;
        packer.cellIndex = 3;
        packer.ResetCells(c.fontSize);
        EXPECT_EQ(packer.cellSize, c.cellAfter) << c.fontSize;
        EXPECT_EQ(packer.cellIndex, 0u);
        EXPECT_EQ(packer.CountCells(), c.cells) << c.fontSize;
    }
}

TEST(FontTexturePacker, GrowthDoublesTheNarrowerSideHeightFirst)
{
    FontTexturePacker packer;
    packer.cellSize = 128;
    const std::pair<UInt32, UInt32> sides[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}, {1024, 2048}};
    for (auto [w, h] : sides)
    {
        packer.GrowTexture(16);
        EXPECT_EQ(packer.textureWidth, w);
        EXPECT_EQ(packer.textureHeight, h);
        EXPECT_EQ(packer.cellSize, 128u); // 4 x 16 = 64 does not widen it
    }
    packer.GrowTexture(100); // 400 -> 512
    EXPECT_EQ(packer.cellSize, 512u);
    packer.GrowTexture(1000); // 4000 -> 4096, but never past the width
    EXPECT_EQ(packer.cellSize, packer.textureWidth);
}

TEST(FontTexturePacker, RectFreeInsideTheCellAndOffUsedBoxes)
{
    FontTexturePacker packer;
    WithCell(packer, 64).usedRects.push_back({10, 10, 10, 10});
    const struct
    {
        SInt32 x, y, w, h;
        bool free;
    } cases[] = {
        {0, 0, 10, 10, true},   {-1, 0, 5, 5, false},  {0, -1, 5, 5, false},   {54, 0, 10, 10, true},
        {55, 0, 10, 10, false}, {0, 55, 10, 10, false}, {20, 10, 5, 5, true},   {0, 10, 10, 5, true},
        {19, 19, 5, 5, false},  {5, 5, 6, 6, false},   {10, 20, 10, 10, true}, {0, 0, 64, 64, false},
        {0, 0, 0x7fffffff, 1, false},
    };
    for (auto c : cases)
        EXPECT_EQ(packer.IsRectFree(c.x, c.y, c.w, c.h), c.free) << c.x << "," << c.y << " " << c.w << "x" << c.h;
}

TEST(FontTexturePacker, FirstBoxAtTheCornerThenNearestPositions)
{
    // w < h: (w, 0) has the smaller sum; w = h: equal sums go to the smaller x.
    const struct
    {
        SInt32 w, h;
        std::pair<int, int> second;
    } cases[] = {{6, 10, {6, 0}}, {8, 8, {0, 8}}};
    for (auto c : cases)
    {
        FontTexturePacker packer;
        WithCell(packer, 128);
        SInt32 tx = -1, ty = -1;
        ASSERT_TRUE(packer.Place(c.w, c.h, tx, ty));
        EXPECT_EQ(tx, 0);
        EXPECT_EQ(ty, 0);
        EXPECT_EQ(Positions(packer), (std::vector<std::pair<int, int>>{{c.w < c.h ? c.w : 0, c.w < c.h ? 0 : c.h},
                                                                        {c.w < c.h ? 0 : c.w, c.w < c.h ? c.h : 0}}));
        ASSERT_TRUE(packer.Place(4, 4, tx, ty));
        EXPECT_EQ(std::make_pair(int(tx), int(ty)), c.second);
    }
}

TEST(FontTexturePacker, ABoxSlidesLeftThenUpButNotOntoTheEdge)
{
    const struct
    {
        FontPackPoint start;
        std::vector<FontPackRect> used;
        SInt32 x, y;
    } cases[] = {
        {{50, 20}, {}, 1, 1},
        {{50, 20}, {{0, 15, 30, 10}}, 30, 1},
        {{50, 20}, {{0, 0, 128, 12}}, 1, 12},
        {{0, 20}, {}, 0, 1},
        {{1, 1}, {}, 1, 1},
    };
    for (const auto& c : cases)
    {
        FontTexturePacker packer;
        WithCell(packer, 128);
        packer.freePositions.clear();
        packer.searchPosition = packer.freePositions.insert(c.start).first;
        for (const FontPackRect& box : c.used)
            packer.usedRects.push_back(box);
        SInt32 tx = 0, ty = 0;
        ASSERT_TRUE(packer.Place(10, 10, tx, ty));
        EXPECT_EQ(tx, c.x) << c.start.x << "," << c.start.y;
        EXPECT_EQ(ty, c.y) << c.start.x << "," << c.start.y;
        // The tried point goes; the slid box's corners come in.
        EXPECT_EQ(Positions(packer), (std::vector<std::pair<int, int>>{{c.x, c.y + 10}, {c.x + 10, c.y}}));
    }
}

TEST(FontTexturePacker, SearchResumesAfterTheLastPositionAndWrapsOnce)
{
    FontTexturePacker packer;
    WithCell(packer, 32);
    SInt32 tx = 0, ty = 0;
    ASSERT_TRUE(packer.Place(16, 16, tx, ty)); // (0,0): {(0,16), (16,0)}
    ASSERT_TRUE(packer.Place(16, 16, tx, ty)); // (0,16) first (equal sums, smaller x)
    EXPECT_EQ(std::make_pair(int(tx), int(ty)), std::make_pair(0, 16));
    // The search stands after (0,16): (16,0) then (16,16) and (0,32) come later.
    ASSERT_TRUE(packer.Place(16, 16, tx, ty));
    EXPECT_EQ(std::make_pair(int(tx), int(ty)), std::make_pair(16, 0));
    ASSERT_TRUE(packer.Place(16, 16, tx, ty));
    EXPECT_EQ(std::make_pair(int(tx), int(ty)), std::make_pair(16, 16));
    EXPECT_EQ(packer.cellIndex, 0u);
}

TEST(FontTexturePacker, CellsFillRowByRowAndTheLastOneEndsThePacking)
{
    FontTexturePacker packer; // 256 x 256
    WithCell(packer, 128);
    const std::pair<int, int> origins[] = {{0, 0}, {128, 0}, {0, 128}, {128, 128}};
    for (auto [x, y] : origins)
    {
        SInt32 tx = -1, ty = -1;
        ASSERT_TRUE(packer.Place(100, 100, tx, ty));
        EXPECT_EQ(tx, x);
        EXPECT_EQ(ty, y);
    }
    SInt32 tx = 0, ty = 0;
    EXPECT_FALSE(packer.Place(100, 100, tx, ty));
    EXPECT_EQ(packer.cellIndex, 3u);
    // Cell origins of a taller texture, as the numbering gives them.
    packer.textureHeight = 512;
    SInt32 x = 0, y = 0;
    packer.GetCellOrigin(5, x, y);
    EXPECT_EQ(std::make_pair(int(x), int(y)), std::make_pair(128, 256));
}

TEST(FontTexturePacker, ABoxNoCellCanTakeFailsAtOnceOnTheLastCell)
{
    FontTexturePacker packer;
    WithCell(packer, 1); // 65536 cells of one pixel
    SInt32 tx = 0, ty = 0;
    EXPECT_FALSE(packer.Place(2, 2, tx, ty));
    EXPECT_EQ(packer.cellIndex, 65535u);
    EXPECT_TRUE(packer.usedRects.empty());
}

TEST(FontTexturePacker, TurnedGlyphIsTallAndReadsColumnsBottomUp)
{
    // 3 wide, 2 tall, pitch 4 (one byte of padding per row).
    const UInt8 in[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    UInt8 out[6] = {};
    TurnFontGlyph(in, 3, 2, 4, out);
    // 2 wide, 3 tall: out[2 * (2 - i) + (1 - j)] = in[j * 4 + i].
    const UInt8 expected[6] = {6, 3, 5, 2, 4, 1};
    EXPECT_EQ(std::vector<UInt8>(out, out + 6), std::vector<UInt8>(expected, expected + 6));
}

// ---- The font's texture on the recording device ----

namespace
{
const char kTextureError[] = "Failed to generate dynamic font texture, because all the needed characters do not fit "
                             "onto a single texture. Try using less text or a smaller font size.";

// Counts the calls up; a rebuild of the text meshes reaches the layout
// through the one text mesh over the font, and may run a nested caching call.
struct CountingHooks : TextLayoutHooks, FontScriptingHooks
{
    explicit CountingHooks(Font& font)
    {
        SetTextLayoutHooks(this);
        SetFontScriptingHooks(this);
        layoutMesh = CreateObjectFromCode<Mesh>();
        textMesh = CreateObjectFromCode<TextMesh>();
        textMesh->SetFont(&font);
    }
    ~CountingHooks()
    {
        DeleteObject(textMesh);
        DeleteObject(layoutMesh);
        SetTextLayoutHooks(nullptr);
        SetFontScriptingHooks(nullptr);
    }
    void FlushCache() override { trace += "flush "; }
    bool GetTextMesh(const TextLayoutRequest&, LaidOutText& out) override
    {
        trace += "rebuild ";
        if (nested)
        {
            auto run = std::move(nested);
            run();
        }
        out.mesh = layoutMesh;
        return true;
    }
    void InvokeFontTextureRebuildCallback(Font& font) override
    {
        trace += "callback ";
        callbackFont = &font;
    }
    std::string trace;
    std::function<void()> nested;
    Font* callbackFont = nullptr;
    Mesh* layoutMesh = nullptr;
    TextMesh* textMesh = nullptr;
};

// Codes past the direct table: a glyph no face draws is found there once entered.
std::vector<UInt16> Codes(int count, UInt16 first = 0x4E00)
{
    std::vector<UInt16> text;
    for (int i = 0; i < count; ++i)
        text.push_back(UInt16(first + i));
    return text;
}
} // namespace

class DynamicFontTextureTest : public fonttexturetest::FontTextureTest
{
protected:
    std::vector<std::string> Uploads()
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == "UploadTextureSubData2D")
                out.push_back(call.arguments);
        return out;
    }
    // The recorded arguments of a glyph-sized Alpha8 upload into the font's texture.
    std::string Sub(int x, int y, int w, int h) const
    {
        return std::to_string(m_Texture->GetTextureID()) + ", 0, " + std::to_string(x) + ", " + std::to_string(y) +
               ", " + std::to_string(w) + ", " + std::to_string(h) + ", 1, 0";
    }
    static bool Cache(Font& font, const std::vector<UInt16>& text, int size = 0, UInt32 style = 0,
                      const std::vector<FormatChange>& changes = {})
    {
        return font.CacheFontForText(text.data(), int(text.size()), size, style, changes);
    }
};

TEST_F(DynamicFontTextureTest, FirstResetMakesTheTextureAndItsCells)
{
    const struct
    {
        int fontSize;
        UInt32 cellSize;
    } cases[] = {{16, 128}, {40, 256}};
    for (auto c : cases)
    {
        Font& font = MakeFont(c.fontSize);
        Device().ClearCalls();
        ASSERT_TRUE(font.ResetCachedTexture());
        EXPECT_EQ(font.GetCellSize(), c.cellSize) << c.fontSize;
        EXPECT_EQ(font.GetCellIndex(), 0u);
        EXPECT_EQ(m_Texture->GetDataWidth(), 256);
        EXPECT_EQ(m_Texture->GetDataHeight(), 256);
        EXPECT_EQ(m_Texture->GetTextureFormat(), kTexFormatAlpha8);
        EXPECT_FALSE(m_Texture->HasMipMap());
        EXPECT_TRUE(m_Texture->IsUploadOnce());
        EXPECT_FALSE(m_Texture->IsReadable());
        // Created, then cleared over the whole texture.
        EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 1u);
        EXPECT_EQ(Uploads(), std::vector<std::string>{Sub(0, 0, 256, 256)});
        // A second reset keeps the texture and only clears it.
        Device().ClearCalls();
        ASSERT_TRUE(font.ResetCachedTexture());
        EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 0u);
        EXPECT_EQ(Uploads().size(), 1u);
    }
}

TEST_F(DynamicFontTextureTest, ResetWithoutATextureOrForAStaticFont)
{
    Font& font = MakeFont(16);
    font.SetTexture(PPtr<Texture>());
    EXPECT_FALSE(font.ResetCachedTexture());
    EXPECT_FALSE(Cache(font, Codes(3)));
    Font& fixed = Make<Font>();
    EXPECT_TRUE(fixed.ResetCachedTexture());
    EXPECT_TRUE(Cache(fixed, Codes(3)));
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(DynamicFontTextureTest, ATurnedGlyphAndItsRectangles)
{
    // 20 wide, 10 tall: stored 10 wide and 20 tall; uv box (10 + 2 pad) x (20 + 2 pad),
    // vert keeps 20 + 2 pad by -(10 + 2 pad).
    const int pad = 2;
    Font& font = MakeFont(16, 1, pad);
    ASSERT_TRUE(font.ResetCachedTexture());
    Device().ClearCalls();
    std::vector<UInt8> bitmap(24 * 10, 7); // pitch 24
    ASSERT_TRUE(font.PlaceGlyphInTexture(bitmap.data(), 20, 10, 24, Rectf(3, 12, 20, -10), 21.0f, 'W', 0, 0));
    ASSERT_EQ(font.GetCharacterInfo().size(), 1u);
    const CharacterInfo& info = font.GetCharacterInfo()[0];
    EXPECT_TRUE(info.flipped);
    EXPECT_EQ(info.index, UInt32('W'));
    EXPECT_FLOAT_EQ(info.width, 21.0f);
    EXPECT_FLOAT_EQ(info.vert.x, 3.0f - pad);
    EXPECT_FLOAT_EQ(info.vert.y, 12.0f + pad);
    EXPECT_FLOAT_EQ(info.vert.width, 20.0f + 2 * pad);
    EXPECT_FLOAT_EQ(info.vert.height, -(10.0f + 2 * pad));
    EXPECT_FLOAT_EQ(info.uv.x, 0.0f);
    EXPECT_FLOAT_EQ(info.uv.y, (20.0f + 2 * pad) / 256.0f);
    EXPECT_FLOAT_EQ(info.uv.width, (10.0f + 2 * pad) / 256.0f);
    EXPECT_FLOAT_EQ(info.uv.height, -(20.0f + 2 * pad) / 256.0f);
    // Only the glyph's own pixels, inside its padding, rows of its new width.
    EXPECT_EQ(Uploads(), std::vector<std::string>{Sub(2, 2, 10, 20)});
}

TEST_F(DynamicFontTextureTest, GlyphsGoToCornerPositionsAndUploadOnlyTheirRectangles)
{
    Font& font = MakeFont(16, 1, 0);
    ASSERT_TRUE(font.ResetCachedTexture());
    Device().ClearCalls();
    std::vector<UInt8> bitmap(64 * 64, 200);
    // 5 x 9 at (0, 0): box 6 x 10; then 4 x 4 (box 5 x 5) tries (6, 0) before (0, 10).
    ASSERT_TRUE(font.PlaceGlyphInTexture(bitmap.data(), 5, 9, 5, Rectf(0, 9, 5, -9), 6, 'a', 0, 0));
    ASSERT_TRUE(font.PlaceGlyphInTexture(bitmap.data(), 4, 4, 4, Rectf(0, 4, 4, -4), 5, 'b', 0, 0));
    // A space: its advance, a box of the spacing alone, no upload.
    ASSERT_TRUE(font.PlaceGlyphInTexture(nullptr, 0, 0, 0, Rectf(0, 0, 0, 0), 4, ' ', 0, 0));
    EXPECT_EQ(Uploads(), (std::vector<std::string>{Sub(0, 0, 5, 9), Sub(6, 0, 4, 4)}));
    ASSERT_EQ(font.GetCharacterInfo().size(), 3u);
    const CharacterInfo& space = font.GetCharacterInfo()[2];
    EXPECT_FLOAT_EQ(space.width, 4.0f);
    EXPECT_FLOAT_EQ(space.uv.width, 0.0f);
    EXPECT_TRUE(font.HasCharacterInTexture(' ', 0, 0));
    // Rows shorter than the glyph cannot be read: an entry without pixels.
    Device().ClearCalls();
    ASSERT_TRUE(font.PlaceGlyphInTexture(bitmap.data(), 8, 4, 2, Rectf(0, 4, 8, -4), 9, 'c', 0, 0));
    EXPECT_TRUE(Uploads().empty());
    EXPECT_FLOAT_EQ(font.GetCharacterInfo().back().uv.width, 0.0f);
}

TEST_F(DynamicFontTextureTest, AnOverflowRebuildsWithThisFramesGlyphsThenGrows)
{
    // Boxes of 60 x 60: four to a 128 cell, sixteen to 256 x 256.
    Font& font = MakeFont(16, 60);
    ASSERT_TRUE(font.ResetCachedTexture());
    CountingHooks hooks(font);
    ASSERT_TRUE(Cache(font, Codes(16)));
    EXPECT_EQ(hooks.trace, "");
    EXPECT_EQ(font.GetTexHeight(), 256u);
    // Seventeen: the rebuild with the sixteen used this frame still overflows, so it grows.
    ASSERT_TRUE(Cache(font, Codes(17)));
    EXPECT_EQ(font.GetTexWidth(), 256u);
    EXPECT_EQ(font.GetTexHeight(), 512u);
    EXPECT_EQ(m_Texture->GetDataHeight(), 512);
    EXPECT_EQ(font.GetCharacterInfo().size(), 17u);
    for (UInt16 code : Codes(17))
        EXPECT_TRUE(font.HasCharacterInTexture(code, 0, 0)) << code;
    EXPECT_EQ(hooks.trace, "flush rebuild callback ");
    EXPECT_EQ(hooks.callbackFont, &font);
}

TEST_F(DynamicFontTextureTest, ANestedRebuildCallsTheScriptOnce)
{
    Font& font = MakeFont(16, 60);
    ASSERT_TRUE(font.ResetCachedTexture());
    CountingHooks hooks(font);
    bool nestedResult = false;
    hooks.nested = [&] { nestedResult = Cache(font, Codes(40, 0x5000)); };
    ASSERT_TRUE(Cache(font, Codes(17)));
    EXPECT_TRUE(nestedResult);
    EXPECT_EQ(hooks.trace, "flush rebuild flush rebuild callback ");
}

TEST_F(DynamicFontTextureTest, GrowingPastTheDeviceMaximumFails)
{
    gGraphicsCaps.maxTextureSize = 2048;
    Font& font = MakeFont(16, 3000); // a box no cell ever takes
    for (int i = 0; i < 6; ++i)
        font.GrowTexture(16);
    ASSERT_EQ(font.GetTexWidth(), 2048u);
    ASSERT_EQ(font.GetTexHeight(), 2048u);
    ASSERT_TRUE(font.ResetCachedTexture());
    CountingHooks hooks(font);
    LogCapture log;
    EXPECT_FALSE(Cache(font, Codes(1)));
    EXPECT_EQ(font.GetTexWidth(), 2048u);
    EXPECT_EQ(font.GetTexHeight(), 2048u);
    EXPECT_TRUE(font.GetCharacterInfo().empty());
    EXPECT_EQ(hooks.trace, "");
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u) << log.Console();
    EXPECT_EQ(entries[0].type, kLogTypeError);
    EXPECT_EQ(entries[0].message, kTextureError);
}

TEST_F(DynamicFontTextureTest, MarkupIsSkippedAndStylesFollowTheFormatStack)
{
    // "<b>A</b>B": the markup itself is not requested; A is bold, B normal again.
    Font& font = MakeFont(16);
    ASSERT_TRUE(font.ResetCachedTexture());
    const std::vector<UInt16> text = {'<', 'b', '>', 0x4E00, '<', '/', 'b', '>', 0x4E01};
    FormatChange open, close;
    open.start = 0;
    open.length = 3;
    open.flags = kFormatBold;
    close.start = 4;
    close.length = 4;
    close.flags = kFormatClosing | kFormatBold;
    ASSERT_TRUE(Cache(font, text, 0, 2, {open, close}));
    ASSERT_EQ(font.GetCharacterInfo().size(), 2u);
    EXPECT_EQ(font.GetCharacterInfo()[0].index, 0x4E00u);
    EXPECT_EQ(font.GetCharacterInfo()[0].style, 3u);
    EXPECT_EQ(font.GetCharacterInfo()[1].index, 0x4E01u);
    EXPECT_EQ(font.GetCharacterInfo()[1].style, 2u);
    // "<size=30>C</size>D" at size 12: C at 30, D at 12 again.
    FormatChange sizeOpen, sizeClose;
    sizeOpen.length = 9;
    sizeOpen.size = 30;
    sizeOpen.flags = kFormatSize;
    sizeClose.start = 10;
    sizeClose.length = 7;
    sizeClose.flags = kFormatClosing | kFormatSize;
    std::vector<UInt16> sized(17, 'x');
    sized[9] = 0x4E02;
    sized.push_back(0x4E03);
    ASSERT_TRUE(Cache(font, sized, 12, 0, {sizeOpen, sizeClose}));
    ASSERT_EQ(font.GetCharacterInfo().size(), 4u);
    EXPECT_EQ(font.GetCharacterInfo()[2].size, 30);
    EXPECT_EQ(font.GetCharacterInfo()[3].size, 12);
    // Control codes are never rendered; a negative markup length skips nothing.
    FormatChange negative;
    negative.length = -5;
    negative.flags = kFormatItalic;
    ASSERT_TRUE(Cache(font, {9, 10, 31}, 0, 0, {negative}));
    EXPECT_EQ(font.GetCharacterInfo().size(), 4u);
    ASSERT_TRUE(Cache(font, {0x4E04}, 0, 0, {negative}));
    ASSERT_EQ(font.GetCharacterInfo().size(), 5u);
    EXPECT_EQ(font.GetCharacterInfo()[4].style, 2u);
}

TEST(FontFormatStack, ChangesPushChangedCopiesAndClosingPops)
{
    std::vector<FormatEntry> stack(1);
    stack[0].style = 2;
    stack[0].size = 12;
    FormatChange change;
    change.flags = kFormatBold | kFormatSize | kFormatColor | kFormatMaterial;
    change.size = 30;
    change.color = ColorRGBA32(1, 2, 3, 4);
    change.material = 5;
    ApplyFormatChange(stack, change);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[1].style, 3u);
    EXPECT_EQ(stack[1].size, 30);
    EXPECT_EQ(stack[1].material, 5);
    EXPECT_EQ(stack[1].color.r, 1);
    FormatChange italicOnly;
    italicOnly.flags = kFormatItalic;
    italicOnly.size = 99;
    ApplyFormatChange(stack, italicOnly);
    EXPECT_EQ(stack[2].size, 30); // not flagged: kept
    FormatChange close;
    close.flags = kFormatClosing;
    for (int i = 0; i < 4; ++i)
        ApplyFormatChange(stack, close);
    // A stray closing change keeps the base entry.
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].style, 2u);
    EXPECT_EQ(stack[0].size, 12);
}

TEST_F(DynamicFontTextureTest, TheFirstRebuildKeepsOnlyThisFramesGlyphs)
{
    Font& font = MakeFont(16, 60); // sixteen boxes to the texture
    ASSERT_TRUE(font.ResetCachedTexture());
    CountingHooks hooks(font);
    SetPlayerFrameCounterForTests(1);
    ASSERT_TRUE(Cache(font, Codes(10)));
    SetPlayerFrameCounterForTests(2);
    // One old glyph used again, seven new: the seventh new one overflows;
    // the rebuild holds this frame's eight without growing.
    std::vector<UInt16> text = Codes(7, 0x5000);
    text.push_back(0x4E03);
    ASSERT_TRUE(Cache(font, text));
    EXPECT_EQ(font.GetTexHeight(), 256u);
    EXPECT_EQ(font.GetCharacterInfo().size(), 8u);
    EXPECT_TRUE(font.HasCharacterInTexture(0x4E03, 0, 0));
    EXPECT_FALSE(font.HasCharacterInTexture(0x4E00, 0, 0));
    EXPECT_EQ(hooks.trace, "flush rebuild callback ");
    SetPlayerFrameCounterForTests(0);
}

TEST_F(DynamicFontTextureTest, CharactersUsedThisFrameFollowTheText)
{
    Font& font = MakeFont(16);
    font.SetAsciiStartOffset(32);
    ASSERT_TRUE(font.ResetCachedTexture());
    SetPlayerFrameCounterForTests(5);
    ASSERT_TRUE(Cache(font, {0x4E00}, 20, 1));
    SetPlayerFrameCounterForTests(6);
    ASSERT_TRUE(Cache(font, {0x4E01}, 0, 2));
    ASSERT_TRUE(Cache(font, {0x4E02}, 30, 0));
    const UInt16 text[] = {'x', 'y'};
    dynamic_array<UInt16> combined;
    dynamic_array<SInt32> sizes, styles;
    font.CombineWithCharactersUsedThisFrame(text, 2, combined, sizes, styles);
    EXPECT_EQ(std::vector<UInt16>(combined.begin(), combined.end()),
              (std::vector<UInt16>{'x', 'y', 0x4E01, 0x4E02}));
    EXPECT_EQ(std::vector<SInt32>(sizes.begin(), sizes.end()), (std::vector<SInt32>{-1, -1, 0, 30}));
    EXPECT_EQ(std::vector<SInt32>(styles.begin(), styles.end()), (std::vector<SInt32>{-1, -1, 2, 0}));
    SetPlayerFrameCounterForTests(0);
}

TEST_F(DynamicFontTextureTest, SizesAndStylesOfTheRequests)
{
    Font& font = MakeFont(16);
    ASSERT_TRUE(font.ResetCachedTexture());
    const struct
    {
        int size;
        UInt32 style, defaultStyle;
        SInt32 entrySize;
        UInt32 entryStyle;
    } cases[] = {{0, 0, 0, 0, 0}, {16, 0, 0, 0, 0}, {20, 0, 0, 20, 0}, {0, 3, 0, 0, 3}, {0, 0, 1, 0, 0}};
    UInt16 code = 0x6000;
    for (auto c : cases)
    {
        font.SetDefaultStyle(c.defaultStyle);
        ASSERT_TRUE(Cache(font, {code}, c.size, c.style));
        const CharacterInfo& info = font.GetCharacterInfo().back();
        EXPECT_EQ(info.index, code);
        EXPECT_EQ(info.size, c.entrySize) << c.size;
        EXPECT_EQ(info.style, c.entryStyle) << c.style; // the default style only reaches the renderer
        ++code;
    }
    // A direct-table entry without advance counts as missing: entered again on each request.
    const size_t before = font.GetCharacterInfo().size();
    ASSERT_TRUE(Cache(font, {'q'}));
    ASSERT_TRUE(Cache(font, {'q'}));
    EXPECT_EQ(font.GetCharacterInfo().size(), before + 2);
}

TEST_F(DynamicFontTextureTest, ATextureOfAnotherFormatIsMadeAgain)
{
    Font& font = MakeFont(16);
    ASSERT_TRUE(m_Texture->InitTexture(256, 256, kTexFormatRGBA32, 0));
    m_Texture->UploadTexture(false);
    Device().ClearCalls();
    ASSERT_TRUE(font.ResetCachedTexture());
    EXPECT_EQ(m_Texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 1u);
}

TEST_F(DynamicFontTextureTest, SpacingAndPaddingOutOfTheirSenseNeverUploadOutsideTheTexture)
{
    const struct
    {
        int spacing, padding;
    } cases[] = {{-5, 0}, {0, -3}, {-100, 0}, {0x7fffffff, 0}, {0, 0x7fffffff}, {int(0x80000000u), 0},
                 {0, int(0x80000000u)}, {-20, 30}};
    std::vector<UInt8> bitmap(30 * 30, 9);
    for (auto c : cases)
    {
        SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << ", padding " << c.padding);
        Font& font = MakeFont(16, c.spacing, c.padding);
        ASSERT_TRUE(font.ResetCachedTexture());
        Device().ClearCalls();
        for (int i = 0; i < 40; ++i)
            font.PlaceGlyphInTexture(bitmap.data(), 10 + i % 20, 12, 30, Rectf(0, 12, 10, -12), 8, 0x4E00 + i, 0, 0);
        Cache(font, Codes(40, 0x5000));
        for (const std::string& upload : Uploads())
        {
            int id, mip, x, y, w, h;
            ASSERT_EQ(std::sscanf(upload.c_str(), "%d, %d, %d, %d, %d, %d", &id, &mip, &x, &y, &w, &h), 6);
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_LE(x + w, int(font.GetTexWidth()));
            EXPECT_LE(y + h, int(font.GetTexHeight()));
        }
    }
}

TEST_F(DynamicFontTextureTest, RenderedGlyphsUploadJustTheirBitmaps)
{
    // FreeType's own bitmaps decide each upload's size; 'W' is wider than tall and goes up turned.
    Font& font = MakeFontWithData(fonttest::kLiberationSans, 16);
    const std::vector<UInt16> text = {'A', 'W', ' ', '.'};
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (UInt16 code : text)
    {
        unsigned w = 0, h = 0;
        int pitch = 0;
        Rectf vert;
        float advance = 0;
        if (font.RenderGlyph(code, 0, 0, w, h, pitch, vert, advance) != nullptr)
            sizes.push_back(w > h ? std::make_pair(h, w) : std::make_pair(w, h));
    }
    ASSERT_EQ(sizes.size(), 3u);
    ASSERT_GT(sizes[1].second, sizes[1].first); // turned: taller than wide
    Device().ClearCalls();
    ASSERT_TRUE(Cache(font, text));
    const std::vector<std::string> uploads = Uploads();
    ASSERT_EQ(uploads.size(), sizes.size());
    for (size_t i = 0; i < uploads.size(); ++i)
    {
        int id, mip, x, y, w, h, format;
        ASSERT_EQ(std::sscanf(uploads[i].c_str(), "%d, %d, %d, %d, %d, %d, %d", &id, &mip, &x, &y, &w, &h, &format),
                  7);
        EXPECT_EQ(std::make_pair(unsigned(w), unsigned(h)), sizes[i]) << i;
        EXPECT_EQ(format, int(kTexFormatAlpha8));
    }
    EXPECT_TRUE(font.GetCharacterInfo()[1].flipped);
    EXPECT_FALSE(font.GetCharacterInfo()[0].flipped);
}
