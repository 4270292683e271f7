/*
 * Copies, converts and resamples pixel rectangles, clips placed copies and reverses rows in place.
 * A blit reduces formats, sizes and mode to a set of operation bits: with none set it moves raw
 * bytes row by row, otherwise it builds an ImageBlitter and calls the chosen row routine once per
 * destination row. Vertical stepping stays here, while the row routine steps horizontally from the
 * start and step it is handed. A placed copy computes a clipped pair of views and passes them to
 * the same blit.
 */
#include "Runtime/GfxDevice/Image/ImageBlits.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
struct AxisSteps
{
    UInt32 start;
    UInt32 step;
};

// 16.16 sample positions along one axis of d destination and s source pixels.
AxisSteps ComputeAxisSteps(int d, int s, bool filter)
{
    AxisSteps a;
    // Shrinking with the filter maps destination pixel centres, then moves back half a source
    // pixel because the filter counts from pixel centres. From 4 to 2 the step is 0x20000 and the
    // start 0x8000, so the samples lie at 0.5 and 2.5. The step is at least 0x10000 here, so the
    // subtraction cannot wrap.
    if (filter && d < s)
    {
        a.step = (UInt32)((s << 16) / d);
        a.start = (a.step >> 1) - 0x8000u;
    }
    else if (filter)
    {
        // Enlarging maps first pixel to first and last to last: 2 to 3 gives step 0x8000 and
        // samples at 0, 0.5 and 1. The division rounds down, so no sample passes the last source
        // pixel; the inner test avoids dividing by 0 for a single pixel.
        a.step = (UInt32)(((s << 16) - 0x10000) / (d > 1 ? d - 1 : 1));
        a.start = 0;
    }
    else
    {
        a.step = (UInt32)((s << 16) / d);
        // Starting half a step in takes the middle of each span: 4 to 2 starts at 0x10000 and
        // picks pixels 1 and 3.
        a.start = a.step >> 1;
    }
    return a;
}

// Rows need not be aligned to their unit (any row stride is allowed): copy through a local.
template <typename Unit>
void SwapUnits(void* rowA, void* rowB, int count)
{
    UInt8* a = (UInt8*)rowA;
    UInt8* b = (UInt8*)rowB;
    for (int i = 0; i < count; ++i, a += sizeof(Unit), b += sizeof(Unit))
    {
        Unit t;
        memcpy(&t, a, sizeof(Unit));
        memcpy(a, b, sizeof(Unit));
        memcpy(b, &t, sizeof(Unit));
    }
}

struct Unit24
{
    UInt8 bytes[3];
};
} // namespace

void BlitImage(const BlitterImage& dest, const BlitterImage& source, int mode)
{
    GetLuminanceTable();
    if (dest.IsEmpty() || source.IsEmpty())
        return;
    if (dest.width < 0 || dest.height < 0 || source.width < 0 || source.height < 0)
    {
        ErrorString(FormatString("Cannot blit a %dx%d image into a %dx%d image: negative size", source.width,
                                 source.height, dest.width, dest.height)
                        .c_str());
        return;
    }
    const bool sizeDiffers = dest.width != source.width || dest.height != source.height;
    const bool sameLayout = IsSameBlitterFormat(dest.format, source.format);
    UInt32 operation = sameLayout ? 0u : (UInt32)kBlitConvert;
    if (sizeDiffers && mode == kBlitModeBilinear)
        operation += kBlitResample | kBlitFilter;
    else if (sizeDiffers && mode == kBlitModeNearest)
        operation += kBlitResample;

    if (operation == 0)
    {
        const int rows = std::min(dest.height, source.height);
        const size_t bytes = (size_t)std::min(dest.width, source.width) * dest.format.BytesPerPixel();
        UInt8* d = dest.data;
        const UInt8* s = source.data;
        for (int y = 0; y < rows; ++y, d += dest.rowBytes, s += source.rowBytes)
            memmove(d, s, bytes);
        return;
    }
    if (!(dest.format.kind & kBlitterInteger) || !(source.format.kind & kBlitterInteger))
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }
    // Between different layouts the filter bit is dropped, turning 7 into 3: ImageBlitter has no
    // routine that filters and converts together, so sampling becomes nearest.
    if (!sameLayout)
        operation &= ~(UInt32)kBlitFilter;
    const ImageBlitter blitter(dest.format, source.format, operation);
    if (!blitter.rowFunction)
        return;

    BlitRow row;
    if (operation == kBlitConvert)
    {
        row.count = (UInt32)std::min(dest.width, source.width);
        const int rows = std::min(dest.height, source.height);
        UInt8* d = dest.data;
        const UInt8* s = source.data;
        for (int y = 0; y < rows; ++y, d += dest.rowBytes, s += source.rowBytes)
        {
            row.dest = d;
            row.source = s;
            row.sourceNext = s;
            blitter.rowFunction(blitter, row);
        }
        return;
    }

    // The step computation shifts a size left by 16 bits in 32 bits.
    const int kMaxResampledSize = 32767;
    if (std::max(std::max(dest.width, dest.height), std::max(source.width, source.height)) > kMaxResampledSize)
    {
        ErrorString(FormatString("Cannot resample a %dx%d image to %dx%d: sides must be below 32768 pixels",
                                 source.width, source.height, dest.width, dest.height)
                        .c_str());
        return;
    }
    const bool filter = (operation & kBlitFilter) != 0;
    const AxisSteps xs = ComputeAxisSteps(dest.width, source.width, filter);
    const AxisSteps ys = ComputeAxisSteps(dest.height, source.height, filter);
    row.count = (UInt32)dest.width;
    row.xStart = xs.start;
    row.xStep = xs.step;
    UInt32 y = ys.start;
    for (int j = 0; j < dest.height; ++j, y += ys.step)
    {
        const int y0 = (int)(y >> 16);
        const UInt8* s = source.data + (ptrdiff_t)y0 * source.rowBytes;
        row.source = s;
        // The last row serves as its own neighbour, so the filter blends it with itself instead of
        // reading past the image.
        row.sourceNext = y0 + 1 < source.height ? s + source.rowBytes : s;
        row.yFraction = y & 0xFFFF;
        row.dest = dest.data + (ptrdiff_t)j * dest.rowBytes;
        blitter.rowFunction(blitter, row);
    }
}

bool IntersectBlitRects(BlitRect& out, const BlitRect& a, const BlitRect& b)
{
    // In 64 bits: a rectangle may reach past the int range.
    typedef long long Wide;
    // Edges are inclusive: x 0 with width 4 ends at 3, so a rectangle starting at 4 is rejected by
    // the first test below.
    const Wide aRight = (Wide)a.x + a.width - 1;
    const Wide aBottom = (Wide)a.y + a.height - 1;
    const Wide bRight = (Wide)b.x + b.width - 1;
    const Wide bBottom = (Wide)b.y + b.height - 1;
    if (aRight < b.x || aBottom < b.y || a.x > bRight || a.y > bBottom)
        return false;
    out.x = std::max(a.x, b.x);
    out.y = std::max(a.y, b.y);
    const Wide right = std::min(aRight, bRight);
    const Wide bottom = std::min(aBottom, bBottom);
    // Catches an empty rectangle inside the other one: width 0 at x 2 ends at 1, which passes the
    // tests above but leaves out.x beyond right.
    if (out.x > right || out.y > bottom)
        return false;
    out.width = (int)(right - out.x + 1);
    out.height = (int)(bottom - out.y + 1);
    return true;
}

void BlitSubImage(const BlitterImage& dest, int x, int y, const BlitterImage& source)
{
    BlitRect r;
    if (!IntersectBlitRects(r, BlitRect(0, 0, dest.width, dest.height), BlitRect(x, y, source.width, source.height)))
        return;
    // Null data stays null instead of becoming an offset pointer, so BlitImage still sees an empty
    // view.
    UInt8* d = dest.data ? dest.data + (ptrdiff_t)r.x * dest.format.BytesPerPixel() + (ptrdiff_t)r.y * dest.rowBytes
                         : nullptr;
    // The source skips what was clipped off: with x -3 the overlap starts at destination column 0,
    // which is source column 3.
    UInt8* s = source.data ? source.data + ((ptrdiff_t)r.x - x) * source.format.BytesPerPixel() +
                                 ((ptrdiff_t)r.y - y) * source.rowBytes
                           : nullptr;
    BlitImage(BlitterImage(r.width, r.height, dest.rowBytes, dest.format, d),
              BlitterImage(r.width, r.height, source.rowBytes, source.format, s), kBlitModeCopy);
}

void SwapRowUnits8(void* rowA, void* rowB, int count) { SwapUnits<UInt8>(rowA, rowB, count); }
void SwapRowUnits16(void* rowA, void* rowB, int count) { SwapUnits<UInt16>(rowA, rowB, count); }
void SwapRowUnits24(void* rowA, void* rowB, int count) { SwapUnits<Unit24>(rowA, rowB, count); }
void SwapRowUnits32(void* rowA, void* rowB, int count) { SwapUnits<UInt32>(rowA, rowB, count); }

void FlipBlitterImageY(const BlitterImage& image)
{
    if (image.IsEmpty())
        return;
    const UInt32 kind = image.format.kind;
    const int bytesPerPixel = image.format.BytesPerPixel();
    void (*swap)(void*, void*, int) = nullptr;
    int count = image.width;
    // Float layouts swap whole elements, so count becomes elements per row: 8 bytes per pixel and
    // width 10 give 40 half floats.
    if (kind & kBlitterHalfFloat)
    {
        swap = &SwapRowUnits16;
        count = bytesPerPixel * image.width / 2;
    }
    else if (kind & kBlitterFloat)
    {
        swap = &SwapRowUnits32;
        count = bytesPerPixel * image.width / 4;
    }
    else if (kind & kBlitterInteger)
    {
        static void (*const kByBytes[4])(void*, void*, int) = {&SwapRowUnits8, &SwapRowUnits16, &SwapRowUnits24,
                                                               &SwapRowUnits32};
        if (bytesPerPixel >= 1 && bytesPerPixel <= 4)
            swap = kByBytes[bytesPerPixel - 1];
    }
    if (!swap)
        return;
    const ptrdiff_t span = (ptrdiff_t)image.rowBytes * (image.height - 1);
    if (span < 1)
        return;
    UInt8* top = image.data;
    UInt8* bottom = image.data + span;
    // The pointers meet in the middle: of 3 rows, 0 and 2 are exchanged and row 1 stays.
    for (; top < bottom; top += image.rowBytes, bottom -= image.rowBytes)
        swap(top, bottom, count);
}
