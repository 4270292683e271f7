/*
 * Checks how a procedural texture turns formats, generated output images and stored pixels into
 * device uploads. The tests call the texture directly and compare the arguments the device
 * recorded, so those that look at uploads clear the calls just before the step they examine.
 * Images come from MakeOutput and still belong to the test after IntegrateOutput, which is why
 * each one is freed there. Two derived fixtures add a persistent manager, for pixels that are read
 * again from a file, and a running shader system, for a clone that takes over a material's texture
 * properties.
 */
#include <cstdlib>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"

using namespace proceduraltest;

namespace
{
class ProceduralTextureTest : public ProceduralTest
{
protected:
    // An output image of that size with every byte its offset's low byte (the caller frees it).
    static ProceduralOutputImage MakeOutput(int width, int height, int mipCount, TextureFormat format)
    {
        // A count of 0 asks for the full chain, and the buffer must then hold all its levels: 256
        // x 128 gives 9.
        const int levels = mipCount == 0 ? CalculateMipMapCount3D(width, height, 1) : mipCount;
        // The offset of the level after the last one is the size of the whole chain: 4 x 4 RGBA32
        // with 3 levels gives 64 + 16 + 4 = 84 bytes.
        const int size = CalculateMipMapOffset(width, height, format, levels);
        ProceduralOutputImage image;
        image.pixels = static_cast<UInt8*>(VELMO_MALLOC(kMemSubstance, size_t(size)));
        for (int i = 0; i < size; ++i)
            image.pixels[i] = UInt8(i);
        image.width = UInt16(width);
        image.height = UInt16(height);
        // The count goes in as it was asked for, so a 0 reaches IntegrateOutput unresolved.
        image.mipCount = UInt8(mipCount);
        return image;
    }
    static void Free(ProceduralOutputImage& image) { VELMO_FREE(kMemSubstance, image.pixels); }

    // The upload arguments after the texture ID: dimension, size, width, height,
    // format, mips, flags, skipped levels, colour space.
    std::vector<std::string> Uploads(const Texture& texture) { return CallsFor(Device(), "UploadTexture2D", texture); }
    // Builds the text a recorded upload must equal. The texture ID and the dimension, 2, are
    // filled in here; rest starts at the byte size.
    static std::string UploadArguments(const Texture& texture, const std::string& rest)
    {
        return std::to_string(texture.GetTextureID()) + ", 2, " + rest;
    }
};

// One row of the format test: the two values set, then the texture format and usage mode expected
// afterwards.
struct FormatCase
{
    SInt32 format;
    int usageMode;
    int textureFormat;
    int usageModeAfter;
};

TEST_F(ProceduralTextureTest, FormatGivesTheTextureFormat)
{
    const FormatCase cases[] = {
        {0, 0, kTexFormatPVRTC_RGBA4, 0}, {1, 0, kTexFormatRGBA32, 0}, {2, 0, kTexFormatPVRTC_RGB4, 0},
        {3, 0, kTexFormatRGBA32, 0},      {7, 0, kTexFormatPVRTC_RGBA4, 0}, // above 3 reads as 0
        {1, 3, kTexFormatRGBA32, 4},      {2, 4, kTexFormatPVRTC_RGB4, 4}, {1, 1, kTexFormatRGBA32, 1},
    };
    for (const FormatCase& c : cases)
    {
        ProceduralTexture& texture = Make<ProceduralTexture>();
        texture.SetUsageMode(c.usageMode);
        // Setting the usage mode and then the format may change the mode: 3 with format 1 reads
        // back as 4, while 4 and 1 stay as they were.
        texture.SetFormat(c.format);
        EXPECT_EQ(texture.GetFormat(), c.format > 3 ? 0 : c.format);
        EXPECT_EQ(int(texture.GetTextureFormat()), c.textureFormat) << c.format << "/" << c.usageMode;
        EXPECT_EQ(texture.GetUsageMode(), c.usageModeAfter) << c.format << "/" << c.usageMode;
    }
}

TEST_F(ProceduralTextureTest, StoredFormatAboveThreeReadsAsZero)
{
    ProceduralTexture& source = MakeTexture(kSolidOutput, 3);
    // A marker just before Format finds the field in the stream.
    source.SetMipmaps(0x5A5A5A5A);
    // The test edits the serialized bytes because SetFormat already turns a value above 3 into 0,
    // so an out-of-range format can only come in through the stream.
    dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    size_t at = 0;
    // The bound leaves room for the four marker bytes and the four bytes of the field after them.
    // The marker repeats one byte, so byte order does not matter to the search.
    for (; at + 8 <= bytes.size(); ++at)
        if (bytes[at] == 0x5A && bytes[at + 1] == 0x5A && bytes[at + 2] == 0x5A && bytes[at + 3] == 0x5A)
            break;
    // A search that finds nothing ends with at + 8 above the size, so the test stops here before
    // it writes to a wrong place.
    ASSERT_LT(at + 8, bytes.size());
    // Confirms that the byte after the marker really is the low byte of Format, which was set to
    // 3.
    ASSERT_EQ(bytes[at + 4], 3);
    bytes[at + 4] = 7;

    ProceduralTexture& read = Make<ProceduralTexture>();
    ReadObjectFromBytes(read, bytes);
    EXPECT_EQ(read.GetFormat(), 0);
    // The marker survives, so the changed byte disturbed nothing in the field before it.
    EXPECT_EQ(read.GetMipmaps(), 0x5A5A5A5A);
}

TEST_F(ProceduralTextureTest, PlaceholderIsOneOpaqueBluePixelAndKeepsNoSize)
{
    Device().ClearCalls();
    ProceduralTexture& texture = Make<ProceduralTexture>();
    EXPECT_EQ(texture.GetUploadState(), ProceduralTexture::kUploadPlaceholder);
    // Four bytes for a 1 x 1 image with one level; the upload happens while the texture is being
    // made, which is why the calls are cleared before Make.
    EXPECT_EQ(Uploads(texture), std::vector<std::string>{UploadArguments(texture, "4, 1, 1, 5, 1, 1, 0, 0")});
    EXPECT_EQ(texture.GetDataWidth(), 0);
    EXPECT_EQ(texture.GetDataHeight(), 0);
    // The total count is no real format, so it marks that the placeholder was not recorded as a
    // last upload.
    EXPECT_EQ(texture.GetLastUpload().textureFormat, kTexFormatTotalCount);
}

TEST_F(ProceduralTextureTest, SameSizeAndFormatKeepsTheDeviceTexture)
{
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    Device().ClearCalls();
    ProceduralOutputImage first = MakeOutput(4, 2, 1, kTexFormatRGBA32);
    ProceduralOutputImage second = MakeOutput(4, 2, 1, kTexFormatRGBA32);
    texture.IntegrateOutput(first);
    texture.IntegrateOutput(second);
    Free(first);
    Free(second);
    // The placeholder's device texture goes before the first (new size), not the second.
    EXPECT_EQ(CallsFor(Device(), "DeleteTexture", texture).size(), 1u);
    // Both uploads carry 4 * 2 * 4 = 32 bytes. Only the flags differ: 1 when the device texture
    // has to be created, 0 when the existing one is filled again.
    EXPECT_EQ(Uploads(texture), (std::vector<std::string>{UploadArguments(texture, "32, 4, 2, 4, 1, 1, 0, 0"),
                                                          UploadArguments(texture, "32, 4, 2, 4, 1, 0, 0, 0")}));
    EXPECT_EQ(texture.GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(texture.GetDataWidth(), 4);
    EXPECT_FALSE(texture.HasMipMap());
}

TEST_F(ProceduralTextureTest, MipCountZeroUploadsTheFullChain)
{
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    Device().ClearCalls();
    ProceduralOutputImage image = MakeOutput(256, 128, 0, kTexFormatRGBA32);
    texture.IntegrateOutput(image);
    Free(image);
    // IntegrateOutput writes the resolved count back into the image. From 256 x 128 the longer
    // side halves 256, 128, 64 and so on down to 1, which makes 9 levels.
    EXPECT_EQ(image.mipCount, 9);
    const int size = CalculateMipMapOffset(256, 128, kTexFormatRGBA32, 9);
    EXPECT_EQ(Uploads(texture).back(), UploadArguments(texture, std::to_string(size) + ", 256, 128, 4, 9, 1, 0, 0"));
    EXPECT_EQ(texture.CountMipmaps(), 9);
    EXPECT_TRUE(texture.HasMipMap());
}

TEST_F(ProceduralTextureTest, MasterTextureLimitSkipsTopLevels)
{
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    Texture::SetMasterTextureLimit(5, false);
    Device().ClearCalls();
    ProceduralOutputImage image = MakeOutput(4, 4, 0, kTexFormatRGBA32);
    texture.IntegrateOutput(image);
    Free(image);
    // Three levels: at most two skipped.
    EXPECT_EQ(Uploads(texture).back(), UploadArguments(texture, "84, 4, 4, 4, 3, 1, 2, 0"));
}

// One row of the kept pixels test: the stored format, the texture format forced on the texture,
// and whether level 0 is expected to stay in memory.
struct KeepPixelsCase
{
    SInt32 format;
    TextureFormat textureFormat;
    bool kept;
};

TEST_F(ProceduralTextureTest, KeepPixelsKeepsLevelZeroOfFourBytePixelsOnly)
{
    const KeepPixelsCase cases[] = {
        {1, kTexFormatRGBA32, true}, {1, kTexFormatARGB32, true}, {0, kTexFormatPVRTC_RGBA4, false}};
    SubstanceArchive& package = MakePackage();
    for (const KeepPixelsCase& c : cases)
    {
        ProceduralTexture& texture = MakeTexture(kSolidOutput, c.format);
        // Format 1 alone gives RGBA32, so the ARGB32 row needs the texture format set directly.
        texture.SetTextureFormat(c.textureFormat);
        // The keep flag is given to the material, not the texture, so the two must be linked
        // before IntegrateOutput runs.
        MakeMaterial(&package, "Bricks", {&texture}, BricksInputs(), ProceduralKeepPixels, kProceduralLoadNothing);
        ProceduralOutputImage image = MakeOutput(8, 4, 0, c.textureFormat);
        texture.IntegrateOutput(image);
        if (c.kept)
        {
            // Level 0 of 8 x 4 is 128 bytes, although the image handed over holds a full chain.
            ASSERT_EQ(texture.GetBakedData().size(), 8u * 4 * 4);
            EXPECT_EQ(std::memcmp(texture.GetBakedData().data(), image.pixels, 8 * 4 * 4), 0);
            // The copy is level 0 alone and says so.
            EXPECT_EQ(texture.GetBakedParameters(), (ProceduralTexture::TextureParameters{8, 4, 1, c.textureFormat}));
        }
        else
            EXPECT_TRUE(texture.GetBakedData().empty()) << c.textureFormat;
        // Freed only now because the comparison above still reads the image's own pixels.
        Free(image);
    }
}

// The image holds 256 + 64 + 16 + 4 = 340 bytes but only the first 256 are kept. An upload that
// still claimed the full chain would read past the copy, so the second upload must state one
// level.
TEST_F(ProceduralTextureTest, KeptPixelsUploadAgainWithoutReadingPastThem)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    MakeMaterial(&package, "Bricks", {&texture}, BricksInputs(), ProceduralKeepPixels, kProceduralLoadNothing);
    ProceduralOutputImage image = MakeOutput(8, 8, 0, kTexFormatRGBA32);
    texture.IntegrateOutput(image);
    Free(image);
    LogCapture log;
    Device().ClearCalls();
    // Dropping the device texture first makes the next call upload from the kept copy, since the
    // image is already freed.
    texture.UnloadFromGfxDevice(false);
    texture.UploadToGfxDevice();
    EXPECT_EQ(Uploads(texture), std::vector<std::string>{UploadArguments(texture, "256, 8, 8, 4, 1, 1, 0, 0")});
    EXPECT_EQ(texturetest::CountLoggedErrors(log), 0);
    // Pixels that come from the kept copy count as baked, even though they were generated at
    // first.
    EXPECT_EQ(texture.GetUploadState(), ProceduralTexture::kUploadBaked);
}

// One row of the baked data test: a name for failures, the parameters claimed, the number of bytes
// really given, and whether the two agree.
struct BakedCase
{
    const char* what;
    ProceduralTexture::TextureParameters parameters;
    size_t bytes;
    bool valid;
};

// Each invalid row breaks one rule. The 4-level row has 200 bytes, more than enough, so only the
// level count is wrong: 4 x 4 ends after 3. The 20000 x 1 row has exactly the bytes it needs, so
// its size alone is refused. The 3-level row needs 84 bytes and gets 64.
TEST_F(ProceduralTextureTest, BakedDataMustHoldWhatItsParametersDescribe)
{
    const BakedCase cases[] = {
        {"one level", {4, 4, 1, kTexFormatRGBA32}, 64, true},
        {"full chain", {4, 4, 3, kTexFormatRGBA32}, 84, true},
        {"chain longer than the bytes", {4, 4, 3, kTexFormatRGBA32}, 64, false},
        {"more levels than the size has", {4, 4, 4, kTexFormatRGBA32}, 200, false},
        {"invalid format", {4, 4, 1, 60}, 64, false},
        {"negative size", {-4, 4, 1, kTexFormatRGBA32}, 64, false},
        {"too large", {20000, 1, 1, kTexFormatAlpha8}, 20000, false},
    };
    for (const BakedCase& c : cases)
    {
        ProceduralTexture& texture = Make<ProceduralTexture>();
        texture.SetBakedData(std::vector<UInt8>(c.bytes, 0x42), c.parameters);
        LogCapture log;
        Device().ClearCalls();
        // Make has already left a placeholder on the device. Unloading it leaves PostLoad to do
        // the one upload counted below.
        texture.UnloadFromGfxDevice(false);
        texture.PostLoad(0);
        EXPECT_EQ(texturetest::HasLoggedError(log, "ProceduralTexture baked data does not match"), !c.valid) << c.what;
        EXPECT_EQ(texture.GetUploadState(),
                  c.valid ? ProceduralTexture::kUploadBaked : ProceduralTexture::kUploadPlaceholder)
            << c.what;
        // The bytes are given up whether they were uploaded or refused.
        EXPECT_TRUE(texture.GetBakedData().empty()) << c.what;
        // A refused texture still gets one upload, that of the placeholder, so it never stays
        // without a device texture here.
        EXPECT_EQ(Uploads(texture).size(), 1u) << c.what;
    }
}

// Serialized textures: the baked pixels are uploaded at load and re-read from the file.
class ProceduralTextureFileTest : public ProceduralTextureTest
{
protected:
    void SetUp() override
    {
        ProceduralTextureTest::SetUp();
        // The manager is global, so one left over from another test would be mixed up with the one
        // made on the next line.
        ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
        InitPersistentManager();
        ASSERT_TRUE(m_File.MakeFolder("procedural"));
    }
    // Undoes SetUp in reverse: the loaded object goes while the manager still exists, then the
    // manager, then the folder with the file, and the base fixture last.
    void TearDown() override
    {
        if (m_Loaded != nullptr)
            DestroyObjectChecked(m_Loaded);
        CleanupPersistentManager();
        m_File.Remove();
        ProceduralTextureTest::TearDown();
    }
    // Serializes the texture in its file form, writes that to a file and loads it back as a new
    // object. The result is null if the load fails or yields another type. Call it once a test,
    // because m_Loaded holds one object and TearDown destroys only that one.
    ProceduralTexture* WriteAndRead(ProceduralTexture& texture)
    {
        dynamic_array<UInt8> bytes = WriteObjectToBytes(texture, kTransferSerializedFile);
        m_Loaded = dynamic_cast<ProceduralTexture*>(m_File.WriteAndRead(bytes.data(), bytes.size(), kProceduralTextureClassID, "procedural.assets"));
        return m_Loaded;
    }

    pmtest::TemporaryObjectFile m_File;
    // The object read from the file, destroyed by TearDown; null until WriteAndRead succeeds.
    ProceduralTexture* m_Loaded = nullptr;
};

TEST_F(ProceduralTextureFileTest, BakedTextureUploadsAtLoadAndIsReadAgainFromItsFile)
{
    ProceduralTexture& source = MakeTexture(kSolidOutput);
    source.SetBakedData(std::vector<UInt8>(16 * 8 * 4, 0x7F), {16, 8, 1, kTexFormatRGBA32});
    // Cleared before the load, because loading itself performs the upload being checked.
    Device().ClearCalls();
    ProceduralTexture* texture = WriteAndRead(source);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadBaked);
    // Nothing is left in memory after the load, so the second upload below can only get its pixels
    // from the file.
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(Uploads(*texture), std::vector<std::string>{UploadArguments(*texture, "512, 16, 8, 4, 1, 1, 0, 0")});

    // The bulk reload unloads it and the file's read uploads the pixels again.
    Device().ClearCalls();
    texture->UnloadFromGfxDevice(false);
    texture->UploadToGfxDevice();
    EXPECT_EQ(Uploads(*texture), std::vector<std::string>{UploadArguments(*texture, "512, 16, 8, 4, 1, 1, 0, 0")});
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadBaked);
    EXPECT_TRUE(texture->GetBakedData().empty());
}

// With the shader system running for a shader of two texture properties.
class ProceduralTextureShaderTest : public ProceduralTextureTest
{
protected:
    void SetUp() override
    {
        ProceduralTextureTest::SetUp();
        ShaderKit::InitShaderKit();
    }
    // The objects go first, while the shader system they were made under is still running.
    void TearDown() override
    {
        DestroyAll();
        ShaderKit::CleanupShaderKit();
        ProceduralTextureTest::TearDown();
    }
};

TEST_F(ProceduralTextureShaderTest, CloneShowsTheSameOutputAndTakesOverTheMaterialsProperties)
{
    // The shader needs two texture properties: one shows the original and must change, the other
    // does not and must stay.
    Shader* shader = CreateObjectFromCode<Shader>();
    Track(*shader);
    shader->SetScript("Shader \"Test/Procedural\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} "
                      "_BumpMap (\"Bump\", 2D) = \"bump\" {} } SubShader { Pass { Color (1,1,1,1) } } }");
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& original = MakeTexture(kCheckerOutput);
    original.SetName("Checker");
    original.SetOutputType(3);
    original.SetAlphaSource(5);
    // The two halves differ, so a copy that was cut to 32 bits or swapped would be noticed.
    original.SetAlphaSourceUID(0x0000000B00000007ull);
    original.SetAlphaSourceIsGrayscale(false);
    original.SetMipmaps(2);
    original.SetUsageMode(4);
    original.SetColorSpace(1);
    ProceduralMaterial& material = MakeMaterial(&package, "Bricks", {&original}, BricksInputs(), 0,
                                                kProceduralLoadNothing);
    material.SetShader(shader);
    const int mainTex = FastPropertyName("_MainTex").index;
    const int bumpMap = FastPropertyName("_BumpMap").index;
    material.SetTexture(mainTex, &original);
    // The entries looked up after the integration are reached through this pointer without another
    // check.
    ASSERT_NE(material.GetPropertiesIfBuilt(), nullptr);

    ProceduralTexture* clone = original.CloneForMaterial(material);
    ASSERT_NE(clone, nullptr);
    Track(*clone);
    EXPECT_EQ(clone->GetMaterialPointer(), &material);
    EXPECT_EQ(clone->GetMaterialReference().GetInstanceID(), material.GetInstanceID());
    EXPECT_EQ(clone->GetSubstanceTextureUID(), original.GetSubstanceTextureUID());
    EXPECT_EQ(clone->GetOutputType(), 3);
    EXPECT_EQ(clone->GetAlphaSource(), 5);
    EXPECT_EQ(clone->GetAlphaSourceUID(), 0x0000000B00000007ull);
    EXPECT_FALSE(clone->GetAlphaSourceIsGrayscale());
    EXPECT_EQ(clone->GetMipmaps(), 2);
    EXPECT_EQ(clone->GetFormat(), 1);
    EXPECT_EQ(clone->GetTextureFormat(), original.GetTextureFormat());
    // The clone remembers which texture it replaces; the material's entry still holds that ID
    // until the first integration.
    EXPECT_EQ(clone->GetPreviousTextureID(), original.GetTextureID());
    EXPECT_STREQ(clone->GetName(), "Checker");
    EXPECT_EQ(clone->GetUsageMode(), 4);
    EXPECT_EQ(clone->GetStoredColorSpace(), 1);
    // Still set here, because cloning alone changes nothing in the material; the first integration
    // clears it.
    EXPECT_NE(clone->GetFlags() & ProceduralTexture::kFlagRepointMaterial, 0u);

    // Its first integration shows it where the original was shown.
    ProceduralOutputImage image = MakeOutput(4, 4, 1, kTexFormatRGBA32);
    clone->IntegrateOutput(image);
    Free(image);
    EXPECT_EQ(clone->GetFlags() & ProceduralTexture::kFlagRepointMaterial, 0u);
    const ShaderKit::TexEnv* shown = material.GetPropertiesIfBuilt()->GetTexEnv(mainTex);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->assignedTexture, clone->GetTextureID());
    const ShaderKit::TexEnv* bump = material.GetPropertiesIfBuilt()->GetTexEnv(bumpMap);
    ASSERT_NE(bump, nullptr);
    // This property never showed the original, so taking over must leave it alone.
    EXPECT_NE(bump->assignedTexture, clone->GetTextureID());
}

TEST_F(ProceduralTextureTest, TextureOutlivingItsMaterialLeavesTheQueueAlone)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& material = MakeMaterial(&package, "Bricks", {&texture}, BricksInputs());
    EXPECT_EQ(texture.GetMaterialPointer(), &material);
    DestroyObjectChecked(&material);
    // The texture's pointer is stale now; its destruction must not follow it.
    DestroyObjectChecked(&texture);
    // A link still counted here would refer to objects that are gone.
    EXPECT_EQ(Queue().GetLinkPendingCount(), 0u);
}
} // namespace
