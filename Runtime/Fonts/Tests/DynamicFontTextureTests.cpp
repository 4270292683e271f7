#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Fonts/DynamicFontTexture.h"

namespace
{
std::vector<std::pair<int, int>> Positions(const FontTexturePacker& packer)
{
    std::vector<std::pair<int, int>> out;
    for (const FontFreePosition& p : packer.freePositions)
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
        FontFreePosition start;
        std::vector<FontPackedBox> used;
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
        for (const FontPackedBox& box : c.used)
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
