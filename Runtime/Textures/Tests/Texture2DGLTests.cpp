/*
 * Uploads Texture2D objects to a real GLES device and compares what the device holds with pixels
 * worked out on the CPU. The expected pixels come from the texture's own CPU copy, from the image
 * layer's scaling and padding, or from the software decoder; the actual ones are read back from
 * the device texture with ReadTextureLevel. Several tests change gGraphicsCaps before making their
 * texture, which forces the scaling or decoding path even where the context could take the data
 * directly. Others change the master limit or remake the context and expect the same pixels after
 * the reload.
 */
#include <cstring>
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

namespace
{
// An image view's pixels as RGBA32 rows (the image layer's conversion).
std::vector<UInt8> ToRGBA(const ImageView& source)
{
    Image rgba(source.GetWidth(), source.GetHeight(), kTexFormatRGBA32);
    // Mode 0 copies pixel for pixel, which is enough here as both sides have the same size.
    rgba.GetView().CopyConverted(source, 0);
    return std::vector<UInt8>(rgba.GetData(), rgba.GetData() + size_t(source.GetWidth()) * source.GetHeight() * 4);
}
// Relies on the PVRTC formats standing next to each other in the enum, from RGB2 to RGBA4.
bool IsPVRTCFormat(TextureFormat format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }
} // namespace

class Texture2DGLTest : public TextureGLTest
{
protected:
    // Level 0 of a texture's CPU copy as RGBA32.
    static std::vector<UInt8> CopyAsRGBA(const Texture2D& texture, int level = 0)
    {
        ImageView view;
        EXPECT_TRUE(texture.GetImageView(view, 0, level));
        return ToRGBA(view);
    }
};

TEST_F(Texture2DGLTest, UploadsPerFormatReadBackTheirPixels)
{
    // Tolerance: one step of the format's narrowest channel (GL expands 5 and
    // 4 bits by rounding, the image layer by shifting).
    const struct
    {
        TextureFormat format;
        int tolerance;
    } formats[] = {{kTexFormatRGBA32, 1}, {kTexFormatARGB32, 1}, {kTexFormatRGB24, 1},    {kTexFormatBGR24, 1},
                   {kTexFormatRGB565, 8}, {kTexFormatRGBA4444, 16}, {kTexFormatBGRA32, 1}};
    for (auto [format, tolerance] : formats)
    {
        SCOPED_TRACE(testing::Message() << "format " << format << ", level " << Level());
        Texture2D& texture = MakeTexture2D(16, 8, format, false);
        // The expected values go through the image layer's own expansion to 8 bits, which for
        // narrow channels differs a little from GL's; the tolerance in the table covers that gap.
        const std::vector<UInt8> expected = CopyAsRGBA(texture);
        texture.UploadTexture(false);
        ASSERT_TRUE(texture.IsUploaded());
        const std::vector<UInt8> pixels = ReadTextureLevel(texture.GetTextureID(), 16, 8);
        ASSERT_FALSE(pixels.empty()) << "not attachable";
        EXPECT_TRUE(PixelsNear(pixels, expected, tolerance));
    }
}

TEST_F(Texture2DGLTest, MipmappedUploadFillsEveryLevel)
{
    Texture2D& texture = MakeTexture2D(32, 16, kTexFormatRGBA32, true);
    texture.RebuildMipMap();
    texture.UploadTexture(false);
    for (int level = 0; level < texture.CountMipmaps(); ++level)
    {
        // Sides halve per level and stop at 1: 32x16 goes through 2x1 at level 4 to 1x1 at level
        // 5, where 16 >> 5 would be 0.
        const int w = std::max(32 >> level, 1), h = std::max(16 >> level, 1);
        const std::vector<UInt8> pixels = ReadTextureLevel(texture.GetTextureID(), w, h, level);
        if (pixels.empty() && Level() == 2)
            continue; // level 2 may refuse attaching levels other than 0
        EXPECT_TRUE(PixelsNear(pixels, CopyAsRGBA(texture, level))) << "level " << level;
    }
}

TEST_F(Texture2DGLTest, NonPowerOfTwoMainAndUnscaledTextures)
{
    // Restricted support whatever the context offers.
    gGraphicsCaps.npotTextureLevel = 1;
    Texture2D& texture = MakeTexture2D(100, 60, kTexFormatRGB24, true);
    ASSERT_EQ(texture.GetGLWidth(), 128);
    ASSERT_EQ(texture.GetGLHeight(), 64);
    ImageView source;
    ASSERT_TRUE(texture.GetImageView(source, 0, 0));
    Image scaled(128, 64, kTexFormatRGB24);
    // Mode 2 stretches the 100x60 image over the whole 128x64 target, which is what the main
    // texture should show. Mode 0 further down leaves the pixels at their size in the corner, and
    // the border is then filled for the unscaled texture.
    scaled.GetView().CopyConverted(source, 2);
    Image padded(128, 64, kTexFormatRGB24);
    padded.GetView().CopyConverted(source, 0);
    PadImageBorder(padded.GetView(), 100, 60);
    texture.UploadTexture(false);
    ASSERT_TRUE(texture.IsUnscaledUploaded());
    EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture.GetTextureID(), 128, 64), ToRGBA(scaled.GetView())));
    const std::vector<UInt8> unscaled = ReadTextureLevel(texture.GetUnscaledTextureID(), 128, 64);
    EXPECT_TRUE(PixelsNear(unscaled, ToRGBA(padded.GetView())));
    // The corner is the image itself; beyond it the last column and row repeat.
    const std::vector<UInt8> original = ToRGBA(source);
    for (int y : {0, 59})
        for (int x : {0, 99})
            EXPECT_EQ(0, std::memcmp(&unscaled[(size_t(y) * 128 + x) * 4], &original[(size_t(y) * 100 + x) * 4], 4));
    // The far corner (127, 63) of the padded image must equal the last pixel (99, 59) of the
    // original. The row strides differ: 128 pixels in the one and 100 in the other.
    EXPECT_EQ(0, std::memcmp(&unscaled[(size_t(63) * 128 + 127) * 4], &original[(size_t(59) * 100 + 99) * 4], 4));

    // Without mips the same device takes it as it is.
    Texture2D& plain = MakeTexture2D(100, 60, kTexFormatRGB24, false);
    plain.UploadTexture(false);
    // The main texture already has the image's own size, so no second, unscaled one is needed.
    EXPECT_FALSE(plain.IsUnscaledUploaded());
    EXPECT_TRUE(PixelsNear(ReadTextureLevel(plain.GetTextureID(), 100, 60), CopyAsRGBA(plain)));
}

TEST_F(Texture2DGLTest, CompressedFormatsTheCapsLackAreDecoded)
{
    // The level 2 device takes no ETC2 data at all (it refuses the format).
    const TextureFormat formats[] = {kTexFormatETC2_RGB, kTexFormatETC2_RGBA8, kTexFormatETC2_RGBA1,
                                     kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA2};
    for (TextureFormat format : formats)
    {
        if (Level() == 2 && !IsPVRTCFormat(format))
            continue;
        SCOPED_TRACE(testing::Message() << "format " << format << ", level " << Level());
        // Clearing the cap makes the upload decode on the CPU even if the context knows the
        // format.
        gGraphicsCaps.supportsTextureFormat[format] = false;
        Texture2D& texture = MakeTexture2D(32, 32, format, false);
        std::vector<UInt8> expected(32 * 32 * 4);
        // The decoder returns 1 on success. The expected pixels come from the same routine on the
        // same bytes, so this checks the upload path and not the decoder's own accuracy.
        ASSERT_EQ(1, DecompressPVRTCAndETC2(format, 32, 32, texture.GetRawImageData(),
                                            texture.GetCompleteImageSize(), 32, 32, expected.data()));
        texture.UploadTexture(false);
        const std::vector<UInt8> pixels = ReadTextureLevel(texture.GetTextureID(), 32, 32);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(PixelsNear(pixels, expected));
    }
}

TEST_F(Texture2DGLTest, MasterLimitChangeReuploadsTheSamePixels)
{
    Texture2D& texture = MakeTexture2D(32, 32, kTexFormatRGBA32, true);
    texture.RebuildMipMap();
    texture.UploadTexture(false);
    const std::vector<UInt8> full = ReadTextureLevel(texture.GetTextureID(), 32, 32);
    // A limit of 1 leaves out the largest level, so level 0 on the device is now the 16x16 level 1
    // of the CPU copy. Going back to 0 brings back the 32x32 level that was read beforehand.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture.GetTextureID(), 16, 16), CopyAsRGBA(texture, 1)));
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture.GetTextureID(), 32, 32), full));
}

TEST_F(Texture2DGLTest, RemadeContextReloadsTheSamePixels)
{
    gGraphicsCaps.npotTextureLevel = 1;
    Texture2D& texture = MakeTexture2D(100, 60, kTexFormatRGBA32, true);
    texture.UploadTexture(false);
    // Both textures are read while the old context still exists; these pixels are the reference
    // for the new one.
    const std::vector<UInt8> main = ReadTextureLevel(texture.GetTextureID(), 128, 64);
    const std::vector<UInt8> unscaled = ReadTextureLevel(texture.GetUnscaledTextureID(), 128, 64);
    ASSERT_TRUE(RemakeGfxTestContext());
    // The order matters: the device restores its own resources in the new context, then the
    // display's surfaces are replaced by ones of this context, and after that the textures are
    // uploaded again.
    Device().ReloadResources();
    DeleteGfxTestDisplaySurfaces(m_Display);
    m_Display = RegisterGfxTestDisplay(Device());
    Texture::ReloadAll(true, true, false);
    EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture.GetTextureID(), 128, 64), main));
    EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture.GetUnscaledTextureID(), 128, 64), unscaled));
}

TEST_F(Texture2DGLTest, CompressedNonPowerOfTwoMainIsDecodedAndScaled)
{
    // The two settings work together: one asks for power-of-two sides, the other takes away ETC2.
    // The main texture therefore has to be decoded before it can be scaled, as compressed blocks
    // cannot be stretched.
    gGraphicsCaps.npotTextureLevel = 1;
    gGraphicsCaps.supportsTextureFormat[kTexFormatETC2_RGB] = false;
    Texture2D& texture = MakeTexture2D(100, 60, kTexFormatETC2_RGB, true);
    ASSERT_EQ(texture.GetGLWidth(), 128);
    ASSERT_EQ(texture.GetGLHeight(), 64);
    // Main: level 0 decoded, then scaled to the device size.
    Image decoded(100, 60, kTexFormatRGBA32);
    // Given the byte size of level 0 alone, since the copy holds the whole mip chain behind it.
    ASSERT_EQ(1, DecompressPVRTCAndETC2(kTexFormatETC2_RGB, 100, 60, texture.GetRawImageData(),
                                        ComputeImageByteSize(100, 60, kTexFormatETC2_RGB), 100, 60,
                                        decoded.GetData()));
    Image scaled(128, 64, kTexFormatRGBA32);
    scaled.GetView().CopyConverted(decoded.GetView(), 2);
    // Unscaled: the blocks in the corner of a 128x64 level, zeros elsewhere.
    std::vector<UInt8> blocks(size_t(ComputeImageByteSize(128, 64, kTexFormatETC2_RGB)));
    CopyCompressedBlocks(kTexFormatETC2_RGB, texture.GetRawImageData(), 100, 60, blocks.data(), 128, 64, true);
    std::vector<UInt8> unscaledExpected(128 * 64 * 4);
    ASSERT_EQ(1, DecompressPVRTCAndETC2(kTexFormatETC2_RGB, 128, 64, blocks.data(), int(blocks.size()), 128, 64,
                                        unscaledExpected.data()));

    texture.UploadTexture(false);
    EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture.GetTextureID(), 128, 64), ToRGBA(scaled.GetView())));
    // The unscaled texture is compared on level 3, the main one whatever the level.
    if (Level() == 3)
    {
        EXPECT_TRUE(PixelsNear(ReadTextureLevel(texture.GetUnscaledTextureID(), 128, 64), unscaledExpected));
    }
}
