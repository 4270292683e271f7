#pragma once
// The packer of a dynamic font's glyph texture, apart from the font so that
// it can be driven without one.
//
// The texture is cut into square cells of cellSize pixels, filled one after
// another (row by row). Inside a cell, boxes go to corner positions: the free
// positions, tried nearest to the cell's top-left first (x + y, then x). A
// placed box slides left, then up, while it stays free, but never onto the
// cell's first column or row unless it started there. The state only grows:
// texture sides double, the cell size widens, until a reset starts from
// cell 0 again.
//
//     FontTexturePacker packer;
//     packer.ResetPacking();
//     SInt32 tx, ty;
//     if (packer.Place(w, h, tx, ty)) ... // tx, ty: the box's texture position
#include <set>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/STLAllocator.h"

// A box in cell coordinates.
struct FontPackRect
{
    SInt32 x = 0, y = 0, width = 0, height = 0;
};

// A position where a box may be tried, in cell coordinates.
struct FontPackPoint
{
    SInt32 x = 0, y = 0;
    bool operator==(const FontPackPoint& o) const { return x == o.x && y == o.y; }
};

// Nearest to the cell's corner first: x + y ascending, then x ascending.
struct FontPackPointOrder
{
    bool operator()(const FontPackPoint& a, const FontPackPoint& b) const
    {
        const SInt64 sumA = SInt64(a.x) + a.y, sumB = SInt64(b.x) + b.y;
        return sumA != sumB ? sumA < sumB : a.x < b.x;
    }
};

typedef std::set<FontPackPoint, FontPackPointOrder, stl_allocator<FontPackPoint, kMemFont>>
    FontFreePositions;

// The smallest power of two at or above value (0 for value <= 0), at most 2^31.
UInt32 FontPowerOfTwoAtLeast(SInt64 value);

// Turns a glyph wider than tall into one taller than wide: out (width x rows
// bytes) gets out[rows * (width - 1 - i) + (rows - 1 - j)] = in[j * pitch + i].
void TurnFontGlyph(const UInt8* in, int width, int rows, int pitch, UInt8* out);

class FontTexturePacker
{
public:
    FontTexturePacker();
    // The search position points into the set: never copied.
    FontTexturePacker(const FontTexturePacker&) = delete;
    FontTexturePacker& operator=(const FontTexturePacker&) = delete;

    // No used boxes; the free positions exactly {(0, 0)}, the search there.
    void ResetPacking();
    // Inside the cell and overlapping no used box (touching is not overlapping).
    bool IsRectFree(SInt32 x, SInt32 y, SInt32 width, SInt32 height) const;
    // Finds a place for a box in the current cell or the cells after it,
    // slides it and records it; false when no cell left has room. tx, ty:
    // the box's position in the texture.
    bool Place(SInt32 width, SInt32 height, SInt32& tx, SInt32& ty);
    // Doubles the narrower side (the height when square); the cell widens to
    // hold 4 x largestSize.
    void GrowTexture(SInt32 largestSize);
    // Back to cell 0, empty; the cell widens to hold 8 x fontSize.
    void ResetCells(SInt32 fontSize);
    // The cell size widened to a power of two at or above need, at most the texture width.
    void WidenCell(SInt64 need);
    // Cells in the texture.
    UInt64 CountCells() const;
    // The texture position of cell index's top-left corner.
    void GetCellOrigin(UInt32 index, SInt32& x, SInt32& y) const;

    UInt32 textureWidth = 256;
    UInt32 textureHeight = 256;
    UInt32 cellSize = 1;
    UInt32 cellIndex = 0;
    dynamic_array<FontPackRect> usedRects;
    FontFreePositions freePositions;
    FontFreePositions::iterator searchPosition;

private:
    // The first position from `from` on where the box is free; end() when none.
    FontFreePositions::iterator FindFrom(FontFreePositions::iterator from, SInt32 width, SInt32 height) const;
};
