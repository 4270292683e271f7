/*
 * Exercises volume textures through creation, mip rebuilds, slice extraction, serialization and
 * upload. Texture3DTest runs on a recording graphics device with 3D support switched on, so
 * uploads are checked as recorded call texts, while Texture3DGLTest uploads to the real GLES
 * device and reads the slices back. Tests set up an image with InitTexture, and some paint it with
 * FillSlices so that a texel's bytes tell its position. They then compare the CPU copy, the
 * recorded calls or the serialized bytes. Refusals are judged by the returned result, the state
 * left behind and the log.
 */
#include <cstring>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"

using namespace texturetest;

namespace texture3dtest
{
// The two alignment bits are masked out, so comparisons see the remaining meta flags whatever
// alignment a field or its descendants carry.
UInt32 VolumeTreeFlags(const TypeTree& tree, const char* path)
{
    const TypeTree* node = TypeTree::FindByPath(tree, path);
    EXPECT_NE(node, nullptr) << path;
    // A missing node yields all bits set. No real result can equal that, because the alignment
    // bits are cleared from it, so the caller's comparison fails too, even where 0 is expected.
    return node != nullptr ? node->m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns) : ~0u;
}

// Slice z of level 0 of a 4-byte format: (10 z, 20 x, 30 y, 255).
void FillSlices(Texture3D& texture)
{
    // The pointer runs on without a reset, so slices must lie one after another with tightly
    // packed rows. Lower mip levels stay untouched. The values fit a byte at the sizes used here:
    // a 4x4x4 texture peaks at 30, 60 and 90.
    UInt8* pixel = texture.GetImageData();
    for (int z = 0; z < texture.GetDepth(); ++z)
        for (int y = 0; y < texture.GetDataHeight(); ++y)
            for (int x = 0; x < texture.GetDataWidth(); ++x, pixel += 4)
            {
                pixel[0] = UInt8(10 * z);
                pixel[1] = UInt8(20 * x);
                pixel[2] = UInt8(30 * y);
                pixel[3] = 255;
            }
}
} // namespace texture3dtest

using namespace texture3dtest;

class Texture3DTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The base must run first: its state guard copies the caps, and a cap set before that copy
        // would be saved with it and outlive the test.
        TextureTest::SetUp();
        gGraphicsCaps.has3DTextures = true;
    }
};

TEST_F(Texture3DTest, IsRegisteredAsAVolumeTexture)
{
    EXPECT_TRUE(IsDerivedFromClassID(kTexture3DClassID, kTextureClassID));
    EXPECT_FALSE(IsDerivedFromClassID(kTexture3DClassID, kTexture2DClassID));
    Texture3D& texture = Make<Texture3D>();
    EXPECT_EQ(texture.GetClassID(), 117);
    EXPECT_EQ(texture.GetDimension(), kTexDim3D);
    // Format and level count are already defined here, before any InitTexture.
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(texture.CountMipmaps(), 1);
}

TEST_F(Texture3DTest, InitTextureChecksSizesAndFormatAndSumsTheChainIn64Bits)
{
    struct Case
    {
        int width, height, depth;
        TextureFormat format;
        bool mipmapped;
        const char* error;  // null: succeeds
        // Zero skips the ComputeDataSize check. A refused case may still carry a size, which shows
        // that the sum itself is right and the refusal comes from its magnitude.
        SInt64 dataSize;    // the chain the sizes need
    };
    const char* kRange = "Texture3D has out of range width / height / depth";
    // The first row sums 4096 + 512 + 64 + 8 + 1 = 4681 texels, times 4 bytes is 18724. In the
    // 8x2x1 row a side stops halving at 1, which leaves 16, 4, 2 and 1 texels. The last row needs
    // exactly 2^31 bytes, one more than a signed 32-bit integer holds, although no side exceeds
    // 1024.
    const Case cases[] = {
        {16, 16, 16, kTexFormatRGBA32, true, nullptr, 18724},
        {4, 4, 0, kTexFormatAlpha8, false, nullptr, 16}, // depth 0 passes and counts as one slice
        {8, 2, 1, kTexFormatAlpha16, true, nullptr, 2 * (16 + 4 + 2 + 1)},
        {16, 16, 12, kTexFormatRGBA32, false, "Texture3D has non-power of two size", 0},
        {-4, 4, 4, kTexFormatRGBA32, false, "Texture3D has non-power of two size", 0},
        {2048, 1, 1, kTexFormatRGBA32, false, kRange, 0},
        {4, 4, 4, kTexFormatDXT1, false, "Invalid texture format for Texture3D", 0},
        {4, 4, 4, TextureFormat(0), false, "Invalid texture format for Texture3D", 0},
        // 4,908,534,052 bytes: a 32-bit sum would make it 613,566,756 and fill past it.
        {1024, 1024, 1024, kTexFormatRGBA32, true, kRange, 4908534052LL},
        {1024, 1024, 512, kTexFormatRGBA32, false, kRange, 2147483648LL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.depth) +
                     " format " + std::to_string(c.format));
        if (c.dataSize != 0)
        {
            EXPECT_EQ(Texture3D::ComputeDataSize(c.width, c.height, c.depth, c.format, c.mipmapped), c.dataSize);
        }
        Texture3D& texture = Make<Texture3D>();
        // Each case starts from a valid 8-byte image, so a refusal that cleared or partly replaced
        // it would be noticed.
        ASSERT_TRUE(texture.InitTexture(2, 2, 2, kTexFormatAlpha8, false));
        const UInt8* previous = texture.GetImageData();
        LogCapture log;
        EXPECT_EQ(texture.InitTexture(c.width, c.height, c.depth, c.format, c.mipmapped), c.error == nullptr);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(HasLoggedError(log, c.error));
            EXPECT_EQ(CountLoggedErrors(log), 1);
            // Unchanged.
            EXPECT_EQ(texture.GetImageData(), previous);
            EXPECT_EQ(texture.GetDataWidth(), 2);
            EXPECT_EQ(texture.GetDataSize(), 8u);
            continue;
        }
        EXPECT_EQ(CountLoggedErrors(log), 0);
        EXPECT_EQ(SInt64(texture.GetDataSize()), c.dataSize);
        EXPECT_EQ(texture.GetDataWidth(), c.width);
        // Depth is reported as passed: the depth 0 case is sized as one slice, yet GetDepth
        // returns 0.
        EXPECT_EQ(texture.GetDepth(), c.depth);
        EXPECT_EQ(texture.HasMipMap(), c.mipmapped);
        // Filled with 0xCD, the spare pixel too.
        const int spare = GetBytesFromTextureFormat(c.format);
        // The buffer extends one pixel beyond GetDataSize, so the 16x16x16 case checks 18724 + 4
        // bytes.
        for (SInt64 i = 0; i < c.dataSize + spare; ++i)
            ASSERT_EQ(texture.GetImageData()[i], 0xCD) << i;
        EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 1.0f / c.width);
    }
}

TEST_F(Texture3DTest, UploadNeedsThreeDimensionalTexturesAndKeepsTheCopy)
{
    Texture3D& texture = Make<Texture3D>();
    ASSERT_TRUE(texture.InitTexture(8, 4, 2, kTexFormatRGBA32, true));
    Device().ClearCalls();
    EXPECT_TRUE(texture.Upload(false));
    const std::string id = std::to_string(texture.GetTextureID());
    // The chain of an 8x4x2 volume has four levels: 8x4x2, 4x2x1, 2x1x1 and 1x1x1.
    EXPECT_EQ(CallsNamed("UploadTexture3D"), std::vector<std::string>{id + ", 8, 4, 2, 4, 4"});
    EXPECT_EQ(CallsNamed("SetTextureParams"), std::vector<std::string>{id + ", 3, 1, 0, 1, true"});
    EXPECT_TRUE(texture.IsUploaded());
    // The CPU copy has to survive the upload, since the second upload below happens without
    // another InitTexture.
    EXPECT_NE(texture.GetImageData(), nullptr);

    texture.UnloadFromGfxDevice(false);
    EXPECT_EQ(CallsNamed("DeleteTexture"), std::vector<std::string>{id});
    EXPECT_FALSE(texture.IsUploaded());
    texture.UploadToGfxDevice();
    EXPECT_TRUE(texture.IsUploaded());

    gGraphicsCaps.has3DTextures = false;
    Texture3D& other = Make<Texture3D>();
    ASSERT_TRUE(other.InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    // Calls recorded while the texture was made and set up must not count against the zero
    // expected below.
    Device().ClearCalls();
    LogCapture log;
    // A missing capability is a quiet refusal: the result is false, the device is not called and
    // nothing is logged.
    EXPECT_FALSE(other.Upload(false));
    EXPECT_EQ(Device().GetCalls().size(), 0u);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(other.IsUploaded());
}

TEST_F(Texture3DTest, MipRebuildHalvesTheDepthAveragingSlicePairs)
{
    Texture3D& texture = Make<Texture3D>();
    ASSERT_TRUE(texture.InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    FillSlices(texture);
    Device().ClearCalls();
    texture.Apply(true);
    EXPECT_EQ(Device().CountCalls("UploadTexture3D"), 1u);
    // Level 1 (2x2x2) after the 4x4x4 level: its first texel averages slices 0 and 1, x and y 0..1.
    const UInt8* level1 = texture.GetImageData() + 4 * 4 * 4 * 4;
    // Red averages 0 and 10 to 5, green 0 and 20 to 10, blue 0 and 30 to 15. The tolerance of 1
    // leaves room for rounding.
    EXPECT_NEAR(level1[0], 5, 1);
    EXPECT_NEAR(level1[1], 10, 1);
    EXPECT_NEAR(level1[2], 15, 1);
    // Its second slice averages slices 2 and 3.
    EXPECT_NEAR(level1[2 * 2 * 4], 25, 1);
    // The last level (1x1x1) averages everything.
    const UInt8* last = texture.GetImageData() + texture.GetDataSize() - 4;
    // Red is (0 + 10 + 20 + 30) / 4 = 15, and green and blue follow the same way from steps of 20
    // and 30. The chain has 64 + 8 + 1 = 73 texels, so this one starts at byte 288.
    EXPECT_NEAR(last[0], 15, 1);
    EXPECT_NEAR(last[1], 30, 1);
    EXPECT_NEAR(last[2], 45, 1);
    EXPECT_EQ(last[3], 255);
}

TEST_F(Texture3DTest, ExtractImageCopiesTheFirstSlice)
{
    Texture3D& texture = Make<Texture3D>();
    std::vector<UInt8> out(4 * 4 * 4, 0);
    const ImageView destination(4, 4, 16, kTexFormatRGBA32, out.data());
    // Before InitTexture there is no image to copy, so extraction fails.
    EXPECT_FALSE(texture.ExtractImage(destination));
    ASSERT_TRUE(texture.InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    FillSlices(texture);
    EXPECT_TRUE(texture.ExtractImage(destination));
    // The 64 bytes compared are exactly slice 0. Slice 1 holds 10 in its first byte where slice 0
    // holds 0, so copying the wrong slice would show.
    EXPECT_EQ(std::memcmp(out.data(), texture.GetImageData(), out.size()), 0);
}

TEST_F(Texture3DTest, SerializedFormRoundTripsByteForByteWithItsFlags)
{
    Texture3D& texture = Make<Texture3D>();
    ASSERT_TRUE(texture.InitTexture(4, 2, 2, kTexFormatRGBA32, true));
    FillSlices(texture);
    texture.SetFilterMode(kTexFilterNearest);
    // The chain has 16 + 2 + 1 = 19 texels, or 76 bytes, which makes the whole object 124 bytes.
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(texture);
    // Empty name (4), five fields and padding (20), data size (4), settings (16), blob size (4), data.
    ASSERT_EQ(bytes.size(), 48u + texture.GetDataSize());

    Texture3D& copy = Make<Texture3D>();
    Device().ClearCalls();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(Device().CountCalls("UploadTexture3D"), 0u); // the read does not upload
    EXPECT_EQ(copy.GetDepth(), 2);
    EXPECT_EQ(copy.GetDataSize(), texture.GetDataSize());
    EXPECT_EQ(copy.GetFilterMode(), kTexFilterNearest);
    // The texel size is not among the serialized fields listed below, so the read has to derive
    // it: 1 / height 2 = 0.5.
    EXPECT_FLOAT_EQ(copy.GetTexelSizeY(), 0.5f);
    // Writing the copy again also catches fields that the getters above do not cover.
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);

    TypeTree tree;
    GenerateTypeTree(texture, tree);
    const char* order[] = {"m_Name", "m_Width", "m_Height", "m_Depth", "m_Format", "m_MipMap", "m_DataSize",
                           "m_TextureSettings", "image data"};
    // This has to stop the test on a mismatch, because the loop below indexes the nine names by
    // child.
    ASSERT_EQ(tree.m_Children.size(), 9u);
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
        EXPECT_EQ(child.m_Name, order[i++]);
    for (const char* field : {"m_Width", "m_Height", "m_Depth", "m_Format", "m_MipMap", "m_DataSize"})
        EXPECT_EQ(VolumeTreeFlags(tree, field), 16u) << field;
    EXPECT_EQ(VolumeTreeFlags(tree, "m_TextureSettings"), 0u);
    EXPECT_EQ(VolumeTreeFlags(tree, "image data"), 1u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Format")->m_Type, "unsigned int");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_DataSize")->m_Type, "unsigned int");
}

TEST_F(Texture3DTest, CorruptSerializedVolumesAreRefused)
{
    Texture3D& texture = Make<Texture3D>();
    ASSERT_TRUE(texture.InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    const dynamic_array<UInt8> good = WriteObjectToBytes(texture);
    // After the empty name: width 4, height 8, depth 12, format 16, data size 24, blob size 44.
    struct Case
    {
        const char* what;
        size_t offset;
        UInt32 value;
    };
    // The good data size is 4 * 4 * 2 * 4 = 128 bytes. So 132 is one pixel too many, 64 is half,
    // and a height of 8 would need 256.
    const Case cases[] = {
        {"format 0", 16, 0},
        {"compressed format", 16, kTexFormatDXT5},
        {"width not a power of two", 4, 3},
        {"width above 1024", 4, 2048},
        {"negative depth", 12, UInt32(-2)},
        {"data size above the chain", 24, 132},
        {"data size below the chain", 24, 64},
        {"sizes above what the data holds", 8, 8},
        {"blob other than the data size", 44, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case patches a fresh copy, so exactly one field is wrong at a time.
        dynamic_array<UInt8> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        Texture3D& copy = Make<Texture3D>();
        LogCapture log;
        ReadObjectFromBytes(copy, bytes);
        EXPECT_TRUE(HasLoggedError(log, "corrupt image data"));
        // A refused volume ends up empty, not half loaded, and upload and extraction then fail
        // like on a texture that was never set up.
        EXPECT_EQ(copy.GetImageData(), nullptr);
        EXPECT_EQ(copy.GetDataSize(), 0u);
        EXPECT_FALSE(copy.Upload(false));
        EXPECT_FALSE(copy.ExtractImage(ImageView()));
    }
}

TEST_F(Texture3DTest, PostLoadUploadsUnlessMadeWithoutACopy)
{
    struct Case
    {
        int mode;
        bool withCopy;
        size_t uploads;
    };
    // The expected count follows the image alone; both modes behave alike.
    const Case cases[] = {{0, false, 0}, {4, false, 0}, {0, true, 1}, {4, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.withCopy ? " with a copy" : " without a copy"));
        Texture3D& texture = Make<Texture3D>();
        if (c.withCopy)
        {
            ASSERT_TRUE(texture.InitTexture(2, 2, 2, kTexFormatRGBA32, false));
        }
        Device().ClearCalls();
        texture.PostLoad(c.mode);
        EXPECT_EQ(Device().CountCalls("UploadTexture3D"), c.uploads);
    }
}

class Texture3DGLTest : public TextureGLTest
{
};

TEST_F(Texture3DGLTest, SlicesReadBackOnLevel3AndLevel2HasNone)
{
    Texture3D& texture = Make<Texture3D>();
    ASSERT_TRUE(texture.InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    FillSlices(texture);
    LogCapture log;
    // At level 2 the cap is off and Upload gives up silently. The empty log must be checked before
    // the cap is forced on, because the device then logs an error.
    if (Level() == 2)
    {
        EXPECT_FALSE(gGraphicsCaps.has3DTextures);
        EXPECT_FALSE(texture.Upload(false));
        EXPECT_EQ(log.Count(), 0u);
        // A device that claims them anyway gets the level-2 device's refusal.
        gGraphicsCaps.has3DTextures = true;
        texture.Upload(false);
        EXPECT_TRUE(HasLoggedError(log, "3D textures are not supported by OpenGLES!"));
        // The refused upload must not leave a GL texture behind the ID.
        EXPECT_EQ(GetGfxDevice().GetNativeTextureID(texture.GetTextureID()), 0u);
        return;
    }
    ASSERT_TRUE(gGraphicsCaps.has3DTextures);
    ASSERT_TRUE(texture.Upload(false));
    EXPECT_EQ(CountLoggedErrors(log), 0);
    ASSERT_NE(GetGfxDevice().GetNativeTextureID(texture.GetTextureID()), 0u);
    const size_t sliceBytes = 4 * 4 * 4;
    for (int z = 0; z < 4; ++z)
    {
        SCOPED_TRACE(z);
        // An incomplete attachment returns an empty vector, which the size check reports before
        // any pixels are compared.
        const std::vector<UInt8> pixels = ReadTextureSlice(texture.GetTextureID(), z, 4, 4);
        ASSERT_EQ(pixels.size(), sliceBytes) << "the slice attaches completely";
        // Slices are 64 bytes apart, so slice 2 starts at byte 128 and its red is 20. Both sides
        // start at row 0, so no flip is needed.
        const UInt8* stored = texture.GetImageData() + z * sliceBytes;
        EXPECT_TRUE(PixelsNear(pixels, std::vector<UInt8>(stored, stored + sliceBytes)));
    }
}

TEST_F(Texture3DTest, WithoutADeviceNothingIsUploaded)
{
    RemoveDevice();
    Texture3D& volume = Make<Texture3D>();
    // An ID is handed out even without a device.
    EXPECT_NE(volume.GetTextureID(), 0);
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    volume.Apply(true);
    EXPECT_FALSE(volume.IsUploaded());
    Cubemap& cube = Make<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(2, 2, kTexFormatRGBA32, 0, 6));
    cube.SetIsReadable(false);
    cube.UploadTexture(false);
    EXPECT_FALSE(cube.IsUploaded());
    // Although marked as not readable, the cube keeps its data, since no upload has taken place.
    EXPECT_NE(cube.GetRawImageData(), nullptr);
}
