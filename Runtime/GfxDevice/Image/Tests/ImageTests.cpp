/*
 * Checks the Image buffer and its views, single pixel access, and the helpers that work on raw
 * pixel memory: block writes, border padding, mip levels and copies of compressed blocks. Most
 * tests lay out a few bytes by hand, run one function, and compare the bytes or the four channels.
 * Channels and Read turn a pixel into a list of four numbers for that purpose. Where a function
 * refuses its input, the test also checks the logged message and, for some, that memory stayed
 * untouched.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImagePixels.h"

namespace
{
// The channels become ints so that a failure prints numbers; bytes would be printed as characters.
std::vector<int> Channels(const ColorRGBA32& c) { return {c.r, c.g, c.b, c.a}; }

// A wrap of 0 repeats the image and 1 clamps to its edge, as the wrap cases below show.
ColorRGBA32 Read(const void* data, int width, int height, TextureFormat format, int wrap, int x, int y)
{
    ColorRGBA32 c;
    GetImagePixel(c, (const UInt8*)data, width, height, format, wrap, x, y);
    return c;
}
} // namespace

TEST(Image, BuffersExistOnlyForPixelFormatsAndSizes)
{
    const Image dxt(4, 4, kTexFormatDXT1), flat(0, 5, kTexFormatRGBA32), rgb(3, 2, kTexFormatRGB24);
    EXPECT_EQ(nullptr, dxt.GetData());
    EXPECT_EQ(nullptr, flat.GetData());
    ASSERT_NE(nullptr, rgb.GetData());
    // Three RGB24 pixels take 9 bytes: rows are not padded, although the buffer itself starts at a
    // multiple of 16.
    EXPECT_EQ(9, rgb.GetRowBytes());
    EXPECT_EQ(0u, (uintptr_t)rgb.GetData() % 16);
    // This would need 50000 × 50000 × 4 bytes, and the refusal shows as a null buffer.
    EXPECT_EQ(nullptr, Image(50000, 50000, kTexFormatARGB32).GetData());

    Image image(4, 4, kTexFormatRGBA32);
    UInt8* const first = image.GetData();
    // Pointers taken from GetData stay valid here because the smaller size reuses the buffer; only
    // the row length changes, to 2 × 4 = 8 bytes.
    image.SetDimensions(2, 2, kTexFormatRGBA32); // smaller: kept
    EXPECT_EQ(first, image.GetData());
    EXPECT_EQ(8, image.GetRowBytes());
    image.SetDimensions(2, 2, kTexFormatRGB24, true); // different measure: replaced
    EXPECT_EQ(6, image.GetRowBytes());
    image.SetDimensions(2, 2, kTexFormatDXT5);
    EXPECT_EQ(nullptr, image.GetData());

    // Reformatting from itself converts the old pixels.
    Image rgba(2, 1, kTexFormatRGBA32);
    const UInt8 pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(rgba.GetData(), pixels, 8);
    // The source is the image's own buffer, so its pixels must be read before they are replaced.
    // Alpha moves to the front: 1 2 3 4 becomes 4 1 2 3.
    rgba.ReformatImage(2, 1, kTexFormatARGB32, 0);
    const UInt8 argb[8] = {4, 1, 2, 3, 8, 5, 6, 7};
    EXPECT_EQ(0, memcmp(argb, rgba.GetData(), 8));
}

TEST(Image, SubViewsAreClampedIntoTheSource)
{
    UInt8 pixels[4 * 4 * 4];
    const ImageView source(4, 4, 16, kTexFormatRGBA32, pixels);
    const struct
    {
        int x, y, w, h;
        // Width and height are cut at the source's edge: from (3, 3), 5 × 5 leaves one pixel at 3
        // × 16 + 12. A start at x = 5 lies beyond the edge and leaves width 0 while the height
        // stays 2; the data pointer is not compared for that case.
        int ew, eh, offset;
    } cases[] = {{-2, -2, 10, 10, 4, 4, 0}, {3, 3, 5, 5, 1, 1, 3 * 16 + 12}, {1, 2, 2, 1, 2, 1, 2 * 16 + 4},
                 {5, 0, 2, 2, 0, 2, 0}};
    for (const auto& c : cases)
    {
        const ImageView v = ImageView::SubView(source, c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.ew, v.GetWidth());
        EXPECT_EQ(c.eh, v.GetHeight());
        // A sub-view steps over rows with the source's stride, not with its own width.
        EXPECT_EQ(16, v.GetRowBytes());
        if (c.ew > 0)
            EXPECT_EQ(pixels + c.offset, v.GetData());
    }
    // A compressed source has no single pixels to address, so the view is empty but keeps the
    // format.
    const ImageView empty = ImageView::SubView(ImageView(4, 4, 8, kTexFormatDXT1, pixels), 0, 0, 4, 4);
    EXPECT_EQ(kTexFormatDXT1, empty.GetFormat());
    EXPECT_EQ(0, empty.GetWidth());
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(Image, GetImagePixelReadsEachLayoutAndWraps)
{
    const UInt8 ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const UInt8 bytes[4] = {10, 20, 30, 40};
    const UInt8 r565[2] = {0x00, 0xF8}; // full red
    const struct
    {
        TextureFormat format;
        const UInt8* data;
        std::vector<int> expected;
    } cases[] = {
        {kTexFormatARGB4444, ones, {255, 240, 255, 240}}, {kTexFormatRGBA4444, ones, {240, 255, 240, 255}},
        {kTexFormatAlpha8, bytes, {255, 255, 255, 10}},    {kTexFormatRGB24, bytes, {10, 20, 30, 255}},
        {kTexFormatRGBA32, bytes, {10, 20, 30, 40}},       {kTexFormatARGB32, bytes, {20, 30, 40, 10}},
        {kTexFormatBGRA32, bytes, {30, 20, 10, 40}},
        {kTexFormatRGB565, r565, {255, 0, 0, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Channels(Read(c.data, 1, 1, c.format, 1, 0, 0))) << c.format;

    const UInt8 row[4] = {0, 1, 2, 3}; // Alpha8: alpha is the column
    const struct
    {
        int wrap, x, column;
    } wraps[] = {{0, -1, 3}, {0, 5, 1}, {0, -4, 0}, {1, -1, 0}, {1, 9, 3}, {0, 2, 2}};
    for (const auto& w : wraps)
        EXPECT_EQ(w.column, Read(row, 4, 1, kTexFormatAlpha8, w.wrap, w.x, 0).a) << w.wrap << " " << w.x;

    LogCapture log;
    // An unsupported format, even a number cast to the enum, reads as opaque white and logs the
    // message. Clearing the log makes each format prove its own message.
    for (TextureFormat format : {kTexFormatETC_RGB4, kTexFormatAlpha16, (TextureFormat)77})
    {
        EXPECT_EQ(std::vector<int>({255, 255, 255, 255}), Channels(Read(bytes, 1, 1, format, 1, 0, 0)));
        EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT"));
        log.Clear();
    }
}

TEST(Image, DXTPixelsComeFromTheirBlock)
{
    // 8x4 DXT1: block 1 has colours white and black, index 1 (black) at
    // pixel (1, 2) and 2 (two thirds white) elsewhere.
    UInt8 blocks[16] = {};
    UInt8* b = blocks + 8;
    b[0] = b[1] = 0xFF; // c0 white, c1 black: four colours
    // Each byte holds one row of four 2-bit indices, pixel 0 in the lowest bits. 0xAA is index 2
    // four times, and 0xA6 has 01 in the second place, so only pixel 1 changes.
    for (int i = 4; i < 8; ++i)
        b[i] = 0xAA;
    b[6] = 0xA6; // row 2: pixel 1 has index 1
    // x = 5 falls in block 1 as its pixel 1, and row 2 has the black index there. The neighbour
    // read next gives 255 × 2 / 3 = 170.
    EXPECT_EQ(std::vector<int>({0, 0, 0, 255}), Channels(Read(blocks, 8, 4, kTexFormatDXT1, 1, 5, 2)));
    EXPECT_EQ(std::vector<int>({170, 170, 170, 255}), Channels(Read(blocks, 8, 4, kTexFormatDXT1, 1, 6, 3)));
    // Three-colour mode (c0 <= c1): index 3 is transparent black.
    UInt8 three[8] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), Channels(Read(three, 4, 4, kTexFormatDXT1, 1, 0, 0)));
    // DXT5 alpha: end points 255 and 0, index 1 everywhere.
    UInt8 dxt5[16] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<int>({255, 255, 255, 0}), Channels(Read(dxt5, 4, 4, kTexFormatDXT5, 1, 2, 1)));
}

// Values are clamped and then rounded: 1.5 gives 255, -0.2 gives 0, and 0.5 × 255 = 127.5 gives
// 128. In 565, 0.5 × 31 = 15.5 gives 16.
TEST(Image, SetImagePixelWritesClampedBytes)
{
    const ColorRGBAf colour(1.5f, -0.2f, 0.5f, 1.0f);
    const struct
    {
        TextureFormat format;
        std::vector<int> bytes;
    } cases[] = {{kTexFormatRGB24, {255, 0, 128}},
                 {kTexFormatRGBA32, {255, 0, 128, 255}},
                 {kTexFormatARGB32, {255, 255, 0, 128}},
                 {kTexFormatAlpha8, {255}},
                 {kTexFormatRGB565, {0x10, 0xF8}}}; // 31 << 11 | 0 | 16
    for (const auto& c : cases)
    {
        UInt8 pixels[2 * 4 * 2] = {};
        const int bpp = GetBytesFromTextureFormat(c.format);
        // Wrap 0 takes x = 3 to 1 and y = -1 to 1, which is the fourth pixel of the 2 × 2 image,
        // at 3 × bpp.
        SetImagePixel(ImageView(2, 2, 2 * bpp, c.format, pixels), 3, -1, 0, colour); // wraps to (1, 1)
        EXPECT_EQ(c.bytes, std::vector<int>(pixels + 3 * bpp, pixels + 4 * bpp)) << c.format;
        // Alpha8 stores no colours and 565 only five or six bits of each, so neither can give back
        // the four full bytes.
        if (c.format != kTexFormatAlpha8 && c.format != kTexFormatRGB565) // what was set reads back
            EXPECT_EQ(std::vector<int>({255, 0, 128, 255}), Channels(Read(pixels, 2, 2, c.format, 0, 1, 1))) << c.format;
    }
    UInt8 bgra[4] = {};
    LogCapture log;
    // BGRA32 can be read but not set. Blue would be the first byte, and it must still be 0.
    SetImagePixel(ImageView(1, 1, 4, kTexFormatBGRA32, bgra), 0, 0, 0, colour);
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    EXPECT_EQ(0, bgra[0]);
}

TEST(Image, SetImagePixelBlockChecksInOrder)
{
    UInt8 pixels[4 * 4 * 4] = {};
    const ColorRGBAf colours[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                   ColorRGBAf(1, 1, 1, 0)};
    const struct
    {
        TextureFormat format;
        int x, y, w, h, count;
        const char* message;
    } failures[] = {
        {kTexFormatDXT1, 0, 0, 0, 0, 0, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {kTexFormatRGBA32, 0, 0, 0, 2, 0, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 3, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, -1, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 3, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 2, 2, 2, 2, 4, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
    };
    for (const auto& f : failures)
    {
        LogCapture log;
        EXPECT_FALSE(SetImagePixelBlock(pixels, 4, 4, f.format, f.x, f.y, f.w, f.h, f.count, colours));
        EXPECT_TRUE(log.Contains(f.message)) << f.message;
        // Checking stops at the first fault, so one call logs one message.
        EXPECT_EQ(1u, log.Count());
    }
    ASSERT_TRUE(SetImagePixelBlock(pixels, 4, 4, kTexFormatRGBA32, 2, 2, 2, 2, 4, colours));
    // The colours fill the rectangle row by row: the first two go to row 2, starting at 2 × 16 + 2
    // × 4 = byte 40, and the last two to row 3.
    const UInt8* row2 = pixels + 2 * 16 + 2 * 4;
    const UInt8* row3 = pixels + 3 * 16 + 2 * 4;
    EXPECT_EQ(std::vector<int>({255, 0, 0, 255, 0, 255, 0, 255}), std::vector<int>(row2, row2 + 8));
    EXPECT_EQ(std::vector<int>({0, 0, 255, 255, 255, 255, 255, 0}), std::vector<int>(row3, row3 + 8));
}

TEST(Image, PadImageBorderRepeatsTheEdges)
{
    // 4x3 Alpha8 with a 2x2 used corner: values 1 2 / 3 4 (row 0 first).
    UInt8 pixels[12] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    // The last used pixel of each row fills the columns to its right, and the last used row fills
    // the rows after it, so the corner beyond both repeats the 4.
    PadImageBorder(ImageView(4, 3, 4, kTexFormatAlpha8, pixels), 2, 2);
    const UInt8 expected[12] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(0, memcmp(expected, pixels, 12));
}

TEST(Image, CreateMipMapFiltersLevelsAndAveragesSlicePairs)
{
    // 2D: a 2x2 Alpha8 level 0 gives its mean at level 1.
    UInt8 flat[5] = {0, 100, 200, 40, 0xCD};
    // Levels follow each other without a gap, so level 1 is the byte right after the four of level
    // 0: (0 + 100 + 200 + 40) / 4 = 85.
    CreateMipMap(flat, 2, 2, 1, kTexFormatAlpha8);
    EXPECT_EQ(85, flat[4]);

    // 4x4x3 volume: level 1 is one 2x2 slice from slices 0 and 1; slice 2 is ignored.
    std::vector<UInt8> volume(4 * 4 * 3 + 2 * 2 * 1 + 1, 0xCD);
    std::fill(volume.begin(), volume.begin() + 16, 10);
    std::fill(volume.begin() + 16, volume.begin() + 32, 30);
    std::fill(volume.begin() + 32, volume.begin() + 48, 250);
    CreateMipMap(volume.data(), 4, 4, 3, kTexFormatAlpha8);
    for (int i = 48; i < 52; ++i)
        EXPECT_EQ(20, volume[i]);
    EXPECT_EQ(20, volume[52]); // level 2: 1x1 from the 2x2 slice
}

// A DXT1 block has 8 bytes and covers 4 × 4 pixels, so sizes and offsets count in blocks.
TEST(Image, CompressedBlockCopies)
{
    // A 4x8 DXT1 image (1x2 blocks) into an 8x12 buffer (2x3 blocks).
    UInt8 source[16];
    for (int i = 0; i < 16; ++i)
        source[i] = (UInt8)(i + 1);
    std::vector<UInt8> dest(2 * 3 * 8, 0xEE);
    // The destination is two blocks wide, so a block row takes 16 bytes and the second source
    // block lands at byte 16. The last argument true clears the blocks that the source does not
    // cover; false leaves them as they were.
    CopyCompressedBlocks(kTexFormatDXT1, source, 4, 8, dest.data(), 8, 12, true);
    EXPECT_EQ(0, memcmp(source, &dest[0], 8));
    EXPECT_EQ(0, memcmp(source + 8, &dest[16], 8));
    for (int i : {8, 15, 24, 31, 32, 47})
        EXPECT_EQ(0, dest[i]) << i;
    std::vector<UInt8> kept(2 * 3 * 8, 0xEE);
    CopyCompressedBlocks(kTexFormatDXT1, source, 4, 8, kept.data(), 8, 12, false);
    EXPECT_EQ(0xEE, kept[8]);

    std::vector<UInt8> expanded(2 * 2 * 16, 0xEE);
    // DXT5 blocks have 16 bytes, so a row of two takes 32. The alpha half is all 0xFF, which
    // decodes as opaque, and the colour half is copied unchanged. The second block of each row is
    // not written.
    ExpandDXT1ToDXT5Blocks(source, 4, 8, expanded.data(), 8);
    for (int row = 0; row < 2; ++row)
    {
        const UInt8* block = &expanded[row * 32];
        EXPECT_EQ(std::vector<UInt8>(8, 0xFF), std::vector<UInt8>(block, block + 8));
        EXPECT_EQ(0, memcmp(source + row * 8, block + 8, 8));
        EXPECT_EQ(0xEE, block[16]);
    }
}
