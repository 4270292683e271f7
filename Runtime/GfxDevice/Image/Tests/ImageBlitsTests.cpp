/*
 * Runs the CPU blitter on small images in memory and compares the pixels with results worked out
 * by hand. A test wraps plain vectors in BlitterImage descriptions, calls a blit, clip, flip or
 * row swap, then reads the vectors back, so they must keep their storage until the call returns.
 * Copy, nearest and sub-image tests use pixels that encode their own position and image, so a
 * wrong value tells where it was read from. The refusal tests fill the destination with 0xEE bytes
 * to show that nothing was written, and count messages with LogCapture. The tests share only
 * constants and helpers, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Image/ImageBlits.h"
#include "Runtime/GfxDevice/Image/ImageView.h"

namespace
{
const BlitterFormat kRGBA32 = GetBlitterFormat(kTexFormatRGBA32);

// A packed 32-bit image whose pixel (x, y) holds x | y << 8 | tag << 16.
struct Image32
{
    int width, height;
    std::vector<UInt32> pixels;

    // The tag tells source pixels from destination pixels at the same position. Coordinates must
    // stay below 256, or x would run into the bits of y and y into those of the tag.
    Image32(int w, int h, UInt32 tag = 0) : width(w), height(h), pixels((size_t)w * h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[y * w + x] = (UInt32)x | (UInt32)y << 8 | tag << 16;
    }
    UInt32 At(int x, int y) const { return pixels[y * width + x]; }
    // The description points into pixels, so a blit through it changes this image, and it must not
    // be used after the image is gone. Another 32-bit format can be passed to read the same words
    // differently.
    BlitterImage View(const BlitterFormat& f = kRGBA32)
    {
        return BlitterImage(width, height, width * 4, f, pixels.data());
    }
};

// Must pack exactly as the Image32 constructor does, since the tests compare the two directly.
UInt32 Px(int x, int y, UInt32 tag = 0) { return (UInt32)x | (UInt32)y << 8 | tag << 16; }

TEST(ImageBlits, CopyTakesTheTopLeftOverlap)
{
    Image32 source(4, 4, 1), dest(2, 2, 2);
    BlitImage(dest.View(), source.View(), kBlitModeCopy);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(Px(x, y, 1), dest.At(x, y));
    // Into a larger image only the source's rectangle changes.
    Image32 small(2, 2, 3), large(4, 4, 4);
    BlitImage(large.View(), small.View(), kBlitModeCopy);
    // (1, 1) is the last pixel the 2x2 source covers; (2, 1) and (0, 2) lie just right of it and
    // just below it, and keep tag 4.
    EXPECT_EQ(Px(1, 1, 3), large.At(1, 1));
    EXPECT_EQ(Px(2, 1, 4), large.At(2, 1));
    EXPECT_EQ(Px(0, 2, 4), large.At(0, 2));
}

TEST(ImageBlits, NearestTakesSampleCentres)
{
    Image32 source(4, 4, 1), dest(2, 2, 2);
    BlitImage(dest.View(), source.View(), kBlitModeNearest);
    // Halving 4 to 2 puts the centre of destination pixel 0 at 0.5 * 2 = 1 and that of pixel 1 at
    // 1.5 * 2 = 3, so columns and rows 1 and 3 are read, not 0 and 2.
    EXPECT_EQ(Px(1, 1, 1), dest.At(0, 0));
    EXPECT_EQ(Px(3, 1, 1), dest.At(1, 0));
    EXPECT_EQ(Px(1, 3, 1), dest.At(0, 1));
    EXPECT_EQ(Px(3, 3, 1), dest.At(1, 1));
    // Mode 2 between different layouts samples like mode 1.
    std::vector<UInt32> bgra(4, 0);
    BlitImage(BlitterImage(2, 2, 8, GetBlitterFormat(kTexFormatBGRA32), bgra.data()), source.View(), kBlitModeBilinear);
    // RGBA32 (r x, g y, b 1, a 0) converted to BGRA32: x << 16 | y << 8 | 1.
    EXPECT_EQ(0x00010101u, bgra[0]);
    // Destination (1, 0) reads source (3, 1): red 3 moves to bits 16-23, green 1 stays in bits
    // 8-15 and the tag, as blue, lands in the low byte.
    EXPECT_EQ(0x00030101u, bgra[1]);
    EXPECT_EQ(0x00030301u, bgra[3]);
}

TEST(ImageBlits, FilteredHalvingAveragesInTwoTruncatingStages)
{
    struct Layout
    {
        const char* name;
        BlitterFormat format;
        UInt32 unit; // channel value 1 in every channel that is filtered
    };
    const Layout layouts[] = {
        {"RGBA32 (generic)", kRGBA32, 0x01010101},
        {"BGRA32", GetBlitterFormat(kTexFormatBGRA32), 0x01010101},
        {"BGR24", GetBlitterFormat(kTexFormatBGR24), 0x010101},
        {"RGB565", GetBlitterFormat(kTexFormatRGB565), 0x0821},
        {"ARGB4444", GetBlitterFormat(kTexFormatARGB4444), 0x1111},
        {"RGBA4444 (generic)", GetBlitterFormat(kTexFormatRGBA4444), 0x1111},
        {"Grey8", GetListedBlitterFormat(kLayoutGrey8), 0x01},
    };
    struct Block
    {
        int a, b, c, d; // top-left, top-right, bottom-left, bottom-right
        int expected;   // floor((floor((a + b) / 2) + floor((c + d) / 2)) / 2)
    };
    // The blocks pin both rounding and order. {0, 1, 1, 1} averages 0.75 but gives floor((0 + 1) /
    // 2) = 0, where rounding to nearest would give 1. {3, 1, 2, 2} gives (2 + 2) / 2 = 2 with rows
    // averaged first; columns first would give floor((2 + 1) / 2) = 1.
    const Block blocks[] = {{0, 1, 1, 1, 0}, {1, 1, 1, 0, 0}, {3, 1, 2, 2, 2}, {1, 1, 1, 1, 1}, {3, 3, 0, 1, 1}};
    for (const Layout& l : layouts)
        for (const Block& k : blocks)
        {
            const int bytes = l.format.BytesPerPixel();
            std::vector<UInt8> source(4 * 4 * bytes), dest(2 * 2 * bytes + 4, 0xEE);
            const int values[4] = {k.a, k.b, k.c, k.d};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    // The block is tiled over the 4x4 source, so the four destination pixels must
                    // come out equal. Values stay at 3 or below, which fits the narrowest channel
                    // without a carry into its neighbour: for RGB565, 3 * 0x0821 = 0x1863. Copying
                    // only the low bytes of v serves pixels of 1 to 4 bytes, and relies on
                    // little-endian order.
                    const UInt32 v = l.unit * (UInt32)values[(y & 1) * 2 + (x & 1)];
                    memcpy(&source[(y * 4 + x) * bytes], &v, bytes);
                }
            BlitImage(BlitterImage(2, 2, 2 * bytes, l.format, dest.data()),
                      BlitterImage(4, 4, 4 * bytes, l.format, source.data()), kBlitModeBilinear);
            for (int i = 0; i < 4; ++i)
            {
                // Cleared first because pixels narrower than 4 bytes fill only the low part of v.
                UInt32 v = 0;
                memcpy(&v, &dest[i * bytes], bytes);
                ASSERT_EQ(l.unit * (UInt32)k.expected, v) << l.name << " block " << k.a << k.b << k.c << k.d;
            }
        }
}

// One row of red values enlarged with the filter.
std::vector<int> EnlargeRow(const std::vector<int>& reds, int width)
{
    // Each value sits in the low byte, which is red in RGBA32, with the other channels 0. The
    // whole word can therefore be returned as the red value, and a stray bit in another channel
    // would show as a large number.
    std::vector<UInt32> source(reds.begin(), reds.end()), dest(width);
    BlitImage(BlitterImage(width, 1, width * 4, kRGBA32, dest.data()),
              BlitterImage((int)source.size(), 1, (int)source.size() * 4, kRGBA32, source.data()), kBlitModeBilinear);
    return std::vector<int>(dest.begin(), dest.end());
}

// Positions are 16.16 fixed point with a step of (source - 1) / (destination - 1), cut to an
// integer. For 2 to 4 that is 0x10000 / 3 = 0x5555, so pixel 1 is 255 * 0x5555 / 0x10000, just
// under 85, and truncates to 84; the last pixel gives 254 instead of 255 for the same reason.
TEST(ImageBlits, FilteredEnlargementPlacesTheEnds)
{
    // 2 to 4 steps by 0x5555: the last pixel at 0xFFFF, just short of pixel 1.
    EXPECT_EQ((std::vector<int>{0, 84, 169, 254}), EnlargeRow({0, 255}, 4));
    // 3 to 5 steps by 0x8000 and ends exactly on pixel 2 (pixel 3 is never read).
    EXPECT_EQ((std::vector<int>{0, 50, 100, 150, 200}), EnlargeRow({0, 100, 200}, 5));
    // A single destination pixel: the step divisor is 1.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), EnlargeRow({0}, 3));
}

TEST(ImageBlits, VerticalFilterStopsAtTheLastRow)
{
    // Three rows enlarged to five: the last sample lies on the last source
    // row, whose next row is itself (a tight buffer: nothing beyond is read).
    std::vector<UInt32> source = {0, 100, 200};
    std::vector<UInt32> dest(5);
    // The images are one pixel wide, so only the vertical filter affects the result. The step is 2
    // * 0x10000 / 4 = 0x8000, which puts the fifth sample exactly on row 2 with no fraction left
    // for a following row.
    BlitImage(BlitterImage(1, 5, 4, kRGBA32, dest.data()), BlitterImage(1, 3, 4, kRGBA32, source.data()),
              kBlitModeBilinear);
    EXPECT_EQ((std::vector<UInt32>{0, 50, 100, 150, 200}), dest);
}

TEST(ImageBlits, FloatLayoutsCopyButDoNotConvert)
{
    const BlitterFormat f = GetBlitterFormat(kTexFormatARGBFloat);
    std::vector<float> source = {1.f, 0.5f, 0.25f, 0.125f, 2.f, 3.f, 4.f, 5.f};
    std::vector<float> dest(8, 0.f);
    {
        LogCapture log;
        // Equal size and format make this a plain copy even in bilinear mode, so the floats must
        // match exactly and nothing may be logged.
        BlitImage(BlitterImage(2, 1, 32, f, dest.data()), BlitterImage(2, 1, 32, f, source.data()), kBlitModeBilinear);
        EXPECT_EQ(source, dest);
        EXPECT_EQ(0u, log.Count());
    }
    struct Case
    {
        const char* name;
        BlitterFormat destFormat;
        int destWidth;
        int mode;
    };
    // The first case differs from the source only in format, the other two only in width, so each
    // reason for refusal is met alone.
    const Case cases[] = {
        {"to RGBA32", kRGBA32, 2, kBlitModeCopy},
        {"resampled", f, 1, kBlitModeNearest},
        {"filtered", f, 1, kBlitModeBilinear},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::vector<UInt8> out(64, 0xEE);
        BlitImage(BlitterImage(c.destWidth, 1, 64, c.destFormat, out.data()), BlitterImage(2, 1, 32, f, source.data()),
                  c.mode);
        EXPECT_EQ(std::vector<UInt8>(64, 0xEE), out) << c.name;
        // Has to be an ASSERT: the lines below index the first entry, which must exist.
        ASSERT_EQ(1u, log.Count()) << c.name;
        EXPECT_EQ("Float blitting is not supported in the standalone player", log.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    }
}

TEST(ImageBlits, BadSizesAreRefusedAndLogged)
{
    struct Case
    {
        const char* name;
        int destWidth, destHeight, sourceWidth, sourceHeight, mode;
        const char* message; // null: refused silently (empty)
    };
    // Sizes such as 40000 do not fit the 16-word buffers used below, so the refusal has to come
    // before the first pixel is touched.
    const Case cases[] = {
        {"negative source", 4, 4, -4, 4, kBlitModeCopy, "negative size"},
        {"negative dest", 4, -1, 4, 4, kBlitModeNearest, "negative size"},
        {"huge resample", 40000, 1, 4, 4, kBlitModeNearest, "below 32768"},
        {"zero width", 0, 4, 4, 4, kBlitModeCopy, nullptr},
    };
    std::vector<UInt32> source(16, 7), dest(16, 0xEEEEEEEE);
    for (const Case& c : cases)
    {
        LogCapture log;
        BlitImage(BlitterImage(c.destWidth, c.destHeight, 16, kRGBA32, dest.data()),
                  BlitterImage(c.sourceWidth, c.sourceHeight, 16, kRGBA32, source.data()), c.mode);
        EXPECT_EQ(std::vector<UInt32>(16, 0xEEEEEEEE), dest) << c.name;
        ASSERT_EQ(c.message ? 1u : 0u, log.Count()) << c.name;
        if (c.message)
        {
            EXPECT_NE(std::string::npos, log.Entries()[0].message.find(c.message)) << log.Entries()[0].message;
        }
    }
    // Null data is empty.
    BlitImage(BlitterImage(4, 4, 16, kRGBA32, nullptr), BlitterImage(4, 4, 16, kRGBA32, source.data()), 0);
    BlitImage(BlitterImage(4, 4, 16, kRGBA32, dest.data()), BlitterImage(4, 4, 16, kRGBA32, nullptr), 0);
    EXPECT_EQ(std::vector<UInt32>(16, 0xEEEEEEEE), dest);
}

TEST(ImageBlits, IntersectRects)
{
    struct Case
    {
        BlitRect a, b;
        bool intersects;
        BlitRect expected;
    };
    // Rectangles are half-open, so ones that merely share an edge do not intersect. In the third
    // case x runs from 3 to min(4, 7) = 4 and y from 0 to min(4, 2) = 2, which gives {3, 0, 1, 2}.
    const Case cases[] = {
        {{0, 0, 4, 4}, {4, 0, 4, 4}, false, {}},
        {{0, 0, 4, 4}, {0, -4, 4, 4}, false, {}},
        {{0, 0, 4, 4}, {3, -2, 4, 4}, true, {3, 0, 1, 2}},
        {{0, 0, 4, 4}, {-1, -1, 4, 4}, true, {0, 0, 3, 3}},
        {{0, 0, 4, 4}, {1, 1, 2, 2}, true, {1, 1, 2, 2}},
        {{0, 0, 4, 4}, {1, 1, 0, 2}, false, {}},
        {{0, 0, 0, 0}, {0, 0, 4, 4}, false, {}},
        // Ends beyond the int range do not wrap.
        {{0, 0, 4, 4}, {2, 2, 0x7FFFFFFF, 0x7FFFFFFF}, true, {2, 2, 2, 2}},
        {{0, 0, 4, 4}, {0x7FFFFFFE, 0, 4, 4}, false, {}},
    };
    for (const Case& c : cases)
    {
        BlitRect out;
        ASSERT_EQ(c.intersects, IntersectBlitRects(out, c.a, c.b)) << c.b.x << "," << c.b.y;
        // The output rectangle is checked only on success; its contents after a false result are
        // left open.
        if (c.intersects)
        {
            EXPECT_EQ(c.expected.x, out.x);
            EXPECT_EQ(c.expected.y, out.y);
            EXPECT_EQ(c.expected.width, out.width);
            EXPECT_EQ(c.expected.height, out.height);
        }
    }
}

TEST(ImageBlits, SubImageClipsAtEveryEdge)
{
    struct Case
    {
        int x, y;
        int sourceX0, sourceY0, destX0, destY0, width, height; // the copied rectangle; width 0: none
    };
    // At (-1, -1) the first source row and column fall outside, so source (1, 1) lands on
    // destination (0, 0) and 3x3 pixels remain. At (3, -3) a single pixel is left, source (0, 3)
    // on destination (3, 0). The last two offsets are the largest and smallest int, where a
    // careless x + width or negation would overflow.
    const Case cases[] = {
        {-1, -1, 1, 1, 0, 0, 3, 3}, {2, 3, 0, 0, 2, 3, 2, 1}, {0, 0, 0, 0, 0, 0, 4, 4},
        {3, -3, 0, 3, 3, 0, 1, 1},  {4, 0, 0, 0, 0, 0, 0, 0}, {-4, 0, 0, 0, 0, 0, 0, 0},
        {0x7FFFFFFF, 0, 0, 0, 0, 0, 0, 0}, {-0x7FFFFFFF - 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Image32 source(4, 4, 1), dest(4, 4, 2);
        BlitSubImage(dest.View(), c.x, c.y, source.View());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // A width of 0 makes this false everywhere, so such cases require the whole
                // destination to be unchanged.
                const bool inside = x >= c.destX0 && x < c.destX0 + c.width && y >= c.destY0 && y < c.destY0 + c.height;
                const UInt32 expected =
                    inside ? Px(x - c.destX0 + c.sourceX0, y - c.destY0 + c.sourceY0, 1) : Px(x, y, 2);
                ASSERT_EQ(expected, dest.At(x, y)) << "at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
    }
}

TEST(ImageBlits, FlipSwapsRowsByUnit)
{
    struct Case
    {
        const char* name;
        BlitterFormat format;
        int width, height;
        bool flips;
    };
    const Case cases[] = {
        {"3 rows of RGBA32", kRGBA32, 2, 3, true},
        {"4 rows of RGB24", GetBlitterFormat(kTexFormatRGB24), 3, 4, true},
        {"RGB565", GetBlitterFormat(kTexFormatRGB565), 3, 2, true},
        {"Alpha8", GetBlitterFormat(kTexFormatAlpha8), 5, 3, true},
        {"float", GetBlitterFormat(kTexFormatARGBFloat), 1, 3, true},
        {"half float", BlitterFormat(64, 1, 2, 3, 0, kBlitterHalfFloat), 2, 2, true},
        {"1 row", kRGBA32, 4, 1, false},
        {"wide integer", BlitterFormat(64, 0xFFFF, 0, 0, 0, kBlitterInteger), 2, 2, false},
        {"no kind", BlitterFormat::WithKind(32, 0xFF, 0, 0, 0), 2, 2, false},
    };
    for (const Case& c : cases)
    {
        // The 3 extra bytes also make the row length differ from the pixel bytes, so a flip that
        // steps by width instead of rowBytes fails.
        const int rowBytes = c.width * c.format.BytesPerPixel() + 3; // padding stays untouched
        std::vector<UInt8> image(rowBytes * c.height);
        // 7 is odd, so the values repeat only after 256 bytes; the images here are smaller, so
        // each byte is unique and a misplaced one is noticed.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = (UInt8)(i * 7 + 1);
        const std::vector<UInt8> original = image;
        FlipBlitterImageY(BlitterImage(c.width, c.height, rowBytes, c.format, image.data()));
        const int used = c.width * c.format.BytesPerPixel();
        for (int y = 0; y < c.height; ++y)
        {
            // With 3 rows, row 1 maps to itself; formats that are not flipped must keep each row
            // in place.
            const int from = c.flips ? c.height - 1 - y : y;
            EXPECT_EQ(0, memcmp(&image[y * rowBytes], &original[from * rowBytes], used)) << c.name << " row " << y;
            EXPECT_EQ(0, memcmp(&image[y * rowBytes + used], &original[y * rowBytes + used], 3)) << c.name;
        }
    }
}

TEST(ImageBlits, SwapRowUnits)
{
    UInt8 a[12], b[12];
    for (int i = 0; i < 12; ++i)
    {
        a[i] = (UInt8)i;
        b[i] = (UInt8)(100 + i);
    }
    // The count is in 3-byte units: 3 units swap bytes 0 to 8 and leave 9 to 11 alone.
    SwapRowUnits24(a, b, 3);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(i < 9 ? 100 + i : i, a[i]);
        EXPECT_EQ(i < 9 ? i : 100 + i, b[i]);
    }
    // Works on the rows as the first swap left them: one 2-byte unit brings 0 and 1 back into a,
    // while a[2] still holds 102.
    SwapRowUnits16(a, b, 1);
    EXPECT_EQ(0, a[0]);
    EXPECT_EQ(1, a[1]);
    EXPECT_EQ(102, a[2]);
}
} // namespace
