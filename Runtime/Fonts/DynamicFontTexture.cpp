#include "Runtime/Fonts/DynamicFontTexture.h"
#include <algorithm>

namespace
{
// Sums as the 32-bit processor makes them: bad sizes wrap instead of overflowing.
inline SInt32 WrapAdd(SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); }
} // namespace

UInt32 FontPowerOfTwoAtLeast(SInt64 value)
{
    if (value <= 0)
        return 0;
    if (value > (SInt64(1) << 31))
        return UInt32(1) << 31;
    UInt32 power = 1;
    while (power < UInt64(value))
        power <<= 1;
    return power;
}

void TurnFontGlyph(const UInt8* in, int width, int rows, int pitch, UInt8* out)
{
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < width; ++i)
            out[size_t(rows) * size_t(width - 1 - i) + size_t(rows - 1 - j)] = in[size_t(j) * size_t(pitch) + size_t(i)];
}

FontTexturePacker::FontTexturePacker() : usedRects(kMemFont) { ResetPacking(); }

void FontTexturePacker::ResetPacking()
{
    usedRects.clear();
    freePositions.clear();
    searchPosition = freePositions.insert(FontFreePosition{0, 0}).first;
}

bool FontTexturePacker::IsRectFree(SInt32 x, SInt32 y, SInt32 width, SInt32 height) const
{
    // In 64 bits: stored spacing and padding are used as they are, however large.
    const SInt64 right = SInt64(x) + width, bottom = SInt64(y) + height;
    if (x < 0 || y < 0 || right > SInt64(cellSize) || bottom > SInt64(cellSize))
        return false;
    for (const FontPackedBox& r : usedRects)
        if (r.x < right && x < SInt64(r.x) + r.width && r.y < bottom && y < SInt64(r.y) + r.height)
            return false;
    return true;
}

FontFreePositions::iterator FontTexturePacker::FindFrom(FontFreePositions::iterator from, SInt32 width,
                                                        SInt32 height) const
{
    for (; from != freePositions.end(); ++from)
        if (IsRectFree(from->x, from->y, width, height))
            return from;
    return freePositions.end();
}

bool FontTexturePacker::Place(SInt32 width, SInt32 height, SInt32& tx, SInt32& ty)
{
    FontFreePositions::iterator found;
    for (;;)
    {
        found = FindFrom(searchPosition, width, height);
        if (found == freePositions.end() && searchPosition != freePositions.begin())
        {
            searchPosition = freePositions.begin();
            found = FindFrom(searchPosition, width, height);
        }
        if (found != freePositions.end())
            break;
        const UInt64 cells = CountCells();
        if (UInt64(cellIndex) + 1 >= cells)
            return false;
        // Every cell is alike: a box that an empty cell cannot take fits in none
        // of the ones after it, so the walk through them ends at the last.
        if (usedRects.empty())
        {
            cellIndex = UInt32(cells - 1);
            return false;
        }
        ++cellIndex;
        ResetPacking();
    }

    SInt32 x = found->x, y = found->y;
    while (x - 1 >= 1 && IsRectFree(x - 1, y, width, height))
        --x;
    while (y - 1 >= 1 && IsRectFree(x, y - 1, width, height))
        --y;

    usedRects.push_back(FontPackedBox{x, y, width, height});
    searchPosition = freePositions.erase(found);
    freePositions.insert(FontFreePosition{WrapAdd(x, width), y});
    freePositions.insert(FontFreePosition{x, WrapAdd(y, height)});

    SInt32 cellX = 0, cellY = 0;
    GetCellOrigin(cellIndex, cellX, cellY);
    tx = WrapAdd(x, cellX);
    ty = WrapAdd(y, cellY);
    return true;
}

void FontTexturePacker::WidenCell(SInt64 need)
{
    cellSize = std::min(textureWidth, std::max(cellSize, FontPowerOfTwoAtLeast(need)));
}

void FontTexturePacker::GrowTexture(SInt32 largestSize)
{
    if (textureWidth < textureHeight)
        textureWidth *= 2;
    else
        textureHeight *= 2;
    WidenCell(SInt64(largestSize) * 4);
}

void FontTexturePacker::ResetCells(SInt32 fontSize)
{
    ResetPacking();
    cellIndex = 0;
    WidenCell(SInt64(fontSize) * 8);
}

UInt64 FontTexturePacker::CountCells() const
{
    if (cellSize == 0)
        return 0;
    return UInt64(textureWidth / cellSize) * UInt64(textureHeight / cellSize);
}

void FontTexturePacker::GetCellOrigin(UInt32 index, SInt32& x, SInt32& y) const
{
    const UInt64 start = UInt64(index) * cellSize;
    const UInt64 width = std::max<UInt32>(textureWidth, 1);
    x = SInt32(start % width);
    y = SInt32(UInt64(cellSize) * (start / width));
}
