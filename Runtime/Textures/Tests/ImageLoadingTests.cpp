// PNG and JPEG bytes into textures. Fixtures are written and read back by
// libpng and libjpeg themselves, so the texture's pixels are checked against
// the libraries' own decodes.
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <vector>
#include <jpeglib.h>
#include <png.h>
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Image/Tests/CodecTestSupport.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace codectest;
using namespace texturetest;

namespace
{
// A JPEG at quality 90 whose samples vary along and across the rows; with
// zeros only, it compresses to little whatever its size.
Bytes WriteJPEG(int width, int height, int components, bool zeros = false)
{
    // One buffer serves the whole image: each call of the lambda overwrites the row it returned
    // before, so a returned pointer holds its row only until the next call.
    Bytes row(size_t(width) * components, 0);
    return WriteJPEGReference(width, height, components, components == 3 ? JCS_RGB : JCS_GRAYSCALE, 90, [&](int y) {
        // Worked through for RGB: pixel 2 of row 1 gives 2 * 9 + 13 = 31 for the first channel,
        // then 111 and 191. Larger sums wrap in the cast: pixel 20 of row 10, third channel, is
        // 470 and is stored as 214. With zeros set the buffer keeps its initial 0 throughout.
        if (!zeros)
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = UInt8((i / components) * 9 + y * 13 + (i % components) * 80);
        return row.data();
    });
}

// The placeholder's red pixels, bottom row first.
const char* const kPlaceholderRows[8] = {"...##...", "...##...", "........", "...##...",
                                         "....##..", ".##..##.", ".##..##.", "..####.."};

// Adds the check for the placeholder image, which LoadImage leaves in a texture when the bytes
// could not be loaded.
class ImageLoadingTest : public TextureTest
{
protected:
    // The shape is checked with ASSERT because the loop below indexes 8 * 8 * 3 = 192 bytes
    // through the raw pointer. A failed ASSERT leaves only this helper; the calling test carries
    // on.
    void ExpectPlaceholder(const Texture2D& texture)
    {
        ASSERT_EQ(8, texture.GetDataWidth());
        ASSERT_EQ(8, texture.GetDataHeight());
        ASSERT_EQ(kTexFormatRGB24, texture.GetTextureFormat());
        ASSERT_NE(nullptr, texture.GetRawImageData());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Rows are packed at 24 bytes with no padding. Pixel (3, 0) starts at byte 9 and
                // is a '#', so it must be 255, 0, 0; the pixels around the shape are white, which
                // is why red is 255 everywhere.
                const UInt8* p = texture.GetRawImageData() + (y * 8 + x) * 3;
                const int other = kPlaceholderRows[y][x] == '#' ? 0 : 255;
                EXPECT_EQ(255, p[0]) << x << "," << y;
                EXPECT_EQ(other, p[1]) << x << "," << y;
                EXPECT_EQ(other, p[2]) << x << "," << y;
            }
    }
};

// A texture that refuses every set-up, or claims one it did not do.
class RefusingTexture : public Texture2D
{
public:
    RefusingTexture(MemLabelId label, int mode) : Texture2D(label, mode) {}
    // The claimed set-up keeps the requested format and changes only the size, so a loader that
    // looks at the return value and the format alone would go on to write a full image into 2 x 2
    // pixels.
    bool InitTexture(int width, int height, TextureFormat format, UInt32 flags, int imageCount,
                     UInt32 nativeTexture) override
    {
        if (!claimSuccess)
            return false;
        // Sets itself up at its own small size and answers true.
        return Texture2D::InitTexture(2, 2, format, flags, imageCount, nativeTexture);
    }
    // Picks the failure: false answers false without touching the texture, true gives the
    // undersized set-up.
    bool claimSuccess = false;
};
} // namespace

TEST_F(ImageLoadingTest, PNGDecodesAsLibpngReadsIt)
{
    for (const PngLayout& layout : DecoderPngLayouts())
    {
        SCOPED_TRACE(layout.name);
        // 11 is not a multiple of 2, 4 or 8, so a row with 1, 2 or 4 bits per pixel would end
        // inside a byte. Unequal sides also show up a swap of width and height.
        const Bytes file = WritePNGFixture(layout, 11, 7);
        const LibraryImage reference = ReadPNGReference(file);
        // Starts at another size and format: set up anew, keeping its mip flag.
        Texture2D& texture = MakeTexture2D(4, 4, kTexFormatRGB24, true);
        ASSERT_TRUE(LoadPNGIntoTexture(texture, file.data(), file.size(), false));
        ASSERT_EQ(kTexFormatARGB32, texture.GetTextureFormat());
        ASSERT_EQ(11, texture.GetDataWidth());
        ASSERT_EQ(7, texture.GetDataHeight());
        EXPECT_TRUE(texture.HasMipMap());
        ASSERT_EQ(11, reference.width);
        ASSERT_EQ(7, reference.height);
        // The second argument is the row size: 11 pixels of four bytes, 44 in all, with no padding
        // between rows.
        ASSERT_TRUE(HoldsReferencePixels(texture.GetRawImageData(), 11 * 4, reference));
    }
}

TEST_F(ImageLoadingTest, JPEGDecodesAsLibjpegReadsItAndSurvivesTruncation)
{
    // Colour and greyscale files both have to end up as RGB24, whatever the texture held before.
    for (int components : {3, 1})
    {
        SCOPED_TRACE(components);
        const Bytes file = WriteJPEG(24, 16, components);
        const LibraryImage reference = ReadJPEGReference(file);
        Texture2D& texture = MakeTexture2D(2, 2, kTexFormatARGB32, false);
        ASSERT_TRUE(LoadJPEGIntoTexture(texture, file.data(), file.size(), false));
        ASSERT_EQ(kTexFormatRGB24, texture.GetTextureFormat());
        ASSERT_EQ(24, texture.GetDataWidth());
        ASSERT_EQ(16, texture.GetDataHeight());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
            {
                // Texture rows run from the bottom up and the reference rows from the top down, so
                // texture row 0 is compared with reference row 15.
                const UInt8* p = reference.At(x, 15 - y);
                const UInt8* q = texture.GetRawImageData() + (y * 24 + x) * 3;
                // A greyscale reference is read at its first channel only, and that one value must
                // appear in all three of the texture's channels.
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(p[components == 3 ? c : 0], q[c]) << x << "," << y << " channel " << c;
            }
    }

    // Cut in the middle: a warning, the full size, true.
    const Bytes file = WriteJPEG(40, 32, 3);
    // Created after the loads above, so that it holds only what the truncated file logs.
    LogCapture log;
    Texture2D& cut = MakeTexture2D(2, 2, kTexFormatRGB24, false);
    // Half the file still contains the header, which is where the full 40 x 32 comes from; the
    // missing part is image data.
    ASSERT_TRUE(LoadJPEGIntoTexture(cut, file.data(), file.size() / 2, false));
    EXPECT_EQ(40, cut.GetDataWidth());
    EXPECT_EQ(32, cut.GetDataHeight());
    // This is libjpeg's own warning text. It has to arrive as a warning, since the error count
    // below must stay 0.
    EXPECT_TRUE(log.Contains("Premature end of JPEG file"));
    EXPECT_EQ(0, CountLoggedErrors(log));
}

TEST_F(ImageLoadingTest, LoadImageShowsThePlaceholderForBytesOfNeitherKindAndAnswersTrue)
{
    const char text[] = "neither kind of image, only text";
    // Starts with the two bytes that open a JPEG, so it gets past a check of the signature and
    // fails only when the rest is parsed.
    const Bytes badJpeg = {0xFF, 0xD8, 0x00, 0x11, 0x22};
    Bytes badPng = WritePNGFixture({"", PNG_COLOR_TYPE_RGB, 8, false, false, false}, 4, 4);
    // The PNG signature takes 8 bytes and the header chunk 25, so 40 bytes keep both whole and
    // break off 7 bytes into what follows. The failure therefore comes after the size is already
    // known.
    badPng.resize(40);
    const struct
    {
        const char* name;
        const void* data;
        size_t size;
    } cases[] = {{"text", text, sizeof(text)},
                 {"bad JPEG", badJpeg.data(), badJpeg.size()},
                 {"cut PNG", badPng.data(), badPng.size()},
                 {"nothing", nullptr, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The start differs from the placeholder in size, format and mip flag, so none of the
        // checks below can pass on a texture that was left alone.
        Texture2D& texture = MakeTexture2D(16, 16, kTexFormatARGB32, true);
        // Uploads made while creating the texture, or by an earlier case, would otherwise be
        // counted below.
        Device().ClearCalls();
        EXPECT_TRUE(texture.LoadImage(c.data, c.size));
        ExpectPlaceholder(texture);
        EXPECT_FALSE(texture.HasMipMap());
        // One upload in total: the failed decode must not upload anything before the placeholder
        // goes up, and without mips there is a single level to send.
        EXPECT_EQ(1u, CallsNamed("UploadTexture2D").size());
        EXPECT_TRUE(texture.IsReadable());
    }
}

TEST_F(ImageLoadingTest, LoadImageUploadsAndCanGiveUpReadability)
{
    const Bytes png = WritePNGFixture({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false}, 8, 4);
    const Bytes jpeg = WriteJPEG(8, 4, 3);
    // Neither texture gets a size or format first; LoadImage has to set them up from the image
    // alone.
    Texture2D& a = Make<Texture2D>();
    ASSERT_TRUE(a.LoadImage(png.data(), png.size()));
    EXPECT_EQ(kTexFormatARGB32, a.GetTextureFormat());
    EXPECT_NE(nullptr, a.GetRawImageData());
    EXPECT_TRUE(a.IsUploaded());

    Texture2D& b = Make<Texture2D>();
    // The last argument gives up the readable copy; the call above leaves it out and keeps its
    // pixels.
    ASSERT_TRUE(b.LoadImage(jpeg.data(), jpeg.size(), false, true));
    EXPECT_EQ(kTexFormatRGB24, b.GetTextureFormat());
    EXPECT_EQ(8, b.GetDataWidth());
    EXPECT_FALSE(b.IsReadable());
    EXPECT_TRUE(b.IsUploadOnce());
    EXPECT_EQ(nullptr, b.GetRawImageData()) << "the copy goes after the upload";
}

// A refused size used to keep the old, smaller copy and write the rows past it.
TEST_F(ImageLoadingTest, SizesATextureCannotTakeFailAndLeaveTheTextureAsItWas)
{
    const Bytes png = WritePNGFixture({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false}, 10001, 8, true);
    const Bytes jpeg = WriteJPEG(10001, 8, 3, true);
    // Decoded, the PNG would need 10001 * 8 * 4 = 320032 bytes, so the length of a file says
    // nothing about the memory its image takes.
    EXPECT_LT(png.size(), 1000u);
    // Both loaders have the same signature, so a function pointer lets them go through identical
    // checks.
    const struct
    {
        const char* name;
        const Bytes* file;
        bool (*load)(Texture2D&, const void*, size_t, bool);
    } cases[] = {{"PNG", &png, &LoadPNGIntoTexture}, {"JPEG", &jpeg, &LoadJPEGIntoTexture}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Texture2D& texture = MakeTexture2D(2, 2, kTexFormatARGB32, false);
        // All the pixel data of a 2 x 2 ARGB32 texture: 4 pixels of 4 bytes.
        const Bytes before(texture.GetRawImageData(), texture.GetRawImageData() + 16);
        EXPECT_FALSE(c.load(texture, c.file->data(), c.file->size(), false));
        // The error has to name the size that was refused, width first.
        EXPECT_TRUE(HasLoggedError(log, "10001 x 8"));
        EXPECT_EQ(2, texture.GetDataWidth());
        // The old pixels must survive too, not only the old size: a load that fails may not have
        // written any row.
        EXPECT_EQ(Bytes(texture.GetRawImageData(), texture.GetRawImageData() + 16), before);
        // Through LoadImage: the placeholder, and true.
        EXPECT_TRUE(texture.LoadImage(c.file->data(), c.file->size()));
        ExpectPlaceholder(texture);
    }
    // The largest side a texture takes still loads.
    const Bytes widest = WritePNGFixture({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false}, 10000, 8, true);
    Texture2D& texture = MakeTexture2D(2, 2, kTexFormatARGB32, false);
    // One pixel narrower than the refused image and otherwise made the same way, so the limit
    // itself is what decides: 10000 passes, 10001 does not.
    ASSERT_TRUE(LoadPNGIntoTexture(texture, widest.data(), widest.size(), false));
    EXPECT_EQ(10000, texture.GetDataWidth());
}

// The loaders check the set-up they asked for rather than trust it.
TEST_F(ImageLoadingTest, ASetUpThatFailsOrDoesNotMatchTheImageFailsTheLoad)
{
    const Bytes png = WritePNGFixture({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false}, 40, 30);
    const Bytes jpeg = WriteJPEG(40, 30, 3);
    // Four runs: each kind of file against a set-up that is refused and one that is falsely
    // claimed.
    for (bool claimSuccess : {false, true})
        for (const Bytes* file : {&png, &jpeg})
        {
            SCOPED_TRACE(testing::Message() << (file == &png ? "PNG" : "JPEG") << (claimSuccess ? " claimed" : " refused"));
            RefusingTexture& texture = Make<RefusingTexture>();
            texture.claimSuccess = claimSuccess;
            LogCapture log;
            // Both loaders are tried on each file, the second only once the first has answered
            // false. The one for the other format fails on the bytes, the matching one on the
            // set-up, and a true from either fails the test.
            EXPECT_FALSE(LoadPNGIntoTexture(texture, file->data(), file->size(), false) ||
                         LoadJPEGIntoTexture(texture, file->data(), file->size(), false));
            // The message belongs to the claimed set-up alone, where the sizes disagree. A refused
            // set-up fails the load without it.
            EXPECT_EQ(claimSuccess, HasLoggedError(log, "Decoded image does not fit the texture's pixel data"));
            // No path may leave the image's width of 40 on the texture: a claimed set-up stops at
            // 2 and a refused one never happens.
            EXPECT_LE(texture.GetDataWidth(), 2);
        }
}

TEST_F(ImageLoadingTest, TheScriptAsksForCompressionOnlyForDXTTexturesAndGetsUncompressedPixels)
{
    // Runs over the numeric format values, of which just 10, 11 and 12 ask for compression.
    for (int format = 1; format <= 64; ++format)
        EXPECT_EQ(format >= 10 && format <= 12 ? kLoadImageCompressed : kLoadImageUncompressed,
                  GetLoadImageOption(TextureFormat(format)))
            << format;
    const Bytes png = WritePNGFixture({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false}, 8, 8);
    const Bytes jpeg = WriteJPEG(8, 8, 3);
    Texture2D& a = MakeTexture2D(8, 8, kTexFormatDXT5, false);
    // The option is worked out from the format before the load, because the load replaces that
    // format. At 8 x 8 the image consists of whole 4 x 4 DXT blocks, so its size is not what keeps
    // it uncompressed.
    ASSERT_TRUE(LoadImageIntoTexture(a, png.data(), png.size(), GetLoadImageOption(a.GetTextureFormat()), false));
    EXPECT_EQ(kTexFormatARGB32, a.GetTextureFormat());
    Texture2D& b = MakeTexture2D(8, 8, kTexFormatDXT1, false);
    // Here the compressed option is passed directly. The result still follows the file: RGB24 for
    // a JPEG, ARGB32 for the PNG above.
    ASSERT_TRUE(LoadImageIntoTexture(b, jpeg.data(), jpeg.size(), kLoadImageCompressed, false));
    EXPECT_EQ(kTexFormatRGB24, b.GetTextureFormat());
}
