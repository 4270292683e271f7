/*
 * Tests cube maps, whose six square faces lie one after another in a single block, each face
 * followed by its own mip levels. GetCompleteImageSize is therefore the step from face to face.
 * The tests follow that block through creation, mip rebuild, serialization and upload, using the
 * recorded device calls, and the last one reads the faces back from a real device. FillFaces gives
 * the texels recognizable values, so a swapped face or axis shows up in the comparison.
 */
#include <cstring>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

namespace cubemaptest
{
std::string Text(int value)
{
    return std::to_string(value);
}

// A field's type-tree flags without the alignment bookkeeping.
UInt32 CubeTreeFlags(const TypeTree& tree, const char* path)
{
    // A missing path fails the check here and returns ~0u, which matches none of the expected
    // flags, so the caller's comparison fails as well without touching a null node.
    const TypeTree* node = TypeTree::FindByPath(tree, path);
    EXPECT_NE(node, nullptr) << path;
    return node != nullptr ? node->m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns) : ~0u;
}

// Face f's texel (x, y) of a 4-byte format: distinct per face and position.
void FillFaces(Cubemap& cube)
{
    // Writes the first level only; smaller levels need RebuildMipMap afterwards. The values stay
    // distinct for the 4x4 faces used here, where x reaches 3 and gives 180, but from x = 5 on 60
    // * x would wrap around in the byte.
    const int size = cube.GetDataWidth();
    for (int face = 0; face < kCubemapFaceCount; ++face)
    {
        // The step includes the mip levels: a 4x4 RGBA face with mips takes 64 + 16 + 4 = 84
        // bytes, so face 2 starts at byte 168.
        UInt8* pixel = cube.GetRawImageData() + size_t(face) * cube.GetCompleteImageSize();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, pixel += 4)
            {
                pixel[0] = UInt8(40 * face + 5);
                pixel[1] = UInt8(60 * x);
                pixel[2] = UInt8(60 * y);
                pixel[3] = 255;
            }
    }
}
} // namespace cubemaptest

using namespace cubemaptest;

class CubemapTest : public TextureTest
{
};

TEST_F(CubemapTest, IsRegisteredAsATexture2DOfDimensionCube)
{
    EXPECT_TRUE(IsDerivedFromClassID(kCubemapClassID, kTexture2DClassID));
    Cubemap& cube = Make<Cubemap>();
    EXPECT_EQ(cube.GetClassID(), 89);
    EXPECT_EQ(cube.GetDimension(), kTexDimCube);
    // A new cube already has its six source references, all null, so code may index a face without
    // growing the list.
    ASSERT_EQ(cube.GetSourceTextures().size(), 6u);
    for (const PPtr<Texture2D>& source : cube.GetSourceTextures())
        EXPECT_TRUE(source.IsNull());
}

TEST_F(CubemapTest, InitTextureWantsSquarePowerOfTwoFacesAndMakesSix)
{
    struct Case
    {
        int width, height, imageCount;
        const char* error; // null: succeeds
    };
    // 64x32 has two power-of-two sides, so only the square check can refuse it, and 48x48 is
    // square, so only the size check can. Size 0 does not count as a power of two. The last two
    // rows ask for 1 and 3 images and still get six.
    const Case cases[] = {
        {64, 32, 6, "Cubemap faces must be square"},
        {48, 48, 6, "Texture has non-power of two size"},
        {0, 0, 6, "Texture has non-power of two size"},
        {64, 64, 1, nullptr},
        {16, 16, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.width) + "x" + Text(c.height));
        Cubemap& cube = Make<Cubemap>();
        LogCapture log;
        const bool ok = cube.InitTexture(c.width, c.height, kTexFormatRGBA32, 0, c.imageCount);
        EXPECT_EQ(ok, c.error == nullptr);
        // A refused call must leave no buffer behind, so the cube does not look filled.
        if (c.error != nullptr)
        {
            EXPECT_TRUE(HasLoggedError(log, c.error));
            EXPECT_EQ(cube.GetRawImageData(), nullptr);
            continue;
        }
        EXPECT_EQ(CountLoggedErrors(log), 0);
        EXPECT_EQ(cube.GetImageCount(), 6);
        // No mip flag was passed, so a face is one level: 64 * 64 * 4 = 16384 bytes, and the six
        // take 98304.
        EXPECT_EQ(cube.GetCompleteImageSize(), c.width * c.width * 4);
        EXPECT_EQ(cube.GetImageDataSize(), 6 * c.width * c.width * 4);
    }
}

TEST_F(CubemapTest, UploadSendsTheSixFacesClampedAndKeepsTheCopyOnlyWhenReadable)
{
    for (bool readable : {true, false})
    {
        SCOPED_TRACE(readable ? "readable" : "not readable");
        Cubemap& cube = Make<Cubemap>();
        ASSERT_TRUE(cube.InitTexture(64, 64, kTexFormatRGBA32, kTextureCreateMipMap, 6));
        cube.SetIsReadable(readable);
        // Taken before the upload, because a cube that is not readable drops its data there and
        // then reports a size of 0.
        const int faceSize = cube.GetCompleteImageSize();
        Device().ClearCalls();
        cube.UploadTexture(false);
        const std::string id = Text(cube.GetTextureID());
        // The 7 is the number of mip levels from 64 down to 1, and the 1 after it is the create
        // flag of a first upload. One call carries all six faces, with the size of a single face.
        EXPECT_EQ(CallsNamed("UploadTextureCube"),
                  std::vector<std::string>{id + ", " + Text(faceSize) + ", 64, 4, 7, 1, 0"});
        EXPECT_EQ(CallsNamed("SetTextureParams").back(), id + ", 4, 1, 1, 1, true");
        EXPECT_EQ(cube.GetWrapMode(), kTexWrapClamp);
        EXPECT_TRUE(cube.IsUploaded());
        EXPECT_EQ(cube.GetRawImageData() != nullptr, readable);
        EXPECT_EQ(cube.GetCompleteImageSize(), readable ? faceSize : 0);
        // Without its CPU copy a cube has nothing left to send, so the second upload is tried for
        // the readable one alone.
        if (!readable)
            continue;
        // Once the device texture exists, updates go without the create flag.
        Device().ClearCalls();
        cube.UploadTexture(false);
        EXPECT_EQ(CallsNamed("UploadTextureCube"),
                  std::vector<std::string>{id + ", " + Text(faceSize) + ", 64, 4, 7, 0, 0"});
    }
}

TEST_F(CubemapTest, UploadWithoutSixImagesReportsAndSendsNothing)
{
    // A 2D form with one image read as a cube map (an empty source list after it).
    Texture2D& flat = MakeTexture2D(8, 8, kTexFormatRGBA32, false);
    dynamic_array<UInt8> bytes = WriteObjectToBytes(flat);
    // Four zero bytes are a 32-bit count of 0, which the cube reads as its list of sources.
    // InitTexture makes six images whatever it is asked for, so the one-image cube is built by
    // reading instead.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(0);
    Cubemap& cube = Make<Cubemap>();
    ReadObjectFromBytes(cube, bytes);
    ASSERT_EQ(cube.GetImageCount(), 1);
    ASSERT_NE(cube.GetRawImageData(), nullptr);

    LogCapture log;
    Device().ClearCalls();
    cube.UploadTexture(false);
    EXPECT_TRUE(HasLoggedError(log, "GetGLWidth() != GetGLHeight() || m_ImageCount != 6"));
    EXPECT_EQ(Device().CountCalls("UploadTextureCube"), 0u);
    EXPECT_FALSE(cube.IsUploaded());

}

TEST_F(CubemapTest, MipRebuildAveragesEachFaceAndRefusesCompressedFormats)
{
    Cubemap& cube = Make<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipMap, 6));
    FillFaces(cube);
    cube.RebuildMipMap();
    for (int face = 0; face < kCubemapFaceCount; ++face)
    {
        // Level 1 (2x2) starts after the 4x4 level; its first texel averages x, y in 0..1.
        const UInt8* level1 = cube.GetRawImageData() + size_t(face) * cube.GetCompleteImageSize() + 4 * 4 * 4;
        // Red is constant within a face and must survive exactly, which also shows that no other
        // face was mixed in. Green and blue average 0 and 60 to 30, give or take rounding.
        EXPECT_EQ(level1[0], 40 * face + 5) << face;
        EXPECT_NEAR(level1[1], 30, 1) << face;
        EXPECT_NEAR(level1[2], 30, 1) << face;
    }

    Cubemap& compressed = Make<Cubemap>();
    ASSERT_TRUE(compressed.InitTexture(8, 8, kTexFormatETC_RGB4, kTextureCreateMipMap, 6));
    // A fixed pattern makes any write visible: after the refused rebuild each byte must still be
    // the same.
    std::memset(compressed.GetRawImageData(), 0x5A, size_t(compressed.GetImageDataSize()));
    LogCapture log;
    compressed.RebuildMipMap();
    EXPECT_TRUE(HasLoggedError(log, "Rebuilding mipmaps of compressed textures is not supported"));
    for (SInt64 i = 0; i < compressed.GetImageDataSize(); ++i)
        ASSERT_EQ(compressed.GetRawImageData()[i], 0x5A) << i;
}

TEST_F(CubemapTest, SerializedFormRoundTripsByteForByteWithItsFlags)
{
    Cubemap& cube = Make<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipMap, 6));
    FillFaces(cube);
    Texture2D& source = Make<Texture2D>();
    // One slot in the middle is filled and the others stay null, so a reference that moves to
    // another slot is noticed.
    cube.GetSourceTextures()[2] = &source;
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(cube);

    Cubemap& copy = Make<Cubemap>();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(copy.GetImageCount(), 6);
    EXPECT_EQ(copy.GetSourceTextures()[2].GetInstanceID(), source.GetInstanceID());
    EXPECT_TRUE(copy.GetSourceTextures()[0].IsNull());
    // Writing the copy again and comparing bytes also covers fields that the checks above do not
    // name.
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    // The references end the form: count 6, then six (ID, word) pairs.
    UInt32 count = 0;
    // Six pairs of 8 bytes and the 4-byte count put the count 52 bytes before the end. It is
    // copied out because that position need not be aligned for an integer.
    std::memcpy(&count, bytes.data() + bytes.size() - 6 * 8 - 4, 4);
    EXPECT_EQ(count, 6u);

    TypeTree tree;
    GenerateTypeTree(cube, tree);
    EXPECT_EQ(CubeTreeFlags(tree, "m_Width"), 16u);
    EXPECT_EQ(CubeTreeFlags(tree, "m_TextureFormat"), 1u);
    EXPECT_EQ(CubeTreeFlags(tree, "m_ImageCount"), 16u);
    EXPECT_EQ(CubeTreeFlags(tree, "image data"), 1u);
    const TypeTree* sources = TypeTree::FindByPath(tree, "m_SourceTextures");
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->m_Type, "vector");
    const TypeTree* element = TypeTree::FindByPath(tree, "m_SourceTextures.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "PPtr<Texture2D>");
    // Compares addresses, not contents: the node found by path must itself be the tree's last
    // child.
    EXPECT_EQ(&tree.m_Children.back(), sources); // last field
}

TEST_F(CubemapTest, CorruptSerializedFacesAreRefused)
{
    Cubemap& cube = Make<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    const dynamic_array<UInt8> good = WriteObjectToBytes(cube);
    // Offsets after the empty name (4 bytes): width 4, height 8, complete size 12, format 16.
    struct Case
    {
        const char* what;
        size_t offset;
        SInt32 value;
    };
    // A good face is 4 * 4 * 4 = 64 bytes, and six make 384. Width 8 needs 128 bytes per face
    // where 64 are stored, and a complete size of 128 would need 768 bytes in all.
    const Case cases[] = {
        {"invalid format", 16, 37},
        {"width out of range", 4, 10001},
        {"sizes above what the faces hold", 4, 8},
        {"complete size times count above the blob", 12, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the good bytes and overwrites one field, so the refusal can come
        // from that field alone.
        dynamic_array<UInt8> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        Cubemap& copy = Make<Cubemap>();
        LogCapture log;
        ReadObjectFromBytes(copy, bytes);
        EXPECT_TRUE(HasLoggedError(log, "corrupt image data"));
        EXPECT_EQ(copy.GetRawImageData(), nullptr);
        Device().ClearCalls();
        // A refused cube must stay harmless when used: with no data, the upload sends nothing to
        // the device.
        copy.UploadTexture(false);
        EXPECT_EQ(Device().CountCalls("UploadTextureCube"), 0u);
    }
}

namespace cubemaptest
{
// Counts the references it sees and moves each to ID + 1000.
class CountingRemap : public GenerateIDFunctor
{
public:
    // Counts null references too, if the remapper passes them on, and the shifted ID shows that
    // the result is written back.
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32) override
    {
        ++seen;
        return oldInstanceID + 1000;
    }
    int seen = 0;
};
} // namespace cubemaptest

TEST_F(CubemapTest, TheRemapperVisitsTheSixSourceReferences)
{
    Cubemap& cube = Make<Cubemap>();
    // Only slot 1 is set, yet six visits are expected, so the null references are offered as well.
    // ID 5 must come back as 1005.
    cube.GetSourceTextures()[1] = PPtr<Texture2D>(5);
    cubemaptest::CountingRemap remap;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&remap);
    cube.TransferRemap(remapper);
    EXPECT_EQ(remap.seen, 6);
    EXPECT_EQ(cube.GetSourceTextures()[1].GetInstanceID(), 1005);
}

class CubemapGLTest : public TextureGLTest
{
};

TEST_F(CubemapGLTest, FacesReadBackThroughFramebufferAttachments)
{
    Cubemap& cube = Make<Cubemap>();
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipMap, 6));
    FillFaces(cube);
    // FillFaces leaves the smaller levels unwritten, so they are computed before the whole chain
    // is uploaded.
    cube.RebuildMipMap();
    LogCapture log;
    cube.UploadTexture(false);
    EXPECT_EQ(CountLoggedErrors(log), 0);
    ASSERT_NE(GetGfxDevice().GetNativeTextureID(cube.GetTextureID()), 0u);
    for (int face = 0; face < kCubemapFaceCount; ++face)
    {
        SCOPED_TRACE(face);
        const std::vector<UInt8> pixels = ReadCubeFace(cube.GetTextureID(), face, 4);
        ASSERT_EQ(pixels.size(), 4u * 4 * 4) << "the face attaches completely";
        // The first level starts each face's data, so the 64 bytes read back compare directly with
        // the first 64 stored ones.
        const UInt8* stored = cube.GetRawImageData() + size_t(face) * cube.GetCompleteImageSize();
        EXPECT_TRUE(PixelsNear(pixels, std::vector<UInt8>(stored, stored + pixels.size())));
    }
}
