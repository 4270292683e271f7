/*
 * Checks the image blitter at three levels: whole conversions through BlitImage, single rows
 * through the rowFunction that an ImageBlitter picks, and the format descriptors and luminance
 * table beneath both. Store writes a pixel as one integer and Load reads it back, so a case can
 * state its input and its result as plain hexadecimal numbers. The table-driven tests send each
 * entry through the same helpers and add its name to a failure. A row function has to be tested
 * for null before it is called, because an ImageBlitter leaves it null when it has no routine for
 * the formats or the operation.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/Image/ImageBlits.h"
#include "Runtime/GfxDevice/Image/ImageView.h"

namespace
{
BlitterFormat Tex(TextureFormat f) { return GetBlitterFormat(f); }
BlitterFormat Listed(ListedBlitterLayout l) { return GetListedBlitterFormat(l); }

// Writes the low bytes of v lowest first, so that bit 0 of a channel mask is bit 0 of the first
// byte on any host. For 3 bytes, 0x123456 becomes 56 34 12, which makes 0x56 the red of an RGB24
// pixel. At most 4 bytes may be asked for, since a larger count would shift by 32 or more.
void Store(UInt8* p, int bytes, UInt32 v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = (UInt8)(v >> (8 * i));
}
// The inverse of Store. Bytes that are not read stay 0 in the result, so a 16-bit pixel compares
// equal to a plain 16-bit constant.
UInt32 Load(const UInt8* p, int bytes)
{
    UInt32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (UInt32)p[i] << (8 * i);
    return v;
}

// One pixel through BlitImage: 1x1 to 1x1 (the unscaled routine), or pixel 1
// of a 2x1 source into 1x1 with nearest sampling (the resampling routine).
UInt32 ConvertOne(const BlitterFormat& dest, const BlitterFormat& source, UInt32 value, bool resample)
{
    const int sb = source.BytesPerPixel(), db = dest.BytesPerPixel();
    // Filler for the source pixel that must not be read. When resampling, pixel 0 keeps 0x5A
    // bytes, and a routine that sampled it instead of pixel 1 would give a wrong value. The eight
    // bytes hold two pixels of up to 32 bits.
    UInt8 in[8] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
    UInt8 out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    Store(in + (resample ? sb : 0), sb, value);
    // Both row strides are given as for two pixels or as the exact pixel size; with a single row,
    // no second row is ever reached through them.
    BlitImage(BlitterImage(1, 1, db, dest, out), BlitterImage(resample ? 2 : 1, 1, 2 * sb, source, in),
              resample ? kBlitModeNearest : kBlitModeCopy);
    return Load(out, db);
}

// One conversion with its raw pixel bits before and after. The same expected value has to come out
// of the unscaled and the resampling routine.
struct ConvertCase
{
    const char* name;
    BlitterFormat dest, source;
    UInt32 value, expected;
};

TEST(ImageBlitter, ConvertsPixelsByTheRule)
{
    // The masks are passed as red, green, blue, alpha, so red is in the low ten bits here and
    // alpha in the top two. No texture format supplies this layout, which makes it a test of
    // conversion by masks alone.
    const BlitterFormat rgb10a2(32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, kBlitterInteger);
    // Worked values: 565 white has 31 in red and blue and 63 in green, and shifting up gives 31 <<
    // 3 = 0xF8 and 63 << 2 = 0xFC. Grey 200 to 565 gives 25, 50 and 25, and 25 << 11 | 50 << 5 |
    // 25 is 0xCE59. RGB24 0x123456 has red 0x56, green 0x34 and blue 0x12, which become 10, 13 and
    // 2, together 0x51A2. Alpha 3 of 4 bits, widened by repetition, is 0x33.
    const ConvertCase cases[] = {
        // Colour bits zero-filled below, alpha filled.
        {"565 to BGRA32", Tex(kTexFormatBGRA32), Tex(kTexFormatRGB565), 0xFFFF, 0xFFF8FCF8},
        {"4444 to RGBA32 (generic)", Tex(kTexFormatRGBA32), Tex(kTexFormatARGB4444), 0xFFFF, 0xF0F0F0F0},
        // The listed pairs that widen alpha by repetition.
        {"4444 to BGRA32", Tex(kTexFormatBGRA32), Tex(kTexFormatARGB4444), 0xFFFF, 0xFFF0F0F0},
        {"4444 alpha 3 to BGRA32", Tex(kTexFormatBGRA32), Tex(kTexFormatARGB4444), 0x3000, 0x33000000},
        {"1555 to 4444", Tex(kTexFormatARGB4444), Listed(kLayoutARGB1555), 0x8000, 0xF000},
        {"1555 to 4444 no alpha", Tex(kTexFormatARGB4444), Listed(kLayoutARGB1555), 0x7FFF, 0x0FFF},
        {"1555 to BGRA32", Tex(kTexFormatBGRA32), Listed(kLayoutARGB1555), 0x8000, 0xFF000000},
        {"1555 to BGRA32 no alpha", Tex(kTexFormatBGRA32), Listed(kLayoutARGB1555), 0x7FFF, 0x00F8F8F8},
        // The same source into an unlisted layout keeps zero-filling.
        {"1555 to RGBA32", Tex(kTexFormatRGBA32), Listed(kLayoutARGB1555), 0x8000, 0x80000000},
        {"BGRA32 to 4444", Tex(kTexFormatARGB4444), Tex(kTexFormatBGRA32), 0x80FFFFFF, 0x8FFF},
        // Alpha8: no grey channel; alpha filled or moved; colours come out 0.
        {"RGB24 to Alpha8", Tex(kTexFormatAlpha8), Tex(kTexFormatRGB24), 0xFFFFFF, 0xFF},
        {"RGBA32 to Alpha8", Tex(kTexFormatAlpha8), Tex(kTexFormatRGBA32), 0x28FFFFFF, 0x28},
        {"Alpha8 to RGBA32", Tex(kTexFormatRGBA32), Tex(kTexFormatAlpha8), 0x80, 0x80000000},
        // Grey feeds all three colours; luminance from top-aligned channels.
        {"Grey8 to BGR24", Tex(kTexFormatBGR24), Listed(kLayoutGrey8), 200, 0xC8C8C8},
        {"Grey8 to 565", Tex(kTexFormatRGB565), Listed(kLayoutGrey8), 200, 0xCE59},
        {"Grey8 to 4444", Tex(kTexFormatARGB4444), Listed(kLayoutGrey8), 200, 0xFCCC},
        {"BGR24 to Grey8", Listed(kLayoutGrey8), Tex(kTexFormatBGR24), 0xFFFFFF, 254},
        {"565 to Grey8", Listed(kLayoutGrey8), Tex(kTexFormatRGB565), 0xFFFF, 249},
        {"332 to Grey8", Listed(kLayoutGrey8), Listed(kLayoutRGB332), 0xFF, 218},
        {"RGBA32 to ARGB32", Tex(kTexFormatARGB32), Tex(kTexFormatRGBA32), 0x44332211, 0x33221144},
        {"RGB24 to 565", Tex(kTexFormatRGB565), Tex(kTexFormatRGB24), 0x123456, 0x51A2},
        {"332 to RGBA32", Tex(kTexFormatRGBA32), Listed(kLayoutRGB332), 0xFF, 0xFFC0E0E0},
        {"RGBA4444 to ARGB4444", Tex(kTexFormatARGB4444), Tex(kTexFormatRGBA4444), 0x1234, 0x4123},
        // Any masks: 10-bit channels keep their top 8 bits.
        {"RGB10A2 to RGBA32", Tex(kTexFormatRGBA32), rgb10a2, (2u << 30) | (0x3FFu << 20) | (0x201u << 10) | 0x1FF,
         0x80FF807F},
        {"RGBA32 to RGB10A2", rgb10a2, Tex(kTexFormatRGBA32), 0xC0FF8001,
         (3u << 30) | (0x3FCu << 20) | (0x200u << 10) | 4},
    };
    for (const ConvertCase& c : cases)
    {
        // Going through both routines shows that a pixel does not change its colour rule when the
        // same formats are used with scaling.
        EXPECT_EQ(c.expected, ConvertOne(c.dest, c.source, c.value, false)) << c.name;
        EXPECT_EQ(c.expected, ConvertOne(c.dest, c.source, c.value, true)) << c.name << " (resampled)";
    }
}

// Converts a value to the other layout and back and expects the same bits, which holds only if
// each channel keeps its full width both ways.
TEST(ImageBlitter, RoundTripsBetweenLayoutsOfTheSameChannels)
{
    struct Pair
    {
        TextureFormat a, b;
        // The first step is 0x0708090A: its four bytes differ, so the channels soon hold different
        // values and a swapped pair cannot pass unnoticed. It gives 37 values over the 32-bit
        // range, while step 1 tries all 65536 values of the 4444 pair.
        UInt32 step; // every step-th value of a's bits
    };
    const Pair pairs[] = {
        {kTexFormatRGBA32, kTexFormatARGB32, 0x01010101 * 7 + 0x10203},
        {kTexFormatRGBA32, kTexFormatBGRA32, 0x01010101 * 5 + 0x30201},
        {kTexFormatRGB24, kTexFormatBGR24, 0x10101 * 3 + 0x201},
        {kTexFormatARGB4444, kTexFormatRGBA4444, 1},
    };
    for (const Pair& p : pairs)
    {
        const int bits = GetBytesFromTextureFormat(p.a) * 8;
        // For 32-bit pixels the limit is 2 to the power 32, which a 32-bit counter could never
        // reach; it would wrap and the loop would not end. Hence limit and v are 64 bits wide and
        // v is narrowed only at the call.
        const UInt64 limit = 1ull << bits;
        for (UInt64 v = 0; v < limit; v += p.step)
        {
            const UInt32 there = ConvertOne(Tex(p.b), Tex(p.a), (UInt32)v, false);
            ASSERT_EQ((UInt32)v, ConvertOne(Tex(p.a), Tex(p.b), there, false)) << p.a << " <-> " << p.b;
        }
    }
    // Narrowing and back loses only the low bits: RGBA32 -> 565 -> RGBA32.
    const UInt32 narrowed = ConvertOne(Tex(kTexFormatRGB565), Tex(kTexFormatRGBA32), 0x12FFFFFF, false);
    // The source alpha 0x12 has no place in 565. On the way back alpha is filled, so the result
    // has 0xFF there and not 0x12.
    EXPECT_EQ(0xFFFFu, narrowed);
    EXPECT_EQ(0xFFF8FCF8u, ConvertOne(Tex(kTexFormatRGBA32), Tex(kTexFormatRGB565), narrowed, false));
}

// Covers a routine that may handle two 16-bit pixels at once. Offsets 0 and 1 move source and
// destination independently by two bytes, and the counts include odd ones, which leave a single
// pixel after the pairs.
TEST(ImageBlitter, PairedSixteenBitRowsGiveTheSameResultAtAnyAlignment)
{
    const BlitterFormat src = Listed(kLayoutARGB1555), dst = Tex(kTexFormatARGB4444);
    for (int srcOffset = 0; srcOffset < 2; ++srcOffset)
        for (int dstOffset = 0; dstOffset < 2; ++dstOffset)
            for (int count : {1, 2, 7, 32})
            {
                // Forty pixels leave room for the longest case, offset 1 plus 32 pixels, and still
                // one untouched pixel after it. The stride of 80 is these 40 pixels in bytes.
                std::vector<UInt16> in(40), out(40, 0xEEEE);
                // Neighbours alternate between alpha only and colour only, so a pair written in
                // swapped order gives 0xF000 where 0x0FFF is expected.
                for (int i = 0; i < count; ++i)
                    in[srcOffset + i] = (i & 1) ? 0x8000 : 0x7FFF;
                BlitImage(BlitterImage(count, 1, 80, dst, &out[dstOffset]),
                          BlitterImage(count, 1, 80, src, &in[srcOffset]), kBlitModeCopy);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ((i & 1) ? 0xF000 : 0x0FFF, out[dstOffset + i]) << srcOffset << dstOffset << count;
                // The pixel just past the row must keep its filler, which catches a routine that
                // rounds an odd count up to a full pair.
                EXPECT_EQ(0xEEEE, out[dstOffset + count]);
            }
}

// The entries match the usual luma weights 0.299, 0.587 and 0.114, rounded down: 0.587 × 255 is
// 149.7 and gives 149. The entries at 248 and 252 are what full 5-bit and 6-bit channels reach
// after shifting up; 74 + 147 + 28 = 249 is the grey expected for white 565 above.
TEST(ImageBlitter, LuminanceTable)
{
    const LuminanceTable& t = GetLuminanceTable();
    EXPECT_EQ(76, t.red[255]);
    EXPECT_EQ(149, t.green[255]);
    EXPECT_EQ(29, t.blue[255]);
    EXPECT_EQ(74, t.red[248]);
    EXPECT_EQ(147, t.green[252]);
    EXPECT_EQ(28, t.blue[248]);
    // Because each entry is rounded down, equal channels sum to at most 254, so the grey fits a
    // byte without clamping and white comes out as 254.
    for (int v = 0; v < 256; ++v)
        ASSERT_LE(t.red[v] + t.green[v] + t.blue[v], 254);
}

TEST(ImageBlitter, DescriptorsAndMaskBits)
{
    UInt8 width, top;
    // 0x07E0 covers bits 5 to 10, hence a width of 6 and a top bit of 10. An empty mask returns
    // -1, and the same -1 stored in a byte reads as 255, the mark of an absent channel.
    EXPECT_EQ(10, ComputeMaskBits(0x07E0, width, top));
    EXPECT_EQ(6, width);
    EXPECT_EQ(10, top);
    EXPECT_EQ(-1, ComputeMaskBits(0, width, top));
    EXPECT_EQ(0, width);
    EXPECT_EQ(255, top);

    // The constructor takes red first, but the derived arrays start with blue: index 0 is blue, 1
    // green, 2 red and 3 alpha.
    const BlitterFormat f(16, 0xF800, 0x07E0, 0x001F, 0, kBlitterInteger);
    EXPECT_EQ(0x90000010u, f.kind);
    EXPECT_EQ(2, f.BytesPerPixel());
    EXPECT_EQ(5, f.channelWidths[0]);  // blue
    EXPECT_EQ(6, f.channelWidths[1]);  // green
    EXPECT_EQ(15, f.channelTopBits[2]); // red
    EXPECT_EQ(255, f.channelTopBits[3]); // no alpha
    EXPECT_TRUE(IsSameBlitterFormat(f, Listed(kLayoutRGB565)));
    // Derived bytes are not compared.
    BlitterFormat g = f;
    g.channelWidths[0] = 9;
    EXPECT_TRUE(IsSameBlitterFormat(f, g));
    // Unlike the derived widths, a mask is part of the comparison, so a single changed mask bit
    // makes the formats differ.
    g.alphaMask = 1;
    EXPECT_FALSE(IsSameBlitterFormat(f, g));
    // Grey8 matches only with exactly its kind word.
    EXPECT_FALSE(
        IsSameBlitterFormat(Listed(kLayoutGrey8), BlitterFormat(8, 0, 0, 0xFF, 0, kBlitterInteger | kBlitterGrey)));
}

TEST(ImageBlitter, RefusesWhatHasNoRoutine)
{
    struct Case
    {
        const char* name;
        BlitterFormat dest, source;
        UInt32 operation;
    };
    // Less than one byte per pixel, and below it a format of eight bytes per pixel. Each is used
    // as source and destination alike, so equal formats are no way around the size check.
    const BlitterFormat fourBits(4, 0xC, 0x2, 0x1, 0, kBlitterInteger);
    const BlitterFormat wide(64, 0xFFFF, 0xFFFF0000, 0, 0, kBlitterInteger);
    // kBlitFilter alone is refused; FilterOne below gets a routine by combining it with
    // kBlitResample. An operation of 0 or 7 gets none either.
    const Case cases[] = {
        {"128-bit source", Tex(kTexFormatRGBA32), Tex(kTexFormatARGBFloat), kBlitConvert},
        {"128-bit dest", Tex(kTexFormatARGBFloat), Tex(kTexFormatRGBA32), kBlitConvert},
        {"64-bit", wide, wide, kBlitResample},
        {"4-bit", fourBits, fourBits, kBlitResample},
        {"operation 4", Tex(kTexFormatRGBA32), Tex(kTexFormatRGBA32), kBlitFilter},
        {"operation 0", Tex(kTexFormatRGBA32), Tex(kTexFormatRGBA32), 0},
        {"operation 7", Tex(kTexFormatRGBA32), Tex(kTexFormatRGB24), 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nullptr, ImageBlitter(c.dest, c.source, c.operation).rowFunction) << c.name;
    // A refused blitter also leaves both its formats with a kind of 0, not with the formats it was
    // given.
    const ImageBlitter refused(Tex(kTexFormatRGBA32), Tex(kTexFormatARGBFloat), kBlitConvert);
    EXPECT_EQ(0u, refused.destFormat.kind);
    EXPECT_EQ(0u, refused.sourceFormat.kind);
}

TEST(ImageBlitter, NearestSamplingPicksPositions)
{
    const BlitterFormat f = Tex(kTexFormatRGB24);
    const ImageBlitter b(f, f, kBlitResample);
    ASSERT_NE(nullptr, b.rowFunction);
    const UInt8 source[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    UInt8 dest[6] = {};
    BlitRow row;
    row.dest = dest;
    row.source = source;
    row.sourceNext = source;
    row.count = 2;
    // Positions have 16 fraction bits: the row starts at 1.0 and advances by 2.0, so the two
    // output pixels come from source pixels 1 and 3.
    row.xStart = 0x10000;
    row.xStep = 0x20000;
    b.rowFunction(b, row);
    const UInt8 expected[6] = {1, 1, 1, 3, 3, 3};
    EXPECT_EQ(0, memcmp(expected, dest, 6));
}

// One filtered pixel between two samples of one row (yFraction 0) or two rows.
UInt32 FilterOne(const BlitterFormat& f, UInt32 left, UInt32 right, UInt32 below, UInt32 xFraction, UInt32 yFraction)
{
    const int bytes = f.BytesPerPixel();
    UInt8 row0[8] = {}, row1[8] = {}, out[4] = {};
    Store(row0, bytes, left);
    Store(row0 + bytes, bytes, right);
    // Both pixels of the lower row get the same value, so that row's contribution does not depend
    // on xFraction.
    Store(row1, bytes, below);
    Store(row1 + bytes, bytes, below);
    const ImageBlitter b(f, f, kBlitResample | kBlitFilter);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the return below keeps the null pointer from being called.
    EXPECT_NE(nullptr, b.rowFunction);
    if (!b.rowFunction)
        return 0;
    BlitRow row;
    row.dest = out;
    row.source = row0;
    row.sourceNext = row1;
    row.count = 1;
    // A fraction below 0x10000 keeps the position between pixel 0 and pixel 1. With a count of 1
    // no step is needed.
    row.xStart = xFraction;
    row.yFraction = yFraction;
    b.rowFunction(b, row);
    return Load(out, bytes);
}

TEST(ImageBlitter, FiltersWithEachLayoutsPrecision)
{
    struct Case
    {
        const char* name;
        BlitterFormat format;
        UInt32 left, right, below, xFraction, yFraction, expected;
    };
    // Results are rounded down: half of 255 is 0x7F, and half of 565 white is 15, 31, 15, or
    // 0x7BEF. In 565, 31 × 3/4 is 23.25 and gives 23. For "332 window", green 7 halves to 3, which
    // is 0x0C in place. "1555 colours" mixes 0 and 31 to 15.5 in the upper row, then halfway to 31
    // in the lower row, so each channel is 23 and the pixel 0x5EF7.
    const Case cases[] = {
        {"BGRA32 half", Tex(kTexFormatBGRA32), 0, 0xFFFFFFFF, 0, 0x8000, 0, 0x7F7F7F7F},
        {"565 half", Tex(kTexFormatRGB565), 0, 0xFFFF, 0, 0x8000, 0, 0x7BEF},
        // Three quarters between 0 and 255: 191 in the 8-bit and the generic filters.
        {"BGRA32 3/4", Tex(kTexFormatBGRA32), 0, 0xFF, 0, 0xC000, 0, 191},
        {"BGR24 3/4", Tex(kTexFormatBGR24), 0, 0xFF0000, 0, 0xC000, 0, 191u << 16},
        {"Grey8 3/4", Listed(kLayoutGrey8), 0, 0xFF, 0, 0xC000, 0, 191},
        {"RGBA32 3/4 (generic)", Tex(kTexFormatRGBA32), 0, 0xFF00, 0, 0xC000, 0, 191u << 8},
        {"Alpha8 3/4 (generic grey)", Tex(kTexFormatAlpha8), 0, 0xFF, 0, 0xC000, 0, 191},
        {"565 red 3/4", Tex(kTexFormatRGB565), 0, 0xF800, 0, 0xC000, 0, 23u << 11},
        // 4 fraction bits: 15 × 12 / 16.
        {"4444 3/4", Tex(kTexFormatARGB4444), 0, 0xF00F, 0, 0xC000, 0, 0xB00B},
        // Vertical: between a row of 0 and a row of 255 at 1/4.
        {"BGRA32 vertical", Tex(kTexFormatBGRA32), 0, 0, 0xFF, 0, 0x4000, 63},
        // The generic filter's byte window takes the bits just below the channel.
        {"332 window", Listed(kLayoutRGB332), 0x00, 0x1C, 0, 0x8000, 0, 0x0C},
        // 1555 keeps the alpha bit of the first sample.
        {"1555 alpha off", Listed(kLayoutARGB1555), 0x0000, 0x8000, 0x8000, 0x8000, 0x8000, 0x0000},
        {"1555 alpha on", Listed(kLayoutARGB1555), 0x8000, 0x0000, 0x0000, 0x8000, 0x8000, 0x8000},
        {"1555 colours", Listed(kLayoutARGB1555), 0x0000, 0x7FFF, 0x7FFF, 0x8000, 0x8000, 0x5EF7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FilterOne(c.format, c.left, c.right, c.below, c.xFraction, c.yFraction)) << c.name;
}
} // namespace
