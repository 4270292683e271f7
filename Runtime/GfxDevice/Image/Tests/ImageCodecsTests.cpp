/*
 * Checks the PNG and JPEG encoders and decoders in both directions. Images go through an encoder
 * into a byte array that the reference readers decode, and fixture files go through the engine's
 * decoders to be compared with the reference pixels. An Image has its bottom row first while both
 * file formats start at the top, so the comparisons flip y, as in 2 - y for three rows. The
 * remaining tests pass sizes, formats and bytes that must be refused, and look at the log, the
 * output array and the placeholder image afterwards.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Image/ImagePixels.h"
#include "Runtime/GfxDevice/Image/Tests/CodecTestSupport.h"

// Files are read back and fixtures written with libpng and libjpeg
// themselves, so the engine's results are checked against the libraries'.

using namespace codectest;

namespace
{
// Red alternates by column, green by row, and blue in pairs along the diagonals, so a mirrored,
// shifted or channel-swapped result differs from the source. Pixel (1, 0) is red and (1, 1) is
// white. Alpha is 0 only in column 0. The pattern is drawn in RGBA32 and then reformatted, because
// SetImagePixel does not accept every format asked for, BGRA32 among them.
Image Gradient(int width, int height, TextureFormat format)
{
    Image rgba(width, height, kTexFormatRGBA32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(rgba, x, y, 1,
                          ColorRGBAf((x & 1) ? 1.0f : 0.0f, (y & 1) ? 1.0f : 0.0f, ((x + y) & 2) ? 1.0f : 0.0f,
                                     (x == 0) ? 0.0f : 1.0f));
    Image image;
    image.ReformatFrom(rgba, width, height, format, 0);
    return image;
}

// GetImagePixel is given a width and no row stride, so the rows must follow one another without
// padding. The wrap argument 1 clamps, which has no effect for the coordinates used here.
ColorRGBA32 PixelOf(const Image& image, int x, int y)
{
    ColorRGBA32 c;
    GetImagePixel(c, image.GetData(), image.GetWidth(), image.GetHeight(), image.GetFormat(), 1, x, y);
    return c;
}
} // namespace

// The file's colour type follows the source format: layouts without alpha give RGB, the others
// RGBA, including Alpha8. The odd 5 × 3 size makes swapped dimensions and row padding visible.
TEST(ImageCodecs, PNGHoldsThePixelsTopRowFirstInRGBOrRGBA)
{
    struct Case
    {
        TextureFormat format;
        int colorType;
    };
    const Case cases[] = {{kTexFormatRGB24, PNG_COLOR_TYPE_RGB},        {kTexFormatRGB565, PNG_COLOR_TYPE_RGB},
                          {kTexFormatBGR24, PNG_COLOR_TYPE_RGB},        {kTexFormatRGBA32, PNG_COLOR_TYPE_RGB_ALPHA},
                          {kTexFormatARGB32, PNG_COLOR_TYPE_RGB_ALPHA}, {kTexFormatBGRA32, PNG_COLOR_TYPE_RGB_ALPHA},
                          {kTexFormatAlpha8, PNG_COLOR_TYPE_RGB_ALPHA}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const Image image = Gradient(5, 3, c.format);
        // What the pixels read as through the blitter (RGB565 widens by shifting).
        Image expected;
        // The expected pixels are converted by the blitter, so a 565 red of 31 is expected as 248
        // in the PNG and not as 255.
        expected.ReformatFrom(image, 5, 3, kTexFormatRGBA32, 0);
        dynamic_array<UInt8> out;
        ASSERT_TRUE(EncodeToPNG(image, out));
        const LibraryImage d = ReadPNGReference(ToBytes(out), false);
        ASSERT_EQ(5, d.width);
        ASSERT_EQ(3, d.height);
        EXPECT_EQ(c.colorType, d.colorType);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const UInt8* p = d.At(x, 2 - y);
                const ColorRGBA32 e = PixelOf(expected, x, y);
                // The blitter turns the colours that Alpha8 lacks into 0, which is no measure for
                // what the file holds there, so only alpha is compared for it. For the others the
                // three colours are packed into one number and compared together.
                if (c.format != kTexFormatAlpha8)
                    EXPECT_EQ((int)e.r << 16 | e.g << 8 | e.b, p[0] << 16 | p[1] << 8 | p[2]) << x << "," << y;
                if (d.channels == 4)
                    EXPECT_EQ(e.a, p[3]) << x << "," << y;
            }
    }
}

// First checks orientation and colour on a small image, then that a long output arrives complete
// when the library hands it over in several pieces.
TEST(ImageCodecs, JPEGHoldsTheColoursTopRowFirstAndArrivesWholePastOneBuffer)
{
    // Top half red, bottom half blue (row 0 is the bottom).
    Image image(16, 16, kTexFormatARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            SetImagePixel(image, x, y, 1, y < 8 ? ColorRGBAf(0, 0, 1, 1) : ColorRGBAf(1, 0, 0, 1));
    dynamic_array<UInt8> out;
    ASSERT_TRUE(EncodeToJPG(image, out, 90));
    LibraryImage d = ReadJPEGReference(ToBytes(out));
    ASSERT_EQ(16, d.width);
    ASSERT_EQ(3, d.channels);
    // JPEG is lossy, so the colours may be off by up to 8. File rows 2 and 13 lie well inside
    // their halves, away from the red and blue edge after row 7.
    EXPECT_NEAR(255, d.At(3, 2)[0], 8);
    EXPECT_NEAR(0, d.At(3, 2)[2], 8);
    EXPECT_NEAR(0, d.At(3, 13)[0], 8);
    EXPECT_NEAR(255, d.At(3, 13)[2], 8);

    // Noise at full quality needs several 65535-byte buffers.
    Image noise(400, 300, kTexFormatRGB24);
    UInt32 state = 12345;
    // A fixed seed gives the same noise on each run, and the multiplication wraps in 32 bits by
    // design. The bytes are filled in one run of 360000, which relies on rows of exactly 400 × 3 =
    // 1200 bytes.
    for (int i = 0; i < 400 * 300 * 3; ++i)
        noise.GetData()[i] = (UInt8)((state = state * 1664525u + 1013904223u) >> 24);
    dynamic_array<UInt8> big;
    big.push_back(0x42); // output is appended to
    ASSERT_TRUE(EncodeToJPG(noise, big, 100));
    ASSERT_GT(big.size(), 65535u * 2);
    EXPECT_EQ(0x42, big[0]);
    // Starts at -1 so that a count that was never filled in cannot pass for zero warnings.
    int warnings = -1;
    // The copy starts after the byte that was already in the array, as the JPEG stream begins
    // there.
    d = ReadJPEGReference(Bytes(big.begin() + 1, big.end()), &warnings);
    EXPECT_EQ(0, warnings);
    ASSERT_EQ(400, d.width);
    ASSERT_EQ(300, d.height);
    // Byte for byte what the library writes into memory itself.
    const Bytes reference = WriteJPEGReference(400, 300, 3, JCS_RGB, 100, [&](int y) {
        return noise.GetData() + (299 - y) * 1200;
    });
    EXPECT_EQ(reference, Bytes(big.begin() + 1, big.end()));
}

// A refusal must return false and leave the output array as it was, whether the format, an empty
// image or the size is the cause.
TEST(ImageCodecs, EncodersRefuseWhatTheyCannotWrite)
{
    UInt8 pixels[64] = {};
    Image huge(65501, 1, kTexFormatRGB24); // beyond the JPEG library's limit
    Image wide(1000001, 1, kTexFormatRGBA32); // beyond libpng's default limit
    // In order: an empty image of width 0, a compressed format, and a format of 16 bytes per
    // pixel. Neither encoder accepts one of them.
    const ImageView views[] = {ImageView(0, 4, 0, kTexFormatRGBA32, pixels),
                               ImageView(4, 4, 8, kTexFormatDXT1, pixels),
                               ImageView(1, 1, 16, kTexFormatARGBFloat, pixels)};
    LogCapture log;
    for (const ImageView& v : views)
    {
        dynamic_array<UInt8> out;
        EXPECT_FALSE(EncodeToPNG(v, out));
        EXPECT_FALSE(EncodeToJPG(v, out, 75));
        EXPECT_TRUE(out.empty());
    }
    // The byte placed here must be the only one left after both failures, so a failing encoder may
    // not leave part of a file behind it.
    dynamic_array<UInt8> out;
    out.push_back(7);
    EXPECT_FALSE(EncodeToJPG(huge, out, 75));
    // The logged message names the limit of 65500 that the width of 65501 exceeds by one.
    EXPECT_TRUE(log.Contains("65500"));
    EXPECT_FALSE(EncodeToPNG(wide, out));
    EXPECT_EQ(1u, out.size());
    EXPECT_FALSE(WriteImageToPNGFile(views[0], ::testing::TempDir() + "velmo-never.png"));
}

// The file must hold exactly the bytes that EncodeToPNG produces in memory for the same image,
// with nothing before or after them.
TEST(ImageCodecs, WritesAPNGFile)
{
    const Image image = Gradient(4, 4, kTexFormatRGB24);
    const std::string path = ::testing::TempDir() + "velmo-image-codecs.png";
    ASSERT_TRUE(SaveImageToPNGFile(image, path.c_str()));
    dynamic_array<UInt8> expected;
    ASSERT_TRUE(EncodeToPNG(image, expected));
    // The buffer takes its size from the file, so a file that is too long or too short fails the
    // comparison below.
    Bytes file(GetFileLength(path.c_str()));
    ASSERT_TRUE(ReadFileIntoBuffer(path.c_str(), file.data(), (SInt32)file.size()));
    EXPECT_EQ(ToBytes(expected), file);
    remove(path.c_str());
}

// Each layout has to decode to ARGB32, whatever its colour type or depth, with the pixels that the
// reference reader gets from the same bytes.
TEST(ImageCodecs, PNGDecodesAsLibpngReadsIt)
{
    for (const PngLayout& f : DecoderPngLayouts())
    {
        SCOPED_TRACE(f.name);
        const Bytes file = WritePNGFixture(f, 11, 7);
        const LibraryImage reference = ReadPNGReference(file, true);
        Image image;
        ASSERT_TRUE(DecodePNGToImage(file.data(), file.size(), image));
        ASSERT_EQ(kTexFormatARGB32, image.GetFormat());
        ASSERT_EQ(11, image.GetWidth());
        ASSERT_EQ(7, image.GetHeight());
        ASSERT_EQ(11, reference.width);
        ASSERT_EQ(7, reference.height);
        ASSERT_TRUE(HoldsReferencePixels(image.GetData(), image.GetRowBytes(), reference));
    }
    // Without the chunk nothing is corrected; with it the samples change.
    const Bytes plain = WritePNGFixture({"", PNG_COLOR_TYPE_RGB, 8, false, false, false}, 11, 7);
    const Bytes gamma = WritePNGFixture({"", PNG_COLOR_TYPE_RGB, 8, false, false, true}, 11, 7);
    Image a, b;
    ASSERT_TRUE(DecodePNGToImage(plain.data(), plain.size(), a));
    ASSERT_TRUE(DecodePNGToImage(gamma.data(), gamma.size(), b));
    const LibraryImage raw = ReadPNGReference(plain, false);
    // File row 6 of 7 is the image's first row. Pixel 4 starts at byte 4 × 4, and the added 1
    // steps over alpha, which comes first in ARGB32, so red is compared with red.
    EXPECT_EQ(raw.At(4, 6)[0], a.GetData()[4 * 4 + 1]);
    EXPECT_NE(0, memcmp(a.GetData(), b.GetData(), 11 * 7 * 4));
}

// Only a file's own gAMA chunk asks for correction: libpng also reports the
// gamma an sRGB chunk implies, and such a file must read back as written.
TEST(ImageCodecs, PNGIsGammaCorrectedForItsGammaChunkOnly)
{
    const double kChunkGamma = 1.0 / 2.2;
    struct Case
    {
        PngLayout layout;
        double correctedWith; // 0: not corrected
    };
    // The last two flags of a layout ask for the gAMA and the sRGB chunk. With both present the
    // file's own gAMA value is used; with sRGB alone the samples stay as stored.
    const Case cases[] = {
        {{"grey 8, sRGB", PNG_COLOR_TYPE_GRAY, 8, false, false, false, true}, 0},
        {{"rgb 8, sRGB", PNG_COLOR_TYPE_RGB, 8, false, false, false, true}, 0},
        {{"palette 8 with tRNS, sRGB", PNG_COLOR_TYPE_PALETTE, 8, false, true, false, true}, 0},
        {{"grey 8, gAMA", PNG_COLOR_TYPE_GRAY, 8, false, false, true, false}, kChunkGamma},
        {{"rgb 8, gAMA and sRGB", PNG_COLOR_TYPE_RGB, 8, false, false, true, true}, kChunkGamma},
        {{"grey 8, neither", PNG_COLOR_TYPE_GRAY, 8, false, false, false, false}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout.name);
        const Bytes file = WritePNGFixture(c.layout, 11, 7);
        // The fixture holds the chunks the case names and no others.
        auto holds = [&](const char* type) { return std::search(file.begin(), file.end(), type, type + 4) != file.end(); };
        ASSERT_EQ(c.layout.gamma, holds("gAMA"));
        ASSERT_EQ(c.layout.srgb, holds("sRGB"));
        Image image;
        ASSERT_TRUE(DecodePNGToImage(file.data(), file.size(), image));
        // The reference is corrected with the gamma the case names, or with 0 not at all, so a
        // wrong decision in the decoder shows as different pixels.
        EXPECT_TRUE(HoldsReferencePixels(image.GetData(), image.GetRowBytes(),
                                         ReadPNGReference(file, true, c.correctedWith)));
    }
}

TEST(ImageCodecs, JPEGDecodesColourAndGreyAndSurvivesTruncation)
{
    Image source = Gradient(40, 24, kTexFormatRGB24);
    dynamic_array<UInt8> encoded;
    ASSERT_TRUE(EncodeToJPG(source, encoded, 95));
    const Bytes file = ToBytes(encoded);
    const LibraryImage reference = ReadJPEGReference(file);
    Image image;
    ASSERT_TRUE(DecodeJPEGToImage(file.data(), file.size(), image));
    ASSERT_EQ(kTexFormatRGB24, image.GetFormat());
    ASSERT_EQ(40, image.GetWidth());
    ASSERT_EQ(24, image.GetHeight());
    // The decoded rows must equal the reference byte for byte, with no tolerance: image row y is
    // file row 23 - y, and 40 × 3 bytes are compared in each.
    for (int y = 0; y < 24; ++y)
        ASSERT_EQ(0, memcmp(reference.At(0, 23 - y), image.GetData() + y * image.GetRowBytes(), 40 * 3)) << y;

    // A grey file gives equal channels.
    Image grey;
    grey.ReformatFrom(source, 40, 24, kTexFormatAlpha8, 0);
    UInt8 line[8];
    // One line buffer serves all rows and is overwritten at each call. The values y × 30 + x reach
    // 217 at most, so they fit a byte and differ between any two pixels.
    const Bytes greyFile = WriteJPEGReference(8, 8, 1, JCS_GRAYSCALE, 0, [&](int y) {
        for (int x = 0; x < 8; ++x)
            line[x] = (UInt8)(y * 30 + x);
        return line;
    });
    const LibraryImage greyReference = ReadJPEGReference(greyFile);
    // Decoding into the image that still holds the 40 × 24 picture must replace its size as well
    // as its pixels.
    ASSERT_TRUE(DecodeJPEGToImage(greyFile.data(), greyFile.size(), image));
    ASSERT_EQ(8, image.GetWidth());
    for (int x = 0; x < 8; ++x)
    {
        const UInt8* p = image.GetData() + 7 * image.GetRowBytes() + x * 3; // the file's first row
        EXPECT_EQ(greyReference.At(x, 0)[0], p[0]);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
    }

    // Cut in the middle: decodes with the library's premature-end warning.
    LogCapture log;
    Image cut;
    // The size is in the header at the start of the file, so half of the data still gives an image
    // of full size. The decoder reports success and the log carries the warning.
    ASSERT_TRUE(DecodeJPEGToImage(file.data(), file.size() / 2, cut));
    EXPECT_EQ(40, cut.GetWidth());
    EXPECT_EQ(24, cut.GetHeight());
    EXPECT_TRUE(log.Contains("Premature end of JPEG file"));
}

// Files with impossible sizes, cut files and unrelated bytes must fail to decode, and
// DecodeImageOrPlaceholder must then supply its fixed picture.
TEST(ImageCodecs, RefusedSizesAndForeignBytesFail)
{
    // A small file whose header claims a size the image cannot hold.
    dynamic_array<UInt8> jpeg;
    ASSERT_TRUE(EncodeToJPG(Gradient(8, 8, kTexFormatRGB24), jpeg, 75));
    Bytes bigJpeg = ToBytes(jpeg);
    // FF C0 starts the baseline frame header: two marker bytes, two of length, one of precision,
    // then height and width with the high byte first. 0xFFDC is 65500, which the library itself
    // allows, so the refusal has to come from the image size. The bound i + 8 keeps the last write
    // inside the file.
    for (size_t i = 0; i + 8 < bigJpeg.size(); ++i)
        if (bigJpeg[i] == 0xFF && bigJpeg[i + 1] == 0xC0)
        {
            bigJpeg[i + 5] = bigJpeg[i + 7] = 0xFF;
            bigJpeg[i + 6] = bigJpeg[i + 8] = 0xDC; // 65500 × 65500
            break;
        }
    dynamic_array<UInt8> png;
    ASSERT_TRUE(EncodeToPNG(Gradient(8, 8, kTexFormatRGBA32), png));
    Bytes bigPng = ToBytes(png);
    // The width is at byte 16 and the height at byte 20, after the 8-byte signature and the
    // chunk's length and type. At 4 bytes per pixel, 50000 × 50000 would take 10,000,000,000
    // bytes.
    const UInt8 side[4] = {0, 0, 0xC3, 0x50}; // 50000
    memcpy(&bigPng[16], side, 4);
    memcpy(&bigPng[20], side, 4);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from byte 12, and is
    // stored high byte first at byte 29. Without the new value the file would be rejected for its
    // checksum and the size would not be tested.
    const uLong crc = crc32(0, &bigPng[12], 17);
    for (int i = 0; i < 4; ++i)
        bigPng[29 + i] = (UInt8)(crc >> (24 - 8 * i));

    LogCapture log;
    Image image;
    EXPECT_FALSE(DecodeJPEGToImage(bigJpeg.data(), bigJpeg.size(), image));
    EXPECT_FALSE(DecodePNGToImage(bigPng.data(), bigPng.size(), image));
    EXPECT_EQ(nullptr, image.GetData());
    // The closing PNG chunk is 12 bytes long, so cutting 20 removes it and the 8 bytes before it.
    // Unlike the cut JPEG above, this counts as a failure.
    EXPECT_FALSE(DecodePNGToImage(png.data(), png.size() - 20, image));

    const char garbage[] = "neither kind of image, only text";
    const Bytes badJpeg = {0xFF, 0xD8, 0x00, 0x11, 0x22};
    // Text, a JPEG start marker with no valid marker after it, a PNG with an oversized header, and
    // no data at all.
    const struct
    {
        const void* data;
        size_t size;
    } foreign[] = {{garbage, sizeof(garbage)}, {badJpeg.data(), badJpeg.size()}, {bigPng.data(), bigPng.size()},
                   {nullptr, 0}};
    for (const auto& f : foreign)
    {
        // Starts with another size and format than the placeholder has, so the checks below show
        // that it was really replaced.
        Image placeholder(3, 3, kTexFormatARGB32);
        EXPECT_FALSE(DecodeImageOrPlaceholder(f.data, f.size, placeholder));
        ASSERT_EQ(kTexFormatRGB24, placeholder.GetFormat());
        ASSERT_EQ(8, placeholder.GetWidth());
        ASSERT_EQ(8, placeholder.GetHeight());
        // The rows are listed from the bottom up, so the question mark stands on its head here and
        // its dot comes first. Marked pixels have green 0, the others 255, and red is 255 in both.
        const char* rows[8] = {"...##...", "...##...", "........", "...##...",
                               "....##..", ".##..##.", ".##..##.", "..####.."};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const ColorRGBA32 c = PixelOf(placeholder, x, y);
                EXPECT_EQ(rows[y][x] == '#' ? 0 : 255, c.g) << x << "," << y;
                EXPECT_EQ(255, c.r);
            }
    }
    Image decoded;
    // The resulting format tells which decoder ran: ARGB32 for PNG, RGB24 for JPEG. The second
    // call reuses the image of the first.
    EXPECT_TRUE(DecodeImageOrPlaceholder(png.data(), png.size(), decoded));
    EXPECT_EQ(kTexFormatARGB32, decoded.GetFormat());
    EXPECT_TRUE(DecodeImageOrPlaceholder(jpeg.data(), jpeg.size(), decoded));
    EXPECT_EQ(kTexFormatRGB24, decoded.GetFormat());
}
