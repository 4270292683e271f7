// Textures built from PNG sources: what the engine reads back from the file,
// dump and build agreeing byte for byte, and every refused description.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentTextureTests
{
// The 4x2 source, file rows top first: (x + 1) * 40 red, row 0 green 200 / row 1 green 20,
// blue 7, alpha 100 + x.
ColorRGBA32 SourcePixel(int x, int fileRow)
{
    // The four channels differ in every pixel, so a swapped channel order shows up: the last pixel
    // of file row 1 is (160, 20, 7, 103).
    return ColorRGBA32(UInt8((x + 1) * 40), UInt8(fileRow == 0 ? 200 : 20), 7, UInt8(100 + x));
}

// Draws a PNG from a function of column and file row, so that callers describe the picture as the
// file shows it, top row first.
void WritePNG(const EngineString& path, int width, int height, ColorRGBA32 (*pixel)(int, int))
{
    Image image(width, height, kTexFormatRGBA32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // With a height of 2, memory row 0 asks for file row 1 and memory row 1 for file row
            // 0.
            const ColorRGBA32 c = pixel(x, height - 1 - y); // images are bottom row first
            UInt8* at = image.GetData() + y * image.GetRowBytes() + x * 4;
            at[0] = c.r, at[1] = c.g, at[2] = c.b, at[3] = c.a;
        }
    // A failed ASSERT returns from this function alone. The suite's setup goes on, and tests that
    // use the file then fail too.
    ASSERT_TRUE(WriteImageToPNGFile(image, path));
}

// A solid face of cube face n.
template<int n> ColorRGBA32 FacePixel(int, int)
{
    // The index is a template argument because WritePNG takes a plain function pointer, which can
    // carry no state. Face 3 is (120, 135, 30), and up to face 5 the values stay within a byte.
    return ColorRGBA32(UInt8(n * 40), UInt8(255 - n * 40), UInt8(n * 10), 255);
}

// Cuts the bytes into the blocks of 102400 that OpenFileFromMemory takes. The result points into
// the vector and copies nothing, so the vector must outlive it and must not be resized. An empty
// vector gives no blocks.
std::vector<void*> BlocksOf(std::vector<UInt8>& bytes)
{
    std::vector<void*> blocks;
    for (size_t at = 0; at < bytes.size(); at += 102400)
        blocks.push_back(bytes.data() + at);
    return blocks;
}

// BuildAndOpen fills m_Bytes and opens it in the manager, Load fetches objects and notes them for
// deletion, and ExpectEngineWritesTheSameBytes closes the circle by writing them out again. The
// source images are shared by the suite, while the manager and the loaded objects belong to one
// test.
class ContentTextureTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The engine is started before the images are made, as WritePNG already uses its image and
        // file code.
        StartContentTestEngine();
        s_Folder = new TemporaryFolder("content-textures");
        const EngineString& folder = s_Folder->Path();
        WritePNG(AppendPathName(folder, "source.png"), 4, 2, &SourcePixel);
        WritePNG(AppendPathName(folder, "face0.png"), 4, 4, &FacePixel<0>);
        WritePNG(AppendPathName(folder, "face1.png"), 4, 4, &FacePixel<1>);
        WritePNG(AppendPathName(folder, "face2.png"), 4, 4, &FacePixel<2>);
        WritePNG(AppendPathName(folder, "face3.png"), 4, 4, &FacePixel<3>);
        WritePNG(AppendPathName(folder, "face4.png"), 4, 4, &FacePixel<4>);
        WritePNG(AppendPathName(folder, "face5.png"), 4, 4, &FacePixel<5>);
        // Twice as wide as the faces, for the refusals of cube faces that differ in size or are
        // not square.
        WritePNG(AppendPathName(folder, "wide.png"), 8, 4, &FacePixel<1>);
        const char garbage[] = "not an image at all";
        WriteBytesToFile(garbage, sizeof(garbage), AppendPathName(folder, "garbage.png"));
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    void SetUp() override
    {
        // Set for each test and not once for the suite, because TearDown changes it and one test
        // points it elsewhere.
        SetContentSourceFolder(s_Folder->Path());
        m_Manager = std::make_unique<PathNamePersistentManager>(2);
    }
    void TearDown() override
    {
        // Deletes what went through Load. An object that came in only as a reference of another is
        // not in this list, so a test has to Load it as well to have it removed.
        for (Object* object : m_Loaded)
            DeleteObject(object);
        m_Manager.reset();
        SetContentSourceFolder("");
    }

    // Builds the description (expecting success) and opens the bytes as path.
    bool BuildAndOpen(const EngineString& description, const EngineString& path)
    {
        // Each error becomes a test failure of its own, so the log tells why a build failed.
        // Errors beside a successful build fail the test too.
        std::vector<EngineString> errors;
        const bool built = BuildSerializedFileInMemory(description, m_Bytes, &errors);
        for (const EngineString& e : errors)
            ADD_FAILURE() << e;
        if (!built)
            return false;
        // Bytes and blocks are kept as members because the manager still reads from them when Load
        // is called, after this function has returned.
        m_Blocks = BlocksOf(m_Bytes);
        return m_Manager->OpenFileFromMemory(path, m_Blocks.data(), 0, UInt32(m_Bytes.size()));
    }
    template<class T> T* Load(const EngineString& path, SInt32 localIdentifier)
    {
        Object* object = m_Manager->ReadObject(m_Manager->GetInstanceIDFromPathAndFileID(path, localIdentifier));
        // A test may load the same object several times, for instance by hand and again in
        // ExpectEngineWritesTheSameBytes. It is noted once, so that TearDown does not delete it
        // twice.
        if (object != nullptr && std::find(m_Loaded.begin(), m_Loaded.end(), object) == m_Loaded.end())
            m_Loaded.push_back(object);
        // The cast comes after the object is noted, so one of an unexpected class gives null here
        // but is still deleted.
        return dynamic_cast<T*>(object);
    }

    // The objects as the engine read them, written again by their own transfer: the builder's
    // bytes exactly.
    void ExpectEngineWritesTheSameBytes(const EngineString& path, const std::vector<SInt32>& localIdentifiers)
    {
        // Pairs each object with its old local identifier, so that the new file can number them
        // alike. The whole file is compared, so the list has to name each object in it. Its order
        // may differ from the description's: the cubemap test describes 2 before 1 and passes 1
        // before 2.
        std::vector<ContentLiveObject> objects;
        for (SInt32 local : localIdentifiers)
        {
            Object* object = Load<Object>(path, local);
            // Leaves this helper only. The calling test carries on with its next statement.
            ASSERT_NE(object, nullptr) << local;
            objects.push_back({local, object});
        }
        std::vector<UInt8> written;
        ASSERT_TRUE(BuildSerializedFileFromObjects(objects, {}, written));
        EXPECT_EQ(written, m_Bytes);
    }

    static TemporaryFolder* s_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    // Objects to delete in TearDown, without duplicates.
    std::vector<Object*> m_Loaded;
    // The built file. m_Blocks points into it, so it must not change while the manager has the
    // file open.
    std::vector<UInt8> m_Bytes;
    std::vector<void*> m_Blocks;
};
TemporaryFolder* ContentTextureTest::s_Folder = nullptr;

// One texture format to build, with the function that turns a source pixel into the bytes expected
// in the texture.
struct FormatCase
{
    const char* name;
    // Pasted into the JSON as it stands, so a name brings its own quotes and a number has none.
    const char* format; // as the description gives it
    TextureFormat expected;
    bool mipmaps;
    // The stored bytes of a texel made from the source pixel.
    std::vector<UInt8> (*expect)(ColorRGBA32 source);
};

std::vector<UInt8> AsRGBA32(ColorRGBA32 c)
{
    return {c.r, c.g, c.b, c.a};
}
// Alpha comes first: the source pixel (40, 200, 7, 100) is stored as 100, 40, 200, 7.
std::vector<UInt8> AsARGB32(ColorRGBA32 c)
{
    return {c.a, c.r, c.g, c.b};
}
std::vector<UInt8> AsRGB24(ColorRGBA32 c)
{
    return {c.r, c.g, c.b};
}
// Keeps the alpha alone, so (40, 200, 7, 100) becomes the single byte 100.
std::vector<UInt8> AsAlpha8(ColorRGBA32 c)
{
    return {c.a};
}

class ContentTextureFormatTest : public ContentTextureTest, public testing::WithParamInterface<FormatCase>
{
};

TEST_P(ContentTextureFormatTest, PngBecomesTheTextureTheEngineReadsBack)
{
    const FormatCase& c = GetParam();
    // The filter mode and the name are given as fields beside the PNG keys, which shows that both
    // kinds of key reach the same texture.
    const EngineString description = EngineString(R"({"objects": [{"class": "Texture2D", "id": 3, "png": "source.png", )") +
                                     "\"format\": " + c.format + ", \"mipmaps\": " + (c.mipmaps ? "true" : "false") +
                                     R"(, "fields": {"m_Name": "made", "m_TextureSettings": {"m_FilterMode": 0}}}]})";
    ASSERT_TRUE(BuildAndOpen(description, "content/textures.assets"));
    Texture2D* texture = Load<Texture2D>("content/textures.assets", 3);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), EngineString("made"));
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_EQ(texture->GetTextureFormat(), c.expected);
    EXPECT_EQ(texture->GetImageCount(), 1);
    EXPECT_EQ(texture->HasMipMap(), c.mipmaps);
    // A 4x2 image halves to 2x1 and then to 1x1, the shorter side staying at 1, which makes three
    // levels.
    EXPECT_EQ(texture->CountDataMipmaps(), c.mipmaps ? 3 : 1);
    // With mipmaps the size covers the whole chain, 8 + 2 + 1 = 11 texels, and without them the 8
    // texels of the source.
    EXPECT_EQ(texture->GetCompleteImageSize(), c.mipmaps ? CalculateImageMipMapSize(4, 2, c.expected)
                                                         : ComputeImageByteSize(4, 2, c.expected));
    const int bytesPerPixel = GetBytesFromTextureFormat(c.expected);
    for (int level = 0; level < texture->CountDataMipmaps(); ++level)
    {
        ImageView view;
        // Views one level of image 0, the only image of a Texture2D.
        ASSERT_TRUE(texture->GetImageView(view, 0, level));
        for (int y = 0; y < view.GetHeight(); ++y)
            for (int x = 0; x < view.GetWidth(); ++x)
            {
                // Level 0 is the source, its top row last; level 1 (2x1) averages 2x2 blocks:
                // red (80x + 60), green 110, blue 7, alpha 100.5 + 2x (rounded either way).
                ColorRGBA32 source = level == 0 ? SourcePixel(x, 1 - y)
                                                : ColorRGBA32(UInt8(80 * x + 60), 110, 7, UInt8(100 + 2 * x));
                // At level 1, texel 1 covers source columns 2 and 3. Red is (120 + 160) / 2 = 140,
                // green (200 + 20) / 2 = 110, and alpha 102.5, which is written here as 102.
                const std::vector<UInt8> want = c.expect(source);
                const UInt8* got = static_cast<const UInt8*>(view.GetData()) + y * view.GetRowBytes() +
                                   x * bytesPerPixel;
                // The 1x1 level still has to give a view, but its colour is not compared.
                if (level > 1)
                    continue; // the smaller levels are the same filter again
                // The source level must match exactly. Level 1 may be off by one, because an
                // average such as 100.5 can be stored as 100 or 101.
                for (int b = 0; b < bytesPerPixel; ++b)
                    EXPECT_NEAR(got[b], want[b], level == 0 ? 0 : 1)
                        << "level " << level << " texel (" << x << ", " << y << ") byte " << b;
            }
    }

    // The texture is the file's one object, so its identifier alone accounts for the whole file.
    ExpectEngineWritesTheSameBytes("content/textures.assets", {3});
    // The dump of the built file builds back to the same bytes.
    EngineString dumped;
    ASSERT_TRUE(DumpSerializedFileBytes(m_Bytes.data(), m_Bytes.size(), dumped));
    std::vector<UInt8> rebuilt;
    ASSERT_TRUE(BuildSerializedFileInMemory(dumped, rebuilt));
    EXPECT_EQ(rebuilt, m_Bytes);
}

// The ARGB32 case gives its format as a number, the others by name. The names passed at the end
// become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, ContentTextureFormatTest,
    testing::Values(FormatCase{"RGBA32Mipmapped", "\"RGBA32\"", kTexFormatRGBA32, true, &AsRGBA32},
                    FormatCase{"ARGB32ByNumber", "5", kTexFormatARGB32, false, &AsARGB32},
                    FormatCase{"RGB24Mipmapped", "\"RGB24\"", kTexFormatRGB24, true, &AsRGB24},
                    FormatCase{"Alpha8", "\"Alpha8\"", kTexFormatAlpha8, false, &AsAlpha8}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(ContentTextureTest, DefaultsAreRGBA32WithMipmaps)
{
    // Neither "format" nor "mipmaps" is given, so the checks below see the builder's own choice.
    ASSERT_TRUE(BuildAndOpen(R"({"objects": [{"class": "Texture2D", "id": 1, "png": "source.png"}]})",
                             "content/default.assets"));
    Texture2D* texture = Load<Texture2D>("content/default.assets", 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(texture->HasMipMap());
}

TEST_F(ContentTextureTest, AbsolutePathsIgnoreTheSourceFolder)
{
    const EngineString path = AppendPathName(s_Folder->Path(), "source.png");
    // Replaces the fixture's folder with one that holds no images, so the build can succeed only
    // by using the path as given.
    SetContentSourceFolder("/nonexistent");
    ASSERT_TRUE(BuildAndOpen(R"({"objects": [{"class": "Texture2D", "id": 1, "png": ")" + path + "\"}]}",
                             "content/absolute.assets"));
    EXPECT_NE(Load<Texture2D>("content/absolute.assets", 1), nullptr);
}

TEST_F(ContentTextureTest, CubemapFromSixFacesKeepsThemInOrderWithTheirSources)
{
    // The 2 in "m_SourceTextures" is the local identifier of the texture in the same file. The
    // cubemap's pixels come from its own "png" list, whose order is the order of the faces.
    ASSERT_TRUE(BuildAndOpen(R"({"objects": [
        {"class": "Texture2D", "id": 2, "png": "face0.png"},
        {"class": "Cubemap", "id": 1, "format": "RGB24", "mipmaps": true,
         "png": ["face0.png", "face1.png", "face2.png", "face3.png", "face4.png", "face5.png"],
         "fields": {"m_Name": "sky", "m_SourceTextures": [2, null, null, null, null, null]}}]})",
                             "content/cube.assets"));
    Cubemap* cube = Load<Cubemap>("content/cube.assets", 1);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetName(), EngineString("sky"));
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDataWidth(), 4);
    EXPECT_EQ(cube->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(cube->CountDataMipmaps(), 3);
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(cube->GetSourceTextures().size(), 6u);
    EXPECT_EQ(cube->GetSourceTextures()[0].GetInstanceID(), m_Manager->GetInstanceIDFromPathAndFileID("content/cube.assets", 2));
    // Each face is its own instantiation of the template, so a table of function pointers lets the
    // loop pick one by index. Face 4, for example, must be (160, 95, 40).
    ColorRGBA32 (*const faces[6])(int, int) = {&FacePixel<0>, &FacePixel<1>, &FacePixel<2>,
                                               &FacePixel<3>, &FacePixel<4>, &FacePixel<5>};
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 3; ++level)
        {
            ImageView view;
            ASSERT_TRUE(cube->GetImageView(view, face, level));
            const ColorRGBA32 want = faces[face](0, 0); // solid faces: every level the same colour
            const UInt8* got = view.GetData();
            // RGB24 stores three bytes per texel and no alpha. The first texel of each level is
            // enough because the faces are solid.
            EXPECT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b) << "face " << face << " level " << level;
        }
    // Names both objects of the file. This also loads texture 2 through Load, so TearDown deletes
    // it along with the cubemap.
    ExpectEngineWritesTheSameBytes("content/cube.assets", {1, 2});
}

TEST_F(ContentTextureTest, LightmapSettingsNameTheTexturesOfTheirFile)
{
    // The second lightmap entry leaves out its indirect texture, and neither entry names a third
    // one, so the checks below also cover references that the description omits.
    ASSERT_TRUE(BuildAndOpen(R"({"objects": [
        {"class": "Texture2D", "id": 2, "png": "source.png", "mipmaps": false},
        {"class": "Texture2D", "id": 3, "png": "face1.png"},
        {"class": "LightmapSettings", "id": 1, "fields": {"m_LightmapsMode": 2, "m_UseDualLightmapsInForward": true,
         "m_Lightmaps": [{"m_Lightmap": 2, "m_IndirectLightmap": 3}, {"m_Lightmap": 3}]}}]})",
                             "content/lightmaps.assets"));
    LightmapSettings* settings = Load<LightmapSettings>("content/lightmaps.assets", 1);
    ASSERT_NE(settings, nullptr);
    // The settings' load resolved the textures for their ID cache: they go with the test.
    ASSERT_NE(Load<Texture2D>("content/lightmaps.assets", 2), nullptr);
    // Loaded for the sake of m_Loaded, as the pointers themselves are not used.
    ASSERT_NE(Load<Texture2D>("content/lightmaps.assets", 3), nullptr);
    EXPECT_EQ(settings->GetLightmapsMode(), 2);
    EXPECT_FALSE(settings->UseDualLightmapsInForward()); // the flag counts in mode 1 only
    ASSERT_EQ(settings->GetLightmaps().size(), 2u);
    // The settings hold instance IDs, so the file's local identifiers 2 and 3 are translated
    // before they are compared.
    const SInt32 second = m_Manager->GetInstanceIDFromPathAndFileID("content/lightmaps.assets", 2);
    const SInt32 third = m_Manager->GetInstanceIDFromPathAndFileID("content/lightmaps.assets", 3);
    EXPECT_EQ(settings->GetLightmaps()[0].m_Lightmap.GetInstanceID(), second);
    EXPECT_EQ(settings->GetLightmaps()[0].m_IndirectLightmap.GetInstanceID(), third);
    EXPECT_EQ(settings->GetLightmaps()[1].m_Lightmap.GetInstanceID(), third);
    // An omitted reference reads back as null, which has instance ID 0.
    EXPECT_EQ(settings->GetLightmaps()[1].m_IndirectLightmap.GetInstanceID(), 0);
    EXPECT_EQ(settings->GetLightmaps()[0].thirdLightmap.GetInstanceID(), 0);

    ExpectEngineWritesTheSameBytes("content/lightmaps.assets", {1, 2, 3});
    EngineString dumped;
    ASSERT_TRUE(DumpSerializedFileBytes(m_Bytes.data(), m_Bytes.size(), dumped));
    // The dump must give the nested field by its name, and the rebuild below shows that its value
    // survives as well.
    EXPECT_NE(dumped.find("\"m_IndirectLightmap\""), EngineString::npos) << dumped;
    std::vector<UInt8> rebuilt;
    ASSERT_TRUE(BuildSerializedFileInMemory(dumped, rebuilt));
    EXPECT_EQ(rebuilt, m_Bytes);
}

// One description that the builder must refuse, with a part of the message it must give.
struct RefusedCase
{
    const char* name;
    // Inserted after "id": 1 and a comma and before the closing brace, so it starts with a key and
    // ends without a comma.
    const char* object; // the object's keys after class and id
    const char* className;
    const char* message; // part of the one error
};

class ContentTextureRefusedTest : public ContentTextureTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(ContentTextureRefusedTest, IsReportedAndNothingIsWritten)
{
    const RefusedCase& c = GetParam();
    // A negative class ID means that the class is unknown here. The build would then fail for that
    // reason and not for the one under test, so the case is skipped.
    if (StringToClassID(c.className) < 0)
        GTEST_SKIP() << c.className << " is not registered in this build";
    const EngineString description =
        EngineString(R"({"objects": [{"class": ")") + c.className + R"(", "id": 1, )" + c.object + "}]}";
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    LogCapture log;
    EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors));
    // A refused description must leave no partial file behind in the output.
    EXPECT_TRUE(bytes.empty());
    // An ASSERT, because errors[0] is read next.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(c.message), EngineString::npos) << errors[0];
}

// The cube cases fail at different steps. Five paths are too few. With "wide.png" as the third
// face, the 8x4 size is compared with the first face's 4x4. Six wide faces agree with each other
// and get past that comparison, so it is the texture that refuses them for not being square.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTextureRefusedTest,
    testing::Values(
        RefusedCase{"MissingFile", R"("png": "absent.png")", "Texture2D", "cannot read"},
        RefusedCase{"NotAPng", R"("png": "garbage.png")", "Texture2D", "is not a PNG"},
        RefusedCase{"CompressedFormat", R"("png": "source.png", "format": "DXT5")", "Texture2D",
                    "\"format\" must be one of"},
        RefusedCase{"FloatFormat", R"("png": "source.png", "format": 6)", "Texture2D", "\"format\" must be one of"},
        RefusedCase{"MipmapsNotBool", R"("png": "source.png", "mipmaps": 3)", "Texture2D",
                    "\"mipmaps\" must be true or false"},
        RefusedCase{"FormatWithoutPng", R"("format": "RGB24")", "Texture2D", "need \"png\""},
        RefusedCase{"PngAsArray", R"("png": ["source.png"])", "Texture2D", "\"png\" must be a path"},
        RefusedCase{"PngAndData", R"("png": "source.png", "data": "00")", "Texture2D", "not both"},
        RefusedCase{"NotATexture", R"("png": "source.png")", "GameObject", "for Texture2D and Cubemap only"},
        RefusedCase{"CubeWithFiveFaces",
                    R"("png": ["face0.png", "face1.png", "face2.png", "face3.png", "face4.png"])", "Cubemap",
                    "six paths"},
        RefusedCase{"CubeFacesOfTwoSizes",
                    R"("png": ["face0.png", "face1.png", "wide.png", "face3.png", "face4.png", "face5.png"])",
                    "Cubemap", "is 8x4, the first face 4x4"},
        RefusedCase{"CubeNotSquare",
                    R"("png": ["wide.png", "wide.png", "wide.png", "wide.png", "wide.png", "wide.png"])", "Cubemap",
                    "the texture refused 8x4 faces"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(ContentTextureTest, SeedsHoldTexturesTheEngineReads)
{
    TemporaryFolder folder("content-texture-seeds");
    // The return value has to be positive, so a run that writes no seeds stops the test here.
    ASSERT_GT(WriteSerializedFileSeeds(folder.Path()), 0);
    // These seeds are checked for existence alone. The Texture2D seed is opened and read below.
    for (const char* name : {"cubemap.assets", "lightmaps.assets", "volume-and-target.assets"})
        EXPECT_TRUE(IsFileCreated(AppendPathName(folder.Path(), name))) << name;
    const EngineString path = AppendPathName(folder.Path(), "texture2d.assets");
    ASSERT_TRUE(IsFileCreated(path));
    EngineString bytes;
    ASSERT_TRUE(ReadStringFromFile(&bytes, path));
    // Copied from the local string into the member, because the manager reads through m_Blocks
    // later and TearDown still works with the open file.
    m_Bytes.assign(bytes.begin(), bytes.end());
    m_Blocks = BlocksOf(m_Bytes);
    // The manager knows the file by this name and not by its place on disk, so the Load calls
    // below have to use the same one.
    ASSERT_TRUE(m_Manager->OpenFileFromMemory("seeds/texture2d.assets", m_Blocks.data(), 0, UInt32(m_Bytes.size())));
    // The size of 6x5 covers a texture whose sides are not powers of two, and the three rows use
    // three different pixel sizes.
    const struct
    {
        SInt32 id;
        int width, height;
        TextureFormat format;
    } expected[] = {{1, 8, 8, kTexFormatRGBA32}, {2, 6, 5, kTexFormatRGB24}, {3, 4, 2, kTexFormatAlpha8}};
    for (const auto& e : expected)
    {
        Texture2D* texture = Load<Texture2D>("seeds/texture2d.assets", e.id);
        ASSERT_NE(texture, nullptr) << e.id;
        EXPECT_EQ(texture->GetDataWidth(), e.width);
        EXPECT_EQ(texture->GetDataHeight(), e.height);
        EXPECT_EQ(texture->GetTextureFormat(), e.format);
        // The pixel data must have been loaded too, not just the size and format.
        EXPECT_NE(texture->GetRawImageData(), nullptr);
    }
}
} // namespace ContentTextureTests
