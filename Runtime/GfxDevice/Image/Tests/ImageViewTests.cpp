/*
 * Exercises ImageView over pixel buffers that the tests own: each view is built from width,
 * height, bytes per row, format and a pointer, and writes land directly in that buffer. The
 * constructor decides whether the pointer is kept, and a view without data turns later copies and
 * blits into no-ops. CopyConverted is called on the destination with the source as argument, while
 * BlitImageAt takes destination, offset and source. Expected bytes and masks are spelled out by
 * hand, and the UInt32 values assume little-endian pixels.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/Image/ImageView.h"

namespace
{
TEST(ImageView, KeepsDataOnlyForAddressableFormatsAndSizes)
{
    UInt8 pixels[64] = {};
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool keeps;
    };
    const Case cases[] = {
        {2, 2, kTexFormatRGBA32, true},   {2, 2, kTexFormatAlpha8, true},  {2, 2, kTexFormatBGRA32, true},
        {2, 2, kTexFormatRGBA4444, true}, {2, 2, kTexFormatBGR24, true},   {2, 2, kTexFormatARGBFloat, true},
        {2, 2, kTexFormatAlpha16, false}, {4, 4, kTexFormatDXT1, false},   {8, 8, kTexFormatPVRTC_RGB4, false},
        {4, 4, kTexFormatETC2_RGB, false}, {2, 2, (TextureFormat)37, false}, {0, 2, kTexFormatRGBA32, false},
        {2, -1, kTexFormatRGBA32, false},
    };
    for (const Case& c : cases)
    {
        // The row size is width * 4 for every format, although an ARGBFloat pixel takes 16 bytes.
        // That is enough here because the test compares the pointer and reads no pixels.
        const ImageView v(c.width, c.height, c.width * 4, c.format, pixels);
        EXPECT_EQ(c.keeps ? pixels : nullptr, v.GetData()) << c.format << " " << c.width << "x" << c.height;
        // A rejected view loses its data but still reports the size and format it was given, so a
        // width of 0 stays 0.
        EXPECT_EQ(c.width, v.GetWidth());
        EXPECT_EQ(c.format, v.GetFormat());
    }
    EXPECT_TRUE(ImageView(2, 2, 8, kTexFormatRGBA32, nullptr).IsEmpty());
}

TEST(ImageView, BlitterFormats)
{
    struct Case
    {
        TextureFormat format;
        UInt32 kind, red, green, blue, alpha;
    };
    // Masks apply to the pixel read as a little-endian integer. ARGB32 stores alpha in byte 0, so
    // alpha is 0xFF and red 0xFF00, while in ARGB4444 alpha is the top nibble, 0xF000. ARGBFloat
    // holds 1, 2, 3, 0 instead of bit masks. Formats without a blitter layout must give zero in
    // all five fields.
    const Case cases[] = {
        {kTexFormatAlpha8, 0x88000008, 0, 0, 0, 0xFF},
        {kTexFormatARGB4444, 0x90000010, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {kTexFormatRGB24, 0x90000018, 0xFF, 0xFF00, 0xFF0000, 0},
        {kTexFormatRGBA32, 0x90000020, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        {kTexFormatARGB32, 0x90000020, 0xFF00, 0xFF0000, 0xFF000000, 0xFF},
        {kTexFormatARGBFloat, 0x30000080, 1, 2, 3, 0},
        {kTexFormatRGB565, 0x90000010, 0xF800, 0x07E0, 0x001F, 0},
        {kTexFormatBGR24, 0x90000018, 0xFF0000, 0xFF00, 0xFF, 0},
        {kTexFormatRGBA4444, 0x90000010, 0xF000, 0x0F00, 0x00F0, 0x000F},
        {kTexFormatBGRA32, 0x90000020, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {kTexFormatAlpha16, 0, 0, 0, 0, 0},
        {kTexFormatDXT5, 0, 0, 0, 0, 0},
        {(TextureFormat)99, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const BlitterFormat f = GetBlitterFormat(c.format);
        EXPECT_EQ(c.kind, f.kind) << c.format;
        EXPECT_EQ(c.red, f.redMask) << c.format;
        EXPECT_EQ(c.green, f.greenMask) << c.format;
        EXPECT_EQ(c.blue, f.blueMask) << c.format;
        EXPECT_EQ(c.alpha, f.alphaMask) << c.format;
    }
    // The three formats with their own routines match the listed layouts.
    EXPECT_TRUE(IsSameBlitterFormat(GetBlitterFormat(kTexFormatRGB565), GetListedBlitterFormat(kLayoutRGB565)));
    EXPECT_TRUE(IsSameBlitterFormat(GetBlitterFormat(kTexFormatBGR24), GetListedBlitterFormat(kLayoutBGR24)));
    EXPECT_TRUE(IsSameBlitterFormat(GetBlitterFormat(kTexFormatARGB4444), GetListedBlitterFormat(kLayoutARGB4444)));
    EXPECT_TRUE(IsSameBlitterFormat(GetBlitterFormat(kTexFormatBGRA32), GetListedBlitterFormat(kLayoutBGRA32)));
    // Alpha8 has its 0xFF in the alpha mask and no colour masks, so it must not pass for the grey
    // layout.
    EXPECT_FALSE(IsSameBlitterFormat(GetBlitterFormat(kTexFormatAlpha8), GetListedBlitterFormat(kLayoutGrey8)));
}

TEST(ImageView, CopyConvertedKeepsRowOrderAndConverts)
{
    // Row 0 (the bottom row) stays row 0: nothing flips implicitly.
    const UInt8 rgba[2 * 2 * 4] = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42, 13, 23, 33, 43};
    UInt8 argb[2 * 2 * 4] = {};
    ImageView(2, 2, 8, kTexFormatARGB32, argb).CopyConverted(ImageView(2, 2, 8, kTexFormatRGBA32, (void*)rgba), 0);
    const UInt8 expected[16] = {40, 10, 20, 30, 41, 11, 21, 31, 42, 12, 22, 32, 43, 13, 23, 33};
    EXPECT_EQ(0, memcmp(expected, argb, 16));

    // And back through RGB24 with padded rows: alpha comes back opaque.
    UInt8 rgb[2 * 8] = {};
    // An RGB24 row of two pixels fills 6 bytes, but the row size is 8, so row 1 starts at byte 8
    // in both this call and the one that reads it back.
    ImageView(2, 2, 8, kTexFormatRGB24, rgb).CopyConverted(ImageView(2, 2, 8, kTexFormatARGB32, argb), 0);
    UInt8 back[16] = {};
    ImageView(2, 2, 8, kTexFormatRGBA32, back).CopyConverted(ImageView(2, 2, 8, kTexFormatRGB24, rgb), 0);
    const UInt8 opaque[16] = {10, 20, 30, 255, 11, 21, 31, 255, 12, 22, 32, 255, 13, 23, 33, 255};
    EXPECT_EQ(0, memcmp(opaque, back, 16));
}

TEST(ImageView, CopyConvertedResamplesAndSkipsEmptyViews)
{
    std::vector<UInt8> grey(16);
    for (int i = 0; i < 16; ++i)
        grey[i] = (UInt8)(i * 10);
    // Alpha8 4x4 to 2x2 with the filter: each 2x2 block averaged.
    UInt8 half[4] = {};
    ImageView(2, 2, 2, kTexFormatAlpha8, half).CopyConverted(ImageView(4, 4, 4, kTexFormatAlpha8, grey.data()), 2);
    EXPECT_EQ(25, half[0]);  // (0, 10, 40, 50)
    EXPECT_EQ(45, half[1]);  // (20, 30, 60, 70)
    EXPECT_EQ(105, half[2]); // (80, 90, 120, 130)

    UInt8 untouched[16];
    memset(untouched, 0xEE, sizeof(untouched));
    UInt8 dxt[8] = {};
    // Each of these three calls has one view without usable pixels: a compressed source, a 0x0
    // source, then a compressed destination. The 0xEE fill makes a stray write visible.
    ImageView(2, 2, 8, kTexFormatRGBA32, untouched).CopyConverted(ImageView(4, 4, 0, kTexFormatDXT1, dxt), 0);
    ImageView(2, 2, 8, kTexFormatRGBA32, untouched).CopyConverted(ImageView(0, 0, 0, kTexFormatRGBA32, grey.data()), 0);
    ImageView(4, 4, 0, kTexFormatDXT1, dxt).CopyConverted(ImageView(2, 2, 8, kTexFormatRGBA32, untouched), 0);
    for (UInt8 b : untouched)
        ASSERT_EQ(0xEE, b);
}

TEST(ImageView, BlitImageAtConvertsAndClips)
{
    // A 2x2 RGB565 white source placed at (3, -1) of a 4x4 RGBA32 image: only
    // destination (3, 0) changes, from source pixel (0, 1).
    const UInt16 source[4] = {0x0000, 0x0000, 0xFFFF, 0x0000};
    std::vector<UInt32> dest(16, 0x11111111);
    BlitImageAt(ImageView(4, 4, 16, kTexFormatRGBA32, dest.data()), 3, -1,
                ImageView(2, 2, 4, kTexFormatRGB565, (void*)source));
    // Widening shifts without filling the low bits: 31 << 3 is 0xF8 and 63 << 2 is 0xFC. With
    // opaque alpha in the top byte this reads 0xFFF8FCF8.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i == 3 ? 0xFFF8FCF8u : 0x11111111u, dest[i]) << i;
    // Compressed or empty views do nothing.
    UInt8 dxt[8] = {};
    BlitImageAt(ImageView(4, 4, 16, kTexFormatRGBA32, dest.data()), 0, 0, ImageView(4, 4, 0, kTexFormatDXT1, dxt));
    BlitImageAt(ImageView(4, 4, 0, kTexFormatETC2_RGB, dxt), 0, 0, ImageView(2, 2, 4, kTexFormatRGB565, (void*)source));
    EXPECT_EQ(0x11111111u, dest[0]);
}

TEST(ImageView, FlipImageY)
{
    // An odd row count also covers the middle row, which must stay put while the outer rows swap
    // whole, keeping their pixel order.
    UInt8 rows[3 * 2] = {1, 2, 3, 4, 5, 6};
    ImageView(2, 3, 2, kTexFormatAlpha8, rows).FlipImageY();
    const UInt8 expected[6] = {5, 6, 3, 4, 1, 2};
    EXPECT_EQ(0, memcmp(expected, rows, 6));
}
} // namespace
