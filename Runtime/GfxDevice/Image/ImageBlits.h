#pragma once
// Whole-image blits over the row routines of ImageBlitter: copy with
// conversion and resampling, placed copies with clipping, vertical flips.
#include "Runtime/GfxDevice/Image/ImageBlitter.h"

// A non-owning pixel rectangle; empty when width or height is 0 or data is null.
struct BlitterImage
{
    int width = 0;
    int height = 0;
    int rowBytes = 0; // signed distance between the starts of consecutive rows
    BlitterFormat format;
    UInt8* data = nullptr;

    BlitterImage() = default;
    BlitterImage(int width_, int height_, int rowBytes_, const BlitterFormat& format_, void* data_)
        : width(width_), height(height_), rowBytes(rowBytes_), format(format_), data((UInt8*)data_)
    {
    }
    bool IsEmpty() const { return width == 0 || height == 0 || data == nullptr; }
};

enum BlitMode
{
    kBlitModeCopy = 0,     // no resampling: the overlapping top-left rectangle
    kBlitModeNearest = 1,  // resample to the destination size, nearest sampling
    kBlitModeBilinear = 2, // resample with the bilinear filter (nearest between different layouts)
};

// Copies source into dest; other modes act as 0. Resampled images stay below
// 32768 pixels per side.
void BlitImage(const BlitterImage& dest, const BlitterImage& source, int mode);

struct BlitRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    BlitRect() = default;
    BlitRect(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {}
};

// Rectangles that only touch do not intersect; out.x and out.y may be written
// even when the answer is false.
bool IntersectBlitRects(BlitRect& out, const BlitRect& a, const BlitRect& b);

// The whole source with its first pixel at (x, y) of dest, clipped to dest.
void BlitSubImage(const BlitterImage& dest, int x, int y, const BlitterImage& source);

// Reverses the order of the rows in place.
void FlipBlitterImageY(const BlitterImage& image);

// Exchange count units of 1, 2, 3 or 4 bytes between two rows.
void SwapRowUnits8(void* rowA, void* rowB, int count);
void SwapRowUnits16(void* rowA, void* rowB, int count);
void SwapRowUnits24(void* rowA, void* rowB, int count);
void SwapRowUnits32(void* rowA, void* rowB, int count);
