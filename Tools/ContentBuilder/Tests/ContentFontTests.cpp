// Fonts through the builder: a font file's bytes become the font's data,
// dump and build agree byte for byte, the bytes follow the font's type tree,
// the engine reads back what was described, and every refused description.
// Also the built-in font of the default resources, and a text mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Internal/ContentScripts.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"
#include "Tools/ContentBuilder/TypeTreeJson.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentFontTests
{
// The tests need these system fonts at exactly these absolute paths. The built-in font test also
// compares its data with kLiberationSans.
const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A failed read is recorded as a non-fatal failure that names the path, and the caller still gets
// the string. Callers therefore check the size before they compare contents.
EngineString FileBytes(const char* path)
{
    EngineString bytes;
    EXPECT_TRUE(ReadStringFromFile(&bytes, path)) << path;
    return bytes;
}

// The usual order in a test is BuildDumpAndOpen, then Load, then
// ExpectStoredBytesFollowTheTypeTree. The first leaves m_Bytes and m_Dump behind, and the last
// reads both, so it means nothing before a successful build. gtest makes a new instance for each
// test, so only s_Folder is shared.
class ContentFontTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once per suite, and the parameterized fixtures derived from this class are suites
        // of their own. Each of them makes a new folder in the same static pointer and removes it
        // again in TearDownTestSuite.
        StartContentTestEngine();
        s_Folder = new TemporaryFolder("content-fonts");
        const char garbage[] = "not a font at all";
        // sizeof counts the terminating zero, so the file is 17 characters plus one zero byte, 18
        // in all. TextAssetTakesItsTextFromAFile relies on that length.
        WriteBytesToFile(garbage, sizeof(garbage), AppendPathName(s_Folder->Path(), "garbage.ttf"));
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but gtest still calls TearDown. That
        // works with m_Loaded empty and m_Manager null.
        if (FindClassInfo(Font::kClassID) == nullptr)
            GTEST_SKIP() << "Font is not declared in this build";
        m_Manager = std::make_unique<PathNamePersistentManager>(2);
    }
    void TearDown() override
    {
        // Objects are deleted last loaded first, while the manager that read them still exists.
        for (auto it = m_Loaded.rbegin(); it != m_Loaded.rend(); ++it)
            DeleteObject(*it);
        // Dropped by hand because members are destroyed in reverse order of declaration: m_Blocks
        // and m_Bytes, which the manager was given by pointer, would otherwise go before it.
        m_Manager.reset();
        // The source folder outlives the fixture, so it is cleared here. Otherwise a relative path
        // in the next test would resolve against this test's folder.
        SetContentSourceFolder("");
    }

    // Builds (expecting success), checks that the dump builds the same bytes, opens them as path.
    bool BuildDumpAndOpen(const EngineString& description, const EngineString& path)
    {
        // The result goes to the member, not to a local, because the opened file and the later
        // type tree check both use these bytes.
        std::vector<EngineString> errors;
        const bool built = BuildSerializedFileInMemory(description, m_Bytes, &errors);
        // Every builder message becomes a test failure, even if the build itself returned true.
        for (const EngineString& e : errors)
            ADD_FAILURE() << e;
        if (!built)
            return false;
        // An alias for m_Dump, so the text remains available to the test after this method
        // returns.
        EngineString& text = m_Dump;
        EXPECT_TRUE(DumpSerializedFileBytes(m_Bytes.data(), m_Bytes.size(), text, &errors));
        // Shows that at least one object was dumped field by field. The check for one particular
        // object is in ExpectStoredBytesFollowTheTypeTree.
        EXPECT_NE(text.find("\"fields\""), EngineString::npos);
        std::vector<UInt8> again;
        // Here the dump serves as a description, with the source folder still set as it was for
        // the first build.
        EXPECT_TRUE(BuildSerializedFileInMemory(text, again, &errors));
        EXPECT_TRUE(again == m_Bytes) << "the dump builds other bytes";
        // The manager takes the file as a list of block pointers, one per 102400 bytes. A file of
        // 250000 bytes gives pointers at 0, 102400 and 204800, the last block holding 45200 bytes.
        // Pointers are appended without clearing the list, so call this once per test.
        for (size_t at = 0; at < m_Bytes.size(); at += 102400)
            m_Blocks.push_back(m_Bytes.data() + at);
        // The total size is passed along because the block list alone does not tell where the
        // last, shorter block ends.
        return m_Manager->OpenFileFromMemory(path, m_Blocks.data(), 0, UInt32(m_Bytes.size()));
    }
    // Turns path and local identifier into an instance ID and reads that object. The result is
    // null if nothing was read or if the object is of another class, so callers assert on it.
    template<class T> T* Load(const EngineString& path, SInt32 localIdentifier)
    {
        Object* object = m_Manager->ReadObject(m_Manager->GetInstanceIDFromPathAndFileID(path, localIdentifier));
        // An object is recorded once even if it is loaded twice, since TearDown would otherwise
        // delete it twice. Recording comes before the cast, so an object of the wrong class is
        // deleted too.
        if (object != nullptr && std::find(m_Loaded.begin(), m_Loaded.end(), object) == m_Loaded.end())
            m_Loaded.push_back(object);
        return dynamic_cast<T*>(object);
    }

    // The object's stored bytes walk its type tree exactly, and the walk's JSON gives them again.
    void ExpectStoredBytesFollowTheTypeTree(Object& object, SInt32 localIdentifier,
                                            const std::set<SInt32>& localIdentifiers)
    {
        // The ASSERT macros below leave only this helper. The calling test goes on, though it is
        // already marked as failed.
        rapidjson::Document dump;
        dump.Parse(m_Dump.c_str(), m_Dump.size());
        ASSERT_FALSE(dump.HasParseError());
        const rapidjson::Value* stored = FindDumped(dump, localIdentifier);
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(stored->HasMember("fields")) << "dumped as data";
        const size_t start = (*stored)["layout"]["offset"].GetUint(); // from the file start
        const size_t size = (*stored)["layout"]["size"].GetUint();
        // Checked before the iterators are formed, because a range past the end of m_Bytes would
        // be undefined behaviour.
        ASSERT_LE(start + size, m_Bytes.size());
        const std::vector<UInt8> bytes(m_Bytes.begin() + start, m_Bytes.begin() + start + size);

        // The tree is generated from the loaded object and not taken from the file, so this
        // compares the engine's own layout with what the builder stored.
        TypeTree tree;
        GenerateTypeTree(object, tree, kTransferSerializedFile);
        // The walk meets references to other objects, so the table has to know the file's local
        // identifiers. A font with object 2 as its texture is checked with {1, 2}.
        ContentReferenceTable table;
        table.SetFile({}, localIdentifiers);
        rapidjson::Document walked;
        size_t consumed = 0;
        EngineString problem;
        ASSERT_TRUE(TypeTreeBytesToJson(tree, bytes.data(), bytes.size(), nullptr, table, walked,
                                        walked.GetAllocator(), consumed, problem))
            << problem;
        // A tree that describes too few fields could still walk without an error and leave bytes
        // over. Equal sizes rule that out.
        EXPECT_EQ(consumed, bytes.size());
        std::vector<UInt8> rebuilt;
        std::vector<EngineString> errors;
        // The way back starts from the walked JSON, so a value that the JSON form rounds or drops
        // shows up as a byte difference.
        EXPECT_TRUE(TypeTreeJsonToBytes(tree, &walked, nullptr, nullptr, table, rebuilt, errors, "font"));
        EXPECT_TRUE(rebuilt == bytes) << "the type tree's bytes differ from the stored ones";
    }
    static const rapidjson::Value* FindDumped(const rapidjson::Value& dump, SInt32 localIdentifier)
    {
        // The returned pointer points into the dump and is valid only as long as that document.
        // Null means that no object has this identifier.
        for (const rapidjson::Value& object : dump["objects"].GetArray())
            if (object["id"].GetInt() == localIdentifier)
                return &object;
        return nullptr;
    }

    static TemporaryFolder* s_Folder;
    // Declared first, so the device exists before the manager and is destroyed after it.
    ScopedRecordingGfxDevice m_Device; // shaders and font textures reach the device when read
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<Object*> m_Loaded;
    // m_Blocks holds pointers into this vector, so it must not be resized or reassigned while the
    // manager has the file open.
    std::vector<UInt8> m_Bytes;
    EngineString m_Dump;
    std::vector<void*> m_Blocks;
};
TemporaryFolder* ContentFontTest::s_Folder = nullptr;

// The file and the pair of fontFile and sourceFolder must lead to the same font: the test reads
// its expected bytes from the first, the builder finds its input through the other two.
struct DynamicCase
{
    const char* name;
    const char* file;
    const char* fontFile; // as the description names it
    const char* sourceFolder;
    const char* family; // the data's, first of the names once loaded
};

// ContentFontTest already derives from testing::Test, so only the parameter interface is added
// here. TestWithParam would bring in a second Test base.
class ContentDynamicFontTest : public ContentFontTest, public testing::WithParamInterface<DynamicCase>
{
};

TEST_P(ContentDynamicFontTest, FontFileBecomesTheDataTheEngineReadsBack)
{
    const DynamicCase& c = GetParam();
    // Must come before the build, which resolves a relative fontFile against this folder. The
    // absolute case passes an empty folder.
    SetContentSourceFolder(c.sourceFolder);
    // The ascent and line spacing are exact in binary (14 + 31/64 and 18 + 51/128), so the checks
    // below can compare floats with EXPECT_EQ. The 2 in m_Texture is the local identifier of the
    // Texture2D next to it.
    const EngineString description = EngineString(R"({"objects": [
        {"class": "Font", "id": 1, "fontFile": ")") + c.fontFile + R"(", "fields": {"m_Name": "Sans",
         "m_ConvertCase": -2, "m_FontSize": 16, "m_FontNames": ["Arial", "Helvetica"], "m_Ascent": 14.484375,
         "m_LineSpacing": 18.3984375, "m_DefaultStyle": 1, "m_FontRenderingMode": 2, "m_Texture": 2}},
        {"class": "Texture2D", "id": 2, "size": [256, 256], "format": "Alpha8", "mipmaps": false}]})";
    ASSERT_TRUE(BuildDumpAndOpen(description, "dynamic-font.assets"));
    Font* font = Load<Font>("dynamic-font.assets", 1);
    Texture2D* texture = Load<Texture2D>("dynamic-font.assets", 2);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    const EngineString data = FileBytes(c.file);
    // Fatal on purpose: the three-iterator std::equal below takes its length from the file's bytes
    // and would read past the end of shorter font data.
    ASSERT_EQ(font->GetFontData().size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), font->GetFontData().begin()));
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->GetFontSize(), 16);
    // Loading puts the family found in the font data ahead of the two described names, which makes
    // three.
    EXPECT_EQ(font->GetFontNames(), (std::vector<EngineString>{c.family, "Arial", "Helvetica"}));
    EXPECT_EQ(font->GetAscent(), 14.484375f);
    EXPECT_EQ(font->GetLineSpacing(0), 18.3984375f);
    EXPECT_EQ(font->GetDefaultStyle(), 1u);
    EXPECT_EQ(font->GetFontRenderingMode(), 2);
    // The reference by local identifier has to resolve to the very texture that was loaded as
    // object 2.
    EXPECT_EQ(font->GetTexture().GetInstanceID(), texture->GetInstanceID());
    // No m_CharacterRects were described, and loading the font data must not add any.
    EXPECT_TRUE(font->GetCharacterInfo().empty());
    ExpectStoredBytesFollowTheTypeTree(*font, 1, {1, 2});
    rapidjson::Document dump;
    dump.Parse(m_Dump.c_str(), m_Dump.size());
    const rapidjson::Value& names = (*FindDumped(dump, 1))["fields"]["m_FontNames"];
    ASSERT_EQ(names.Size(), 2u); // as described: the family is added at load
    EXPECT_STREQ(names[0].GetString(), "Arial");
}

// One case names the font by absolute path without a source folder, the other by bare file name
// inside one. The lambda supplies the test names, which gtest wants unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ContentDynamicFontTest,
                         testing::Values(DynamicCase{"LiberationAbsolute", kLiberationSans, kLiberationSans, "", "Liberation Sans"},
                                         DynamicCase{"DejaVuRelative", kDejaVuBold, "DejaVuSans-Bold.ttf",
                                                     "/usr/share/fonts/truetype/dejavu", "DejaVu Sans"}),
                         [](const testing::TestParamInfo<DynamicCase>& info) { return std::string(info.param.name); });

TEST_F(ContentFontTest, StaticFontKeepsItsEntriesAndKerning)
{
    // The two kerning pairs are written differently on purpose, one with "first" and "second" keys
    // and one as plain arrays. Both forms must be accepted, hence the two kerning values expected
    // below.
    const EngineString description = R"({"objects": [
        {"class": "Font", "id": 1, "fields": {"m_Name": "Pixel", "m_FontSize": 12, "m_AsciiStartOffset": 32,
         "m_Kerning": 0.5, "m_LineSpacing": 14, "m_PixelScale": 0.25, "m_ConvertCase": 1,
         "m_CharacterRects": [
           {"index": 33, "uv": {"x": 0, "y": 0.5, "width": 0.25, "height": 0.5},
            "vert": {"x": 1, "y": -2, "width": 8, "height": -10}, "width": 9, "flipped": false},
           {"index": 300, "uv": {"x": 0.5, "y": 0, "width": 0.25, "height": 0.25},
            "vert": {"x": 0, "y": 0, "width": 4, "height": -4}, "width": 5, "flipped": true}],
         "m_KerningValues": [[{"first": 65, "second": 86}, -1.5], [[84, 111], -2]]}}]})";
    ASSERT_TRUE(BuildDumpAndOpen(description, "static-font.assets"));
    Font* font = Load<Font>("static-font.assets", 1);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->IsDynamic());
    ASSERT_EQ(font->GetCharacterInfo().size(), 2u);
    EXPECT_TRUE(font->GetCharacterInfo()[1].flipped);
    EXPECT_EQ(font->GetAdvanceWidth('A', 0, 0), 4.5f); // 'A' - 32 = 33, 9 x 0.5
    EXPECT_EQ(font->GetKerningValues().size(), 2u);
    EXPECT_TRUE(font->GetFontData().empty());
    ExpectStoredBytesFollowTheTypeTree(*font, 1, {1});
    // A static font is read as it was written.
    std::vector<UInt8> written;
    // The dynamic font test has no such check: there the loaded font carries one name more than
    // the file, so its state is no longer the stored one.
    ASSERT_TRUE(BuildSerializedFileFromObjects({{1, font}}, {}, written));
    EXPECT_TRUE(written == m_Bytes);
}

// FOLDER in a message stands for the temporary folder's path, which is known only at run time and
// is handed to the check by the test.
struct RefusedCase
{
    const char* name;
    const char* object; // the object's keys after class and id
    const char* className;
    const char* message; // the one error, after "object 1 (class): "
};

// A separate fixture, because a parameterized fixture has one parameter type and this one takes
// RefusedCase.
class ContentFontRefusedTest : public ContentFontTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(ContentFontRefusedTest, IsReportedAndNothingIsWritten)
{
    const RefusedCase& c = GetParam();
    // Relative names now resolve in the temporary folder, where garbage.ttf exists and absent.ttf
    // does not. That separates the unreadable file from the one with unusable contents.
    SetContentSourceFolder(s_Folder->Path());
    ExpectRefusedObject(c.className, c.object, c.message, s_Folder->Path());
}

// The wrong-owner cases name garbage.ttf, which exists but is no font, and still expect only the
// message about the class. An absolute path must appear in its message without the folder in
// front. A size of [0, 4] has the right form and fails on the value alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentFontRefusedTest,
    testing::Values(
        RefusedCase{"MissingFile", R"("fontFile": "absent.ttf")", "Font",
                    "cannot read the font file \"FOLDER/absent.ttf\""},
        RefusedCase{"MissingAbsoluteFile", R"("fontFile": "/nowhere/LiberationSans-Regular.ttf")", "Font",
                    "cannot read the font file \"/nowhere/LiberationSans-Regular.ttf\""},
        RefusedCase{"NotAFont", R"("fontFile": "garbage.ttf")", "Font",
                    "\"FOLDER/garbage.ttf\" is not a TrueType or OpenType file"},
        RefusedCase{"NotAPath", R"("fontFile": 3)", "Font", "\"fontFile\" must be a path"},
        RefusedCase{"EmptyPath", R"("fontFile": "")", "Font", "\"fontFile\" must be a path"},
        RefusedCase{"NotAFontObject", R"("fontFile": "garbage.ttf")", "Texture2D",
                    "\"fontFile\" belongs to a Font"},
        RefusedCase{"MissingTextFile", R"("textFile": "absent.json")", "TextAsset",
                    "cannot read the text file \"FOLDER/absent.json\""},
        RefusedCase{"TextFileNotAPath", R"("textFile": [])", "TextAsset", "\"textFile\" must be a path"},
        RefusedCase{"NotATextAsset", R"("textFile": "garbage.ttf")", "Font", "\"textFile\" belongs to a TextAsset"},
        RefusedCase{"SizeAndPng", R"("size": [4, 4], "png": "source.png")", "Texture2D",
                    "give either \"png\" or \"size\", not both"},
        RefusedCase{"SizeNotAPair", R"("size": [4])", "Texture2D", "\"size\" must be [width, height], both positive"},
        RefusedCase{"SizeZero", R"("size": [0, 4])", "Texture2D", "\"size\" must be [width, height], both positive"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A text asset's text from a file: the bytes as they are, the path relative to the description.
TEST_F(ContentFontTest, TextAssetTakesItsTextFromAFile)
{
    // The text comes from the same garbage.ttf that the font cases refuse. For a text asset
    // neither the extension nor the contents matter.
    SetContentSourceFolder(s_Folder->Path());
    ASSERT_TRUE(BuildDumpAndOpen(R"({"objects": [{"class": "TextAsset", "id": 1, "textFile": "garbage.ttf",
        "fields": {"m_Name": "notes"}}]})", "text-asset.assets"));
    TextAsset* asset = Load<TextAsset>("text-asset.assets", 1);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetName(), EngineString("notes"));
    // The explicit length keeps the file's final zero byte in the comparison. It makes 18
    // characters, where the plain literal would give 17.
    EXPECT_EQ(asset->GetScript(), EngineString("not a font at all", sizeof("not a font at all")));
}

// The default resources' font rows: the font over its material, shader and texture (the
// shader and material as dumped: their programs need a real device to load).
TEST_F(ContentFontTest, DefaultResourcesHoldTheBuiltinFont)
{
    const EngineString folder = VELMO_CONTENT_SHADERS;
    EngineString description;
    ASSERT_TRUE(ReadStringFromFile(&description, AppendPathName(folder, "DefaultResources.json")));
    // File names in DefaultResources.json are relative to the folder it lies in.
    SetContentSourceFolder(folder);
    ASSERT_TRUE(BuildDumpAndOpen(description, "default-resources.assets"));
    Font* font = Load<Font>("default-resources.assets", 10102);
    Texture2D* texture = Load<Texture2D>("default-resources.assets", 10103);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(font->GetName(), EngineString("Arial"));
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->GetFontSize(), 16);
    // Only "Arial" is described. The family in front of it comes from the font data at load, as in
    // the dynamic font test.
    EXPECT_EQ(font->GetFontNames(), (std::vector<EngineString>{"Liberation Sans", "Arial"}));
    // The font is named Arial, but its data must be the Liberation Sans file.
    const EngineString data = FileBytes(kLiberationSans);
    ASSERT_EQ(font->GetFontData().size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), font->GetFontData().begin()));
    // Compared by the instance ID that path and identifier give, so the test itself need not load
    // the material.
    EXPECT_EQ(font->GetMaterial().GetInstanceID(),
              m_Manager->GetInstanceIDFromPathAndFileID("default-resources.assets", 10100));
    EXPECT_EQ(font->GetTexture().GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetDataHeight(), 256);
    EXPECT_FALSE(texture->HasMipMap());
    // The font refers to its material and texture, so the table gets the identifiers of all four
    // font rows.
    ExpectStoredBytesFollowTheTypeTree(*font, 10102, {10100, 10101, 10102, 10103});

    rapidjson::Document dump;
    dump.Parse(m_Dump.c_str(), m_Dump.size());
    ASSERT_FALSE(dump.HasParseError());
    const rapidjson::Value* material = nullptr;
    const rapidjson::Value* shader = nullptr;
    // Picks out the two objects that are checked only in their dumped form. Both pointers point
    // into dump.
    for (const rapidjson::Value& object : dump["objects"].GetArray())
    {
        if (object["id"].GetInt() == 10100)
            material = &object;
        if (object["id"].GetInt() == 10101)
            shader = &object;
    }
    ASSERT_TRUE(material != nullptr && shader != nullptr);
    // The file keeps the one described name, against the two on the loaded font.
    const rapidjson::Value& names = (*FindDumped(dump, 10102))["fields"]["m_FontNames"];
    ASSERT_EQ(names.Size(), 1u);
    EXPECT_STREQ(names[0].GetString(), "Arial");
    EXPECT_STREQ((*material)["class"].GetString(), "Material");
    // Follows the chain from material 10100 to shader 10101, and below to texture 10103, the same
    // texture that the font itself refers to.
    EXPECT_EQ((*material)["fields"]["m_Shader"]["id"].GetInt(), 10101);
    const rapidjson::Value& textures = (*material)["fields"]["m_SavedProperties"]["m_TexEnvs"];
    ASSERT_EQ(textures.Size(), 1u);
    EXPECT_STREQ(textures[0]["first"]["name"].GetString(), "_MainTex");
    EXPECT_EQ(textures[0]["second"]["m_Texture"]["id"].GetInt(), 10103);
    EXPECT_STREQ((*shader)["class"].GetString(), "Shader");
    EXPECT_STREQ((*shader)["fields"]["m_Name"].GetString(), "GUI/Text Shader");
}
// A text mesh in a scene description: its fields as described, its font by
// local identifier, the stored bytes along its type tree, and the engine's
// own write of the loaded objects gives the built bytes again.
TEST_F(ContentFontTest, TextMeshComponentRoundTripsByteForByte)
{
    // SetUp checks only for Font, so this test has to check for its second class itself.
    if (FindClassInfo(TextMesh::kClassID) == nullptr)
        GTEST_SKIP() << "TextMesh is not declared in this build";
    // Mesh and game object refer to each other: m_GameObject names object 3, and the second number
    // of the m_Component pair names object 2. The color 4278255615 is 0xFF00FFFF, which from the
    // low byte up gives r 255, g 255, b 0, a 255.
    const EngineString description = R"({"objects": [
        {"class": "Font", "id": 1, "fields": {"m_Name": "Pixel", "m_FontSize": 12, "m_PixelScale": 0.5}},
        {"class": "TextMesh", "id": 2, "fields": {"m_GameObject": 3, "m_Text": "Wave 3 <b>go</b>",
         "m_OffsetZ": -0.5, "m_CharacterSize": 0.25, "m_LineSpacing": 1.5, "m_Anchor": 4, "m_Alignment": 1,
         "m_TabSize": 2, "m_FontSize": 24, "m_FontStyle": 1, "m_RichText": false, "m_Font": 1,
         "m_Color": {"rgba": 4278255615}}},
        {"class": "GameObject", "id": 3, "fields": {"m_Name": "Label", "m_Layer": 0, "m_Tag": 0,
         "m_IsActive": false, "m_Component": [[102, 2]]}}]})";
    ASSERT_TRUE(BuildDumpAndOpen(description, "text-mesh.assets"));
    TextMesh* textMesh = Load<TextMesh>("text-mesh.assets", 2);
    Font* font = Load<Font>("text-mesh.assets", 1);
    ASSERT_NE(textMesh, nullptr);
    ASSERT_NE(font, nullptr);
    GameObject* go = Load<GameObject>("text-mesh.assets", 3);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(textMesh->GetGameObject(), go);
    EXPECT_EQ(textMesh->GetText(), "Wave 3 <b>go</b>");
    EXPECT_EQ(textMesh->GetOffsetZ(), -0.5f);
    EXPECT_EQ(textMesh->GetCharacterSize(), 0.25f);
    EXPECT_EQ(textMesh->GetLineSpacing(), 1.5f);
    EXPECT_EQ(textMesh->GetAnchor(), 4);
    EXPECT_EQ(textMesh->GetAlignment(), 1);
    EXPECT_EQ(textMesh->GetTabSize(), 2.0f);
    EXPECT_EQ(textMesh->GetFontSize(), 24);
    EXPECT_EQ(textMesh->GetFontStyle(), 1);
    EXPECT_FALSE(textMesh->GetRichText());
    // Compares pointers: the mesh's reference and the separate Load must yield one and the same
    // font object.
    EXPECT_EQ(textMesh->GetFont(), font);
    EXPECT_EQ(textMesh->GetColor(), ColorRGBA32(255, 255, 0, 255)); // r in the low byte
    ExpectStoredBytesFollowTheTypeTree(*textMesh, 2, {1, 2, 3});
    std::vector<UInt8> written;
    // All three objects are passed under their described identifiers. The references are stored as
    // local identifiers, so other numbers would give other bytes.
    ASSERT_TRUE(BuildSerializedFileFromObjects({{1, font}, {2, textMesh}, {3, go}}, {}, written));
    EXPECT_TRUE(written == m_Bytes);
}
} // namespace ContentFontTests
