// Texture2D's pixel operations: messages and edge cases on the recording
// device, the read-back of render targets on the real GLES device.
#include <cstring>
#include <png.h>
#include "Runtime/GfxDevice/Image/ImagePixels.h"
#include "Runtime/GfxDevice/Image/Tests/CodecTestSupport.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

namespace
{
typedef std::vector<UInt8> Bytes;

// The part of the message that follows the texture's name; a test puts "Texture '...' " in front
// of it.
const char kNotReadable[] = "is not readable, the texture memory can not be accessed from scripts. You can make the "
                            "texture readable in the Texture Import Settings.";
// Shared by two refusals below: SetPixel on a DXT1 texture and PNG encoding of a DXT5 one.
const char kUnsupportedWrite[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

class TexturePixelsTest : public TextureTest
{
};

// A window whose origin is not the screen's.
class OffsetWindowHooks : public CameraModuleHooks
{
public:
    void GetCameraWindowRect(int& x, int& y, int& width, int& height) override
    {
        // The origin is added to the position a caller passes to ReadPixels, so a read at (1, 2)
        // reaches the device as (6, 9).
        x = 5;
        y = 7;
        width = 100;
        height = 100;
    }
};

// A DXT1 block of one colour (index 0 everywhere: colour 0).
void FillDXT1(Texture2D& texture, UInt16 color0, UInt16 color1)
{
    UInt8* data = texture.GetRawImageData();
    for (int i = 0; i < texture.GetCompleteImageSize(); i += 8)
    {
        // A block is 8 bytes: two RGB565 colours, low byte first, then the indices. 0xF800 is
        // stored as 00 F8. The callers pass a larger first colour than second, which selects the
        // mode without transparency.
        data[i] = UInt8(color0), data[i + 1] = UInt8(color0 >> 8);
        data[i + 2] = UInt8(color1), data[i + 3] = UInt8(color1 >> 8);
        // Four bytes hold sixteen 2-bit indices; zero in each picks the first colour for the whole
        // block.
        memset(data + i + 4, 0, 4);
    }
}
} // namespace

TEST_F(TexturePixelsTest, ATextureWithoutItsCopyReportsWhyAndReadsWhite)
{
    // A texture that was made but not initialised has no data although it counts as readable, so
    // it gets a different message from one whose copy was dropped.
    Texture2D& readable = Make<Texture2D>();
    readable.SetName("empty");
    Texture2D& unreadable = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    unreadable.SetName("gone");
    // The second argument drops the CPU copy after the upload, which the null data pointer
    // confirms.
    unreadable.Apply(false, true);
    ASSERT_EQ(nullptr, unreadable.GetRawImageData());

    LogCapture log;
    EXPECT_FALSE(readable.CheckReadable());
    EXPECT_TRUE(HasLoggedError(log, "Texture 'empty' has no data"));
    const ColorRGBAf white = unreadable.GetPixel(0, 1, 1);
    EXPECT_TRUE(HasLoggedError(log, std::string("Texture 'gone' ") + kNotReadable));
    EXPECT_EQ(1.0f, white.r);
    EXPECT_EQ(1.0f, white.a);
    unreadable.SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 0));
    // One error from each of the three calls: CheckReadable, GetPixel and SetPixel. A refused call
    // reports once and does not repeat itself.
    EXPECT_EQ(3, CountLoggedErrors(log));
}

TEST_F(TexturePixelsTest, SinglePixelsWrapByTheTexturesModeAndRefuseUndefinedImages)
{
    Texture2D& texture = MakeTexture2D(4, 2, kTexFormatRGBA32, false);
    texture.SetWrapMode(kTexWrapRepeat);
    // In repeat mode -1 wraps to 3 at a width of 4, and 7 wraps to 3 as well. The clamp mode set
    // below moves 9 to the last column.
    texture.SetPixel(0, -1, 0, ColorRGBAf(1, 0, 0, 1)); // column 3
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1).r, texture.GetPixel(0, 3, 0).r);
    EXPECT_EQ(0.0f, texture.GetPixel(0, 7, 0).g) << "x 7 repeats to column 3";
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetPixel(0, 9, 1, ColorRGBAf(0, 1, 0, 1)); // clamped to column 3, row 1
    EXPECT_EQ(1.0f, texture.GetPixel(0, 3, 1).g);

    // A snapshot of the bytes, so that the refused write can be shown to have changed nothing.
    const Bytes before(texture.GetRawImageData(), texture.GetRawImageData() + texture.GetCompleteImageSize());
    LogCapture log;
    texture.SetPixel(1, 0, 0, ColorRGBAf(0, 0, 0, 0));
    EXPECT_TRUE(HasLoggedError(log, "SetPixel called on an undefined image (valid values are 0 - 0"));
    // A refused read answers white, hence blue is 1 although no image was read. Negative image
    // numbers are refused like those past the end.
    EXPECT_EQ(1.0f, texture.GetPixel(-1, 0, 0).b);
    EXPECT_TRUE(HasLoggedError(log, "GetPixel called on an undefined image (valid values are 0 - 0"));
    EXPECT_EQ(before, Bytes(texture.GetRawImageData(), texture.GetRawImageData() + texture.GetCompleteImageSize()));

    // The second image of a two-image texture is its own.
    Texture2D& two = MakeTexture2D(2, 2, kTexFormatRGBA32, false, 2);
    two.SetPixel(1, 0, 0, ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(1.0f, two.GetPixel(1, 0, 0).b);
    // One 2x2 image of 4 bytes a pixel takes 16 bytes, so the second image starts at byte 16. The
    // four bytes are opaque blue.
    EXPECT_EQ(0, memcmp(two.GetRawImageData() + 16, "\x00\x00\xFF\xFF", 4));
}

TEST_F(TexturePixelsTest, DXTPixelsAreDecodedAndCannotBeWritten)
{
    Texture2D& texture = MakeTexture2D(8, 8, kTexFormatDXT1, false);
    FillDXT1(texture, 0xF800, 0x001F); // red, blue
    // Pixel (5, 6) lies in the block at column 1, row 1, the last of the four, so a decoder that
    // read just the first block would not do.
    const ColorRGBAf red = texture.GetPixel(0, 5, 6);
    EXPECT_EQ(1.0f, red.r);
    EXPECT_EQ(0.0f, red.g);
    EXPECT_EQ(0.0f, red.b);
    EXPECT_EQ(1.0f, red.a);
    LogCapture log;
    texture.SetPixel(0, 0, 0, ColorRGBAf(0, 1, 0, 1));
    EXPECT_TRUE(HasLoggedError(log, kUnsupportedWrite));
    // Still red: the refused write left the block as it was.
    EXPECT_EQ(1.0f, texture.GetPixel(0, 0, 0).r);
}

TEST_F(TexturePixelsTest, PixelRectanglesCheckTheirLevelAndImage)
{
    Texture2D& flat = MakeTexture2D(8, 8, kTexFormatRGBA32, false);
    const ColorRGBAf colours[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                   ColorRGBAf(1, 1, 1, 0)};
    LogCapture log;
    // An empty rectangle, width 0 by height 2, is accepted silently even though four colours come
    // with it.
    flat.SetPixels(0, 0, 0, 2, 4, colours);
    EXPECT_EQ(0u, log.Count());
    // The texture has a single level, so 3 is refused; the call after it names image 1, which does
    // not exist either.
    flat.SetPixels(0, 0, 2, 2, 4, colours, 3);
    EXPECT_TRUE(HasLoggedError(log, "Invalid mip level"));
    flat.SetPixels(0, 0, 2, 2, 4, colours, 0, 1);
    EXPECT_TRUE(HasLoggedError(log, "SetPixels called on an undefined image (valid values are 0 - 0"));

    // Level 1 of a mip chain: 4x4 at its own offset, row-major colours.
    Texture2D& mipped = MakeTexture2D(8, 8, kTexFormatRGBA32, true);
    mipped.SetPixels(2, 1, 2, 2, 4, colours, 1);
    // Level 0 takes 8 * 8 * 4 = 256 bytes, and level 1 follows directly with rows of 4 pixels.
    const UInt8* level1 = mipped.GetRawImageData() + 8 * 8 * 4;
    // The rectangle starts at column 2 of row 1, byte 24 of the level. Its first row is red and
    // green, the second, one row further on, blue and transparent white.
    EXPECT_EQ(0, memcmp(level1 + (1 * 4 + 2) * 4, "\xFF\x00\x00\xFF\x00\xFF\x00\xFF", 8));
    EXPECT_EQ(0, memcmp(level1 + (2 * 4 + 2) * 4, "\x00\x00\xFF\xFF\xFF\xFF\xFF\x00", 8));
    log.Clear();
    // Column 3 plus width 2 makes 5, past the level's width of 4. It would fit level 0, so the
    // bounds are those of the chosen level.
    mipped.SetPixels(3, 0, 2, 2, 4, colours, 1);
    EXPECT_TRUE(HasLoggedError(log, "Texture rectangle is out of bounds"));
}

TEST_F(TexturePixelsTest, WholeLevelsReadAsRGBA32AtTheirOwnSize)
{
    // Uncompressed: converted; what the buffer holds past the level is zeroed.
    Texture2D& rgb = MakeTexture2D(4, 4, kTexFormatRGB24, true);
    // The filler 0x55 is neither 0 nor 255, so bytes that were zeroed can be told from bytes that
    // were left alone.
    Bytes buffer(64, 0x55);
    ASSERT_TRUE(rgb.ReadPixelsRGBA32(1, buffer.data(), buffer.size()));
    // Level 1 is 2x2 and follows the 48 bytes of level 0. As RGBA32 it takes 16 bytes, which
    // leaves 48 of the 64-byte buffer to be zeroed.
    const UInt8* level1 = rgb.GetRawImageData() + 4 * 4 * 3;
    for (int i = 0; i < 4; ++i)
    {
        // The three colour bytes are copied as they are; RGB24 has no alpha, so that byte is set
        // to 255.
        EXPECT_EQ(0, memcmp(&buffer[i * 4], level1 + i * 3, 3)) << i;
        EXPECT_EQ(255, buffer[i * 4 + 3]);
    }
    EXPECT_EQ(Bytes(48, 0), Bytes(buffer.begin() + 16, buffer.end()));
    // Level 1 needs 16 bytes, so 15 is one too few. A 4x4 chain ends at level 2, which makes level
    // 3 the first invalid one.
    EXPECT_FALSE(rgb.ReadPixelsRGBA32(1, buffer.data(), 15)) << "a buffer shorter than the level";
    EXPECT_FALSE(rgb.ReadPixelsRGBA32(3, buffer.data(), buffer.size())) << "a level past the chain";

    // 2 bpp PVRTC: every level named at its own size; the decoder raises the
    // small ones (8x8, 4x4, 1x1) to its minimum from their own data.
    Texture2D& pvrtc = MakeTexture2D(64, 64, kTexFormatPVRTC_RGB2, true);
    for (int level : {0, 3, 4, 6})
    {
        SCOPED_TRACE(level);
        // The chosen levels are 64, 8, 4 and 1 pixels wide.
        const int size = std::max(64 >> level, 1);
        const int offset = CalculateMipMapOffset(64, 64, kTexFormatPVRTC_RGB2, level);
        Bytes expected(size_t(size) * size * 4, 0);
        ASSERT_EQ(1, DecompressTextureLevel(kTexFormatPVRTC_RGB2, size, size, level, pvrtc.GetRawImageData() + offset,
                                            pvrtc.GetCompleteImageSize() - offset, size, size, expected.data()));
        // Sized as if the level were 16x16 (the old contract): the rest is zero.
        Bytes got(std::max<size_t>(expected.size(), 1024), 0x55);
        LogCapture log;
        ASSERT_TRUE(pvrtc.ReadPixelsRGBA32(level, got.data(), got.size()));
        EXPECT_EQ(0u, log.Count());
        EXPECT_EQ(expected, Bytes(got.begin(), got.begin() + expected.size()));
        EXPECT_EQ(Bytes(got.size() - expected.size(), 0), Bytes(got.begin() + expected.size(), got.end()));
    }

    // DXT through the S3TC decoder; formats no software decoder reads answer false.
    Texture2D& dxt = MakeTexture2D(6, 6, kTexFormatDXT1, false);
    FillDXT1(dxt, 0x07E0, 0); // green
    dynamic_array<ColorRGBA32> pixels;
    ASSERT_TRUE(dxt.GetPixels32(pixels));
    ASSERT_EQ(36u, pixels.size());
    EXPECT_EQ(255, pixels[35].g);
    EXPECT_EQ(0, pixels[35].r);
    for (TextureFormat format : {kTexFormatETC_RGB4, kTexFormatATC_RGB4, kTexFormatEAC_R, kTexFormatASTC_RGB_4x4})
    {
        SCOPED_TRACE(format);
        Texture2D& other = MakeTexture2D(8, 8, format, false);
        EXPECT_FALSE(other.ReadPixelsRGBA32(0, buffer.data(), 256));
        // On the first pass the array still holds the 36 pixels read above, so finding it empty
        // shows that a failed read clears it.
        EXPECT_FALSE(other.GetPixels32(pixels));
        EXPECT_TRUE(pixels.empty());
    }
}

// ReadbackImage's arguments after the clipping, or none when nothing is left.
TEST_F(TexturePixelsTest, ReadPixelsClipsToTheTextureAndReadsNothingWhenNothingIsLeft)
{
    struct Case
    {
        int x, y, width, height, destX, destY;
        const char* expected; // null: no read
    };
    // The first case asks for 300 columns at target column 100, and 256 - 100 = 156 remain. A
    // source that starts at -10 loses 10 of its 50 columns and is read from 0, while the target
    // column stays 0. From -100 none of the 50 columns are left. At target (255, 255) a single
    // pixel fits.
    const Case cases[] = {
        {0, 0, 300, 10, 100, 0, "0, 0, 156, 10, 100, 0"},  {-10, 0, 50, 10, 0, 0, "0, 0, 40, 10, 0, 0"},
        {-100, 0, 50, 10, 0, 0, nullptr},                  {0, -5, 10, 10, 0, 0, "0, 0, 10, 5, 0, 0"},
        {0, -20, 10, 10, 0, 0, nullptr},                   {0, 0, 10, 300, 0, 250, "0, 0, 10, 6, 0, 250"},
        {0, 0, 0, 10, 0, 0, nullptr},                      {3, 4, 10, 10, 255, 255, "3, 4, 1, 1, 255, 255"},
    };
    Texture2D& texture = MakeTexture2D(256, 256, kTexFormatRGB24, false);
    // The back buffer is the source here, and reading it outside a frame logs an error, which
    // would upset the error counts in the loop.
    Device().BeginFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.width << ", " << c.height);
        Device().ClearCalls();
        LogCapture log;
        texture.ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        const std::vector<std::string> reads = CallsNamed("ReadbackImage");
        if (c.expected)
        {
            ASSERT_EQ(1u, reads.size());
            EXPECT_EQ(c.expected, reads[0]);
        }
        else
            EXPECT_TRUE(reads.empty());
        // Clipping the rectangle away completely is a normal result and logs nothing.
        EXPECT_EQ(0, CountLoggedErrors(log));
    }

    // The back buffer is read at the window's origin.
    OffsetWindowHooks hooks;
    // The hooks object is a local, so the pointer is taken back right after the read.
    SetCameraModuleHooks(&hooks);
    Device().ClearCalls();
    texture.ReadPixels(0, 1, 2, 3, 4, 0, 0, false, false);
    SetCameraModuleHooks(nullptr);
    ASSERT_EQ(1u, CallsNamed("ReadbackImage").size());
    // The window's origin (5, 7) is added to the position (1, 2), giving (6, 9); size and target
    // stay as passed.
    EXPECT_EQ("6, 9, 3, 4, 0, 0", CallsNamed("ReadbackImage")[0]);
    Device().EndFrame();
}

TEST_F(TexturePixelsTest, ReadPixelsRefusals)
{
    Texture2D& rgb = MakeTexture2D(16, 16, kTexFormatRGB24, false);
    Texture2D& rgba = MakeTexture2D(16, 16, kTexFormatRGBA32, false);
    Texture2D& alpha = MakeTexture2D(16, 16, kTexFormatAlpha8, false);
    struct Case
    {
        Texture2D* texture;
        int image, width, height, destX, destY;
        const char* message;
    };
    // A target corner must lie within the texture, 0 to 15 here, so -1 and 16 are errors, whereas
    // a rectangle that starts inside and runs over the edge is clipped. Negative sizes are errors
    // too, unlike a width of 0.
    const Case cases[] = {
        {&rgb, 0, 4, 4, -1, 0, "Trying to read pixels out of bounds"},
        {&rgb, 0, 4, 4, 0, 16, "Trying to read pixels out of bounds"},
        {&rgb, 0, -1, 4, 0, 0, "Negative read pixels rectangle width"},
        {&rgb, 0, 4, -1, 0, 0, "Negative read pixels rectangle height"},
        {&rgb, 1, 4, 4, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
        {&rgba, 0, 4, 4, 0, 0, "Unsupported image format - the texture needs to be ARGB32 or RGB24"},
    };
    Device().BeginFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Device().ClearCalls();
        LogCapture log;
        c.texture->ReadPixels(c.image, 0, 0, c.width, c.height, c.destX, c.destY, false, false);
        EXPECT_TRUE(HasLoggedError(log, c.message));
        // A refusal happens before the device is asked for pixels.
        EXPECT_EQ(0u, Device().CountCalls("ReadbackImage"));
    }
    Device().ClearCalls();
    // Alpha8 is accepted as well, although the message above names just ARGB32 and RGB24.
    alpha.ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(1u, Device().CountCalls("ReadbackImage"));
    Device().EndFrame();

    // Outside a frame the back buffer is read with a complaint.
    LogCapture log;
    Device().ClearCalls();
    rgb.ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(HasLoggedError(
        log, "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
    // The error is a warning in effect: the read is still carried out.
    EXPECT_EQ(1u, Device().CountCalls("ReadbackImage"));
}

TEST_F(TexturePixelsTest, EncodingWritesTheLibrariesFilesOrSaysWhichFailed)
{
    Texture2D& texture = MakeTexture2D(3, 2, kTexFormatRGB24, false);
    dynamic_array<UInt8> png;
    ASSERT_TRUE(texture.EncodeToPNG(png));
    // libpng reads the top row (the texture's row 1) first.
    const codectest::LibraryImage read = codectest::ReadPNGReference(codectest::ToBytes(png), false);
    ASSERT_EQ(2, read.height);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, read.colorType);
    // A row is 3 pixels of 3 bytes, so the texture's row 1 starts at byte 9.
    EXPECT_EQ(0, memcmp(read.At(0, 0), texture.GetRawImageData() + 9, 9));

    dynamic_array<UInt8> jpeg;
    // Kind 1 writes a JPEG; FF D8 is the marker such a file starts with.
    ASSERT_TRUE(texture.EncodeTo(jpeg, 1, 75));
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);

    LogCapture log;
    dynamic_array<UInt8> out;
    // Kind 2 fails and is reported with the JPG message.
    EXPECT_FALSE(texture.EncodeTo(out, 2, 75));
    EXPECT_TRUE(HasLoggedError(log, "Failed to encode to JPG"));
    // The codecs take no float pixels: false, nothing appended.
    Texture2D& floats = MakeTexture2D(2, 2, kTexFormatARGBFloat, false);
    // One byte already in the output lets the size check below show that failed encodings append
    // nothing and clear nothing.
    out.push_back(7);
    EXPECT_FALSE(floats.EncodeToJPG(out, 75));
    EXPECT_FALSE(floats.EncodeToPNG(out));
    EXPECT_TRUE(HasLoggedError(log, "Failed to encode to PNG"));
    EXPECT_EQ(1u, out.size());
    Texture2D& dxt = MakeTexture2D(4, 4, kTexFormatDXT5, false);
    // Removes the earlier errors, so the message checked next must come from the DXT5 texture.
    log.Clear();
    EXPECT_FALSE(dxt.EncodeToPNG(out));
    EXPECT_TRUE(HasLoggedError(log, kUnsupportedWrite));
}

TEST_F(TexturePixelsTest, ResizeSetsUpAnUninitialisedCopyOfAnUncompressedFormat)
{
    Texture2D& texture = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    LogCapture log;
    EXPECT_FALSE(texture.Resize(8, 8, kTexFormatDXT1, false));
    EXPECT_TRUE(HasLoggedError(log, "Can't resize to a compressed texture format"));
    ASSERT_TRUE(texture.Resize(16, 8, kTexFormatRGB24, true));
    EXPECT_EQ(16, texture.GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, texture.GetTextureFormat());
    // The chain is 16x8, 8x4, 4x2, 2x1 and 1x1.
    EXPECT_EQ(5, texture.CountDataMipmaps());
    // 0xCD is the filler found in a copy that has been set up but not written. The device tests
    // below use it to recognise pixels a read did not touch.
    EXPECT_EQ(0xCD, texture.GetRawImageData()[0]);
    texture.Apply(false, true);
    // Once the copy has been dropped a resize is refused, even though it would replace the
    // contents anyway.
    EXPECT_FALSE(texture.Resize(4, 4, kTexFormatRGB24, false));
    EXPECT_TRUE(HasLoggedError(log, "Texture is not readable."));
}

// ---- On the real device ----

class TexturePixelsGLTest : public TextureGLTest
{
protected:
    // Clears the active target to red with a green rectangle.
    void Paint(int x, int y, int width, int height)
    {
        const float red[4] = {1, 0, 0, 1};
        Device().Clear(kClearAll, red, 1, 0);
        // The scissor box limits the second clear to the rectangle. The test is switched off again
        // at the end so that later clears cover the whole target.
        gGL.Enable(GL_SCISSOR_TEST);
        gGL.Scissor(x, y, width, height);
        gGL.ClearColor(0, 1, 0, 1);
        gGL.Clear(GL_COLOR_BUFFER_BIT);
        gGL.Disable(GL_SCISSOR_TEST);
    }
    // Texture pixel (destX + i, destY + j) is target pixel (x + i, y + j): green inside the painted rectangle.
    void ExpectRead(const Texture2D& texture, int x, int y, int width, int height, int destX, int destY, bool flip,
                    int gx, int gy, int gw, int gh)
    {
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
            {
                // With flip the rows arrive in reverse: for a height of 12, row 0 of the result is
                // target row y + 11. Columns are the same either way.
                const int sx = x + i, sy = y + (flip ? height - 1 - j : j);
                // The right and upper edges do not belong to the rectangle: x 8 with width 8
                // covers columns 8 to 15.
                const bool green = sx >= gx && sx < gx + gw && sy >= gy && sy < gy + gh;
                const UInt8* p = RGBAt(texture, destX + i, destY + j);
                ASSERT_NEAR(green ? 0 : 255, p[0], 1) << i << "," << j;
                ASSERT_NEAR(green ? 255 : 0, p[1], 1) << i << "," << j;
                ASSERT_NEAR(0, p[2], 1) << i << "," << j;
            }
        // Outside the rectangle the texture keeps its bytes.
        EXPECT_EQ(0xCD, RGBAt(texture, destX + width, destY)[1]);
    }
    // The red byte of a pixel of an RGB24 or ARGB32 texture (green and blue follow).
    static const UInt8* RGBAt(const Texture2D& texture, int x, int y)
    {
        // ARGB32 stores alpha first, so its red is one byte into the pixel; RGB24 starts with red.
        // Rows are taken as packed: pixel (2, 3) of a 32 wide RGB24 texture is at byte (3 * 32 +
        // 2) * 3 = 294.
        const bool argb = texture.GetTextureFormat() == kTexFormatARGB32;
        return texture.GetRawImageData() + (size_t(y) * texture.GetDataWidth() + x) * (argb ? 4 : 3) + (argb ? 1 : 0);
    }
};

TEST_F(TexturePixelsGLTest, ReadPixelsReadsTheBackBuffer)
{
    EXPECT_FALSE(Device().GetInvertProjectionMatrix()) << "GLES reads unflipped";
    for (bool flip : {false, true})
    {
        SCOPED_TRACE(flip);
        Texture2D& texture = Make<Texture2D>();
        // The pixels are left unwritten on purpose, as ExpectRead looks for the filler to the
        // right of the area that was read.
        ASSERT_TRUE(texture.InitTexture(32, 16, kTexFormatRGB24, 0));
        Device().BeginFrame();
        Paint(8, 4, 8, 8);
        LogCapture log;
        // The 16x12 source at (4, 2) encloses the green square at (8, 4) with red on all sides.
        // Put at (2, 3) in the texture, the green starts at column 2 + 4 = 6 and row 3 + 2 = 5.
        texture.ReadPixels(0, 4, 2, 16, 12, 2, 3, flip, false);
        EXPECT_EQ(0, CountLoggedErrors(log));
        Device().EndFrame();
        ExpectRead(texture, 4, 2, 16, 12, 2, 3, flip, 8, 4, 8, 8);
    }
}

TEST_F(TexturePixelsGLTest, ReadPixelsReadsARenderTarget)
{
    const TextureID colorTexture = Device().CreateTextureID();
    RenderSurfaceHandle color =
        Device().CreateRenderColorSurface(colorTexture, 32, 32, 1, 0, 2, kRTFormatARGB32, 0);
    ASSERT_TRUE(color.IsValid());
    // Bound with an empty depth handle, so the target has colour alone.
    Device().SetRenderTargets(1, &color, RenderSurfaceHandle(), 0, kCubeFaceUnknown);
    Paint(0, 20, 6, 12);
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatARGB32, 0));
    LogCapture log;
    // Two of the 12 columns lie left of the target and are dropped, while the destination stays at
    // column 1. The green, columns 0 to 5 from row 20 up, lands in texture columns 1 to 6 from row
    // 2 up.
    texture.ReadPixels(0, -2, 18, 12, 12, 1, 0, false, false); // 10 columns from x 0
    EXPECT_EQ(0, CountLoggedErrors(log)) << "a render target is read outside a frame without complaint";
    ExpectRead(texture, 0, 18, 10, 12, 1, 0, false, 0, 20, 6, 12);
    // Alpha8 takes the alpha (both colours are opaque).
    Texture2D& alpha = Make<Texture2D>();
    ASSERT_TRUE(alpha.InitTexture(8, 8, kTexFormatAlpha8, 0));
    alpha.ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    // Byte 0 and byte 3 * 8 + 3 = 27 are the first and last pixels of the 4x4 read. Byte 4 is the
    // first one to its right and must keep the filler.
    EXPECT_EQ(255, alpha.GetRawImageData()[0]);
    EXPECT_EQ(255, alpha.GetRawImageData()[3 * 8 + 3]);
    EXPECT_EQ(0xCD, alpha.GetRawImageData()[4]);
    // The back buffer is bound again before the surface is destroyed, so the device is not left
    // with a dead target; the texture goes after the surface made on it.
    RenderSurfaceHandle back = Device().GetBackBufferColorSurface();
    Device().SetRenderTargets(1, &back, Device().GetBackBufferDepthSurface(), 0, kCubeFaceUnknown);
    Device().DestroyRenderSurface(color);
    Device().DeleteTexture(colorTexture);
}
