/*
 * Pins the numeric behaviour of the texture format functions: which numbers count as valid,
 * addressable, compressed or decodable, and how many bytes pixels, rows, levels and mip chains
 * take. Formats go in as plain integers, so gaps in the numbering and values outside the table are
 * asked about too. Expected results are literal tables or written-out sums, and no state is
 * shared, so the tests can run in any order.
 */
#include <climits>
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Image/TextureFormat.h"

namespace
{
// Casts without a check, so tests can pass numbers that have no enumerator, such as -1, 37 or
// 1000. The enum has a fixed underlying type, which makes these values legal to hold.
TextureFormat F(int n) { return (TextureFormat)n; }

TEST(TextureFormat, ValidNumbersAndGroups)
{
    // Runs from below zero to past the table size of 60, so both outer edges and the gaps 15-29
    // and 37 are covered.
    for (int n = -1; n <= 61; ++n)
    {
        const bool valid = (n >= 1 && n <= 14) || (n >= 30 && n <= 36) || (n >= 38 && n <= 59);
        const bool addressable = (n >= 1 && n <= 8) || n == 13 || n == 14;
        EXPECT_EQ(valid, IsValidTextureFormat(F(n))) << n;
        EXPECT_EQ(addressable, IsAnyPixelAccessTextureFormat(F(n))) << n;
        // Alpha16 (9) is the one valid number that is neither addressable nor compressed, hence
        // its separate exclusion.
        EXPECT_EQ(valid && !addressable && n != 9, IsCompressedTextureFormat(F(n))) << n;
        EXPECT_EQ((n >= 30 && n <= 33) || (n >= 45 && n <= 47), IsSoftwareDecodableTextureFormat(F(n))) << n;
    }
}

TEST(TextureFormat, BytesPerPixel)
{
    // Indexed by format number. The zeros at 10-12 are the DXT formats, which are sized by block
    // and not by pixel.
    const int expected[15] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4};
    for (int n = 0; n <= 14; ++n)
        EXPECT_EQ(expected[n], GetBytesFromTextureFormat(F(n))) << n;
    // -5, 60 and 1000 fail the range check, while the numbers between read table entries that the
    // initializer leaves at zero.
    for (int n : {-5, 15, 30, 37, 47, 59, 60, 1000})
        EXPECT_EQ(0, GetBytesFromTextureFormat(F(n))) << n;
    EXPECT_EQ(15, ComputeRowByteSize(5, kTexFormatRGB24));
    EXPECT_EQ(0, ComputeRowByteSize(5, kTexFormatDXT1));
}

TEST(TextureFormat, BlockSizes)
{
    struct Case
    {
        int format, block, decompression;
    };
    // The two edges differ for PVRTC alone: 16 at 2 bits per pixel and 8 at 4. ASTC numbers such
    // as 48 and 59 answer 1 although their byte sizes are counted in larger blocks.
    const Case cases[] = {
        {1, 1, 1},   {4, 1, 1},   {10, 4, 4},  {11, 4, 4},  {12, 4, 4},  {30, 1, 16}, {31, 1, 16},
        {32, 1, 8},  {33, 1, 8},  {34, 4, 4},  {35, 4, 4},  {36, 4, 4},  {38, 1, 1},  {41, 4, 4},
        {44, 4, 4},  {47, 4, 4},  {48, 1, 1},  {59, 1, 1},  {37, 1, 1},  {60, 1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.block, GetTextureFormatBlockSize(F(c.format))) << c.format;
        EXPECT_EQ(c.decompression, GetDecompressionBlockSize(F(c.format))) << c.format;
    }
}

TEST(TextureFormat, FamilyNames)
{
    struct Case
    {
        int format;
        const char* name;
    };
    const Case cases[] = {{10, "DXT"},   {12, "DXT"},   {30, "PVRTC"},   {33, "PVRTC"}, {34, "ETC1"},
                          {35, "ATC"},   {36, "ATC"},   {38, "UNKNOWN"}, {41, "EAC"},   {44, "EAC"},
                          {45, "ETC2"},  {47, "ETC2"},  {48, "UNKNOWN"}, {4, "UNKNOWN"}, {99, "UNKNOWN"}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, GetCompressionTypeString(F(c.format))) << c.format;
}

TEST(TextureFormat, ImageByteSizes)
{
    struct Case
    {
        int width, height, format, bytes;
    };
    // Small levels show the rounding: 5x5 in format 11 takes 2x2 blocks of 16 bytes, 64; 10x10 in
    // format 50 takes 2x2 blocks of 6x6 pixels, also 64; 4x4 in format 30 is counted as 16x8 at 2
    // bits, 32.
    const Case cases[] = {
        {256, 256, 10, 32768}, {256, 256, 12, 65536}, {1, 1, 10, 8},      {5, 5, 11, 64},    {5, 5, 35, 32},
        {5, 5, 36, 64},        {4, 4, 30, 32},        {4, 4, 32, 32},     {32, 32, 31, 256}, {32, 32, 33, 512},
        {1, 1, 34, 8},         {6, 6, 34, 32},        {1, 1, 47, 16},     {6, 6, 43, 64},    {8, 8, 45, 32},
        // ETC and EAC levels are whole 4x4 blocks.
        {6, 2, 45, 16},        {6, 2, 46, 16},        {6, 2, 47, 32},     {3, 1, 41, 8},     {6, 2, 42, 16},
        {6, 2, 44, 32},        {5, 9, 34, 48},
        {10, 10, 50, 64},      {10, 10, 56, 64},      {12, 12, 53, 16},   {13, 1, 59, 32},   {5, 5, 48, 64},
        {64, 64, 38, 0},       {64, 64, 40, 0},       {5, 3, 3, 45},      {5, 3, 6, 240},    {5, 3, 37, 0},
        {5, 3, 14, 60},        {5, 3, 9, 30},         {0, 7, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, ComputeImageByteSize(c.width, c.height, F(c.format)))
            << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormat, MipCountsAndChains)
{
    EXPECT_EQ(1, CalculateMipMapCount3D(1, 1, 1));
    EXPECT_EQ(11, CalculateMipMapCount3D(1024, 1, 1));
    EXPECT_EQ(0, CalculateMipMapCount3D(0, 0, 0));
    EXPECT_EQ(9, CalculateMipMapCount3D(256, 256, 1));
    // Halving drops the remainder: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes nine levels, as many as
    // for 256.
    EXPECT_EQ(9, CalculateMipMapCount3D(300, 2, 1));
    // Depth counts like the other two dimensions, so 32 decides here and gives six levels.
    EXPECT_EQ(6, CalculateMipMapCount3D(4, 4, 32));

    EXPECT_EQ(84, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(0, CalculateMipMapOffset(0, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(0, CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ(64 + 16, CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 2));
    // Non-square: 8x2, 4x1, 2x1, 1x1 of RGB24.
    EXPECT_EQ(48 + 12 + 6 + 3, CalculateImageMipMapSize(8, 2, kTexFormatRGB24));
    // Each PVRTC level keeps its minimum: 8x8, 4x4, 2x2 and 1x1 all count as 8x8.
    EXPECT_EQ(4 * 32, CalculateImageMipMapSize(8, 8, kTexFormatPVRTC_RGB4));
    // 12x4, 6x2, 3x1, 1x1 of ETC2 RGB: 3 + 2 + 1 + 1 blocks.
    EXPECT_EQ(7 * 8, CalculateImageMipMapSize(12, 4, kTexFormatETC2_RGB));
    // DXT levels round to whole blocks with no minimum beyond one block.
    EXPECT_EQ(128 + 32 + 8 + 8 + 8, CalculateImageMipMapSize(16, 16, kTexFormatDXT1));
    // Levels beyond the 31st shift by 31 and stay at 1x1.
    EXPECT_EQ(4 + 40 * 4, CalculateMipMapOffset(1, 1, kTexFormatRGBA32, 41));
}

// Chains past the int range are summed in 64 bits; the int answers stop at INT_MAX.
TEST(TextureFormat, LargeChainsDoNotWrap)
{
    // The first two levels total 2,097,152,000 bytes and still fit an int. The third adds
    // 104,857,600 and passes INT_MAX, so the clamp shows at three levels but not at two.
    const SInt64 float3 = 10240LL * 10240 * 16 + 5120LL * 5120 * 16 + 2560LL * 2560 * 16;
    EXPECT_EQ(float3, CalculateMipMapOffset64(10240, 10240, kTexFormatARGBFloat, 3));
    EXPECT_EQ(INT_MAX, CalculateMipMapOffset(10240, 10240, kTexFormatARGBFloat, 3));
    EXPECT_EQ(10240LL * 10240 * 16 + 5120LL * 5120 * 16, CalculateMipMapOffset(10240, 10240, kTexFormatARGBFloat, 2));
    // Sizes no data can have saturate instead of overflowing.
    const struct
    {
        int width, height, format;
    } huge[] = {{INT_MAX, INT_MAX, kTexFormatARGBFloat}, {1, INT_MAX, kTexFormatPVRTC_RGB2},
                {INT_MAX, INT_MAX, kTexFormatDXT5},      {INT_MAX, INT_MAX, kTexFormatASTC_RGBA_4x4}};
    for (const auto& c : huge)
    {
        EXPECT_EQ(INT_MAX, ComputeImageByteSize(c.width, c.height, F(c.format))) << c.format;
        EXPECT_EQ(INT_MAX, CalculateImageMipMapSize(c.width, c.height, F(c.format))) << c.format;
        // The strict comparison proves that the 64-bit sum is not cut at INT_MAX as the int
        // versions are.
        EXPECT_GT(CalculateMipMapOffset64(c.width, c.height, F(c.format), 31), SInt64(INT_MAX)) << c.format;
    }
}
} // namespace
