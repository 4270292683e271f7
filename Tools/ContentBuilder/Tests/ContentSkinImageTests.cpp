// The built-in skin's images drawn from their shapes, the descriptions that name them, and the built-in resources'
// skin as the engine reads it back: a GUISkin behaviour over the drawn textures and the built-in font.
#include <gtest/gtest.h>

#include <memory>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Internal/ContentSkinImages.h"
#include "Tools/ContentBuilder/Internal/ContentJsonFiles.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentSkinImageTests
{
// Holds one texel's channels as ints, so that a failed comparison prints numbers rather than
// characters. The defaulted operator== compares the four channels together.
struct Pixel
{
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};
// Sits in Pixel's own namespace, where googletest finds it by argument-dependent lookup when it
// prints a failed EXPECT_EQ.
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Reads one texel of an image with four bytes per pixel. There is no bounds check, so x and y must
// lie inside the image.
Pixel At(const Image& image, int x, int y)
{
    // Rows are stepped by GetRowBytes() rather than width * 4, so padding at a row's end would not
    // shift the result. Pixel (4, 7) is 7 strides plus 16 bytes in.
    const UInt8* p = image.GetData() + y * image.GetRowBytes() + x * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

// A syntax error is recorded as a test failure but does not stop the caller, which still receives
// the document.
rapidjson::Document Parse(const char* text)
{
    rapidjson::Document document;
    document.Parse<kContentJsonParseFlags>(text);
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// A 10x8 image with corners of radius 3: the corner pixels are outside the rounding, the pixel beside one fades,
// the straight edges and the rounding are outline and everything inside is fill.
TEST(ContentSkinImageTest, ShapesDrawAsRoundedRectanglesWithAOnePixelOutline)
{
    SkinImageShape shape;
    EngineString problem;
    ASSERT_TRUE(ParseSkinImageShape(
        Parse(R"({"size": [10, 8], "border": 3, "fill": [0, 0.2, 0.4, 0.6], "edge": [1, 1, 1, 1]})"), shape, problem))
        << problem;
    Image image;
    DrawSkinImage(shape, image);
    ASSERT_EQ(image.GetWidth(), 10);
    ASSERT_EQ(image.GetHeight(), 8);
    // The fill channels are the description's fractions of 255: 0.2 gives 51, 0.4 gives 102 and
    // 0.6 gives 153.
    const Pixel fill{0, 51, 102, 153}, edge{255, 255, 255, 255};
    struct Case
    {
        int x, y;
        Pixel expected;
    };
    // The rounding of the corner at (0, 0) is centred on (3, 3). The centre of pixel (0, 0) is
    // 3.54 away, beyond the radius, so its alpha is 0 though it keeps the edge's RGB. Pixel (1, 1)
    // is 2.12 away, within the one-pixel outline, and (2, 2) is 0.71 away, in the fill. The four
    // plain edge cases take one pixel from each straight side.
    for (const Case& c : {Case{0, 0, {255, 255, 255, 0}}, Case{9, 7, {255, 255, 255, 0}}, Case{5, 0, edge},
                          Case{0, 4, edge}, Case{9, 3, edge}, Case{4, 7, edge}, Case{1, 1, edge}, Case{2, 2, fill},
                          Case{5, 4, fill}, Case{7, 5, fill}})
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(At(image, c.x, c.y), c.expected);
    }
    // Beside the corner the outline is partly covered, neither transparent nor solid.
    const Pixel beside = At(image, 1, 0);
    // The centre of (1, 0) is 2.92 from (3, 3), just inside the radius of 3, so the border crosses
    // this pixel. Only the open range is checked, which leaves the exact coverage to the drawing
    // code.
    EXPECT_GT(beside.a, 0);
    EXPECT_LT(beside.a, 255);

    // No radius: square corners and no outline, the fill everywhere.
    shape.border = 0;
    // The shape still has its white edge colour here. Pixel (3, 0) lies in the top row, so it
    // would turn white if an outline were drawn without a radius.
    DrawSkinImage(shape, image);
    EXPECT_EQ(At(image, 0, 0), fill);
    EXPECT_EQ(At(image, 3, 0), fill);
}

TEST(ContentSkinImageTest, ShapesOutOfRangeAreRefusedNamingTheKey)
{
    struct Case
    {
        // The key is stored with its quotes, so the message has to name it as a JSON key and not
        // merely contain the word.
        const char* shape;
        const char* key;
    };
    // Each row breaks one rule. Border 4 on 8x6 fits the width, since 2 * 4 = 8, but not the
    // height of 6, so the smaller side decides. Fill 1.5 is above the channel range and the next
    // fill lacks its alpha. The last row is an array instead of an object, which is reported as a
    // missing size.
    for (const Case& c : {
             Case{R"({"border": 1, "fill": [0, 0, 0, 1], "edge": [0, 0, 0, 1]})", "\"size\""},
             Case{R"({"size": [0, 4], "border": 0, "fill": [0, 0, 0, 1], "edge": [0, 0, 0, 1]})", "\"size\""},
             Case{R"({"size": [300, 4], "border": 0, "fill": [0, 0, 0, 1], "edge": [0, 0, 0, 1]})", "\"size\""},
             Case{R"({"size": [8, 6], "border": 4, "fill": [0, 0, 0, 1], "edge": [0, 0, 0, 1]})", "\"border\""},
             Case{R"({"size": [8, 6], "border": -1, "fill": [0, 0, 0, 1], "edge": [0, 0, 0, 1]})", "\"border\""},
             Case{R"({"size": [8, 6], "border": 1, "fill": [0, 0, 1.5, 1], "edge": [0, 0, 0, 1]})", "\"fill\""},
             Case{R"({"size": [8, 6], "border": 1, "fill": [0, 0, 0], "edge": [0, 0, 0, 1]})", "\"fill\""},
             Case{R"({"size": [8, 6], "border": 1, "fill": [0, 0, 0, 1]})", "\"edge\""},
             Case{R"([8, 6])", "\"size\""},
         })
    {
        SCOPED_TRACE(c.shape);
        SkinImageShape shape;
        EngineString problem;
        EXPECT_FALSE(ParseSkinImageShape(Parse(c.shape), shape, problem));
        EXPECT_NE(problem.find(c.key), EngineString::npos) << problem;
    }
}

// BuildAndOpen turns a description into bytes and opens them in a persistent manager, and Load and
// IDOf then address the objects by their local identifiers. TearDown finds what to delete through
// the dump of the same build.
class ContentSkinTest : public testing::Test, public ContentRoundTrip
{
protected:
    static void SetUpTestSuite()
    {
        StartContentTestEngine();
        s_Folder = new TemporaryFolder("content-skin");
        const char skin[] = R"({"images": {"dot": {"size": [4, 4], "border": 2, "fill": [1, 0, 0, 1],
                                                     "edge": [0, 1, 0, 1]}}})";
        // The size leaves out the literal's terminating zero, so the file ends with the closing
        // brace of the JSON.
        WriteBytesToFile(skin, sizeof(skin) - 1, AppendPathName(s_Folder->Path(), "skin.json"));
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    // A fresh manager for each test lets them open different bytes under the same kPath.
    void SetUp() override { m_Manager = std::make_unique<PathNamePersistentManager>(2); }
    void TearDown() override
    {
        // Reading a behaviour loads what it references too: every loaded object of the file goes.
        if (m_Dump.IsObject() && m_Dump.HasMember("objects"))
            for (const rapidjson::Value& object : m_Dump["objects"].GetArray())
                if (Object* loaded = Object::IDToPointer(IDOf(object["id"].GetInt())))
                    DeleteObject(loaded);
        // The manager goes after the loop above, because IDOf asks it to translate the
        // identifiers.
        m_Manager.reset();
        // The source folder is set through a free function and would outlast the fixture, so it is
        // set again for whichever test comes next.
        SetContentSourceFolder("");
    }

    // Builds, round-trips and opens the description as kPath.
    bool BuildAndOpen(const EngineString& description)
    {
        if (!BuildAndDump(description))
            return false;
        // The manager takes the file as a table of blocks of 102400 bytes, the last of which may
        // be shorter: 250000 bytes give blocks at 0, 102400 and 204800. The pointers lead into
        // m_Bytes, which must not be resized while the file is open.
        for (size_t at = 0; at < m_Bytes.size(); at += 102400)
            m_Blocks.push_back(m_Bytes.data() + at);
        return m_Manager->OpenFileFromMemory(kPath, m_Blocks.data(), 0, UInt32(m_Bytes.size()));
    }
    // Gives null both when the object cannot be read and when it is of another class than T.
    template<class T> T* Load(SInt32 localIdentifier) { return dynamic_cast<T*>(m_Manager->ReadObject(IDOf(localIdentifier))); }
    // Turns an identifier local to the file into the instance ID of this process, the form in
    // which loaded references are compared.
    SInt32 IDOf(SInt32 localIdentifier) { return m_Manager->GetInstanceIDFromPathAndFileID(kPath, localIdentifier); }

    static constexpr const char* kPath = "content-skin.assets";
    static TemporaryFolder* s_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<void*> m_Blocks;
};
TemporaryFolder* ContentSkinTest::s_Folder = nullptr;

TEST_F(ContentSkinTest, ATextureTakesItsImageFromTheSkinFile)
{
    SetContentSourceFolder(s_Folder->Path());
    ASSERT_TRUE(BuildAndOpen(R"({"objects": [{"class": "Texture2D", "id": 1, "mipmaps": false,
        "skinImage": {"skin": "skin.json", "name": "dot"}, "fields": {"m_Name": "dot"}}]})"));
    Texture2D* texture = Load<Texture2D>(1);
    ASSERT_NE(texture, nullptr);
    // The description gives no size, so 4x4 can only come from the shape named "dot" in skin.json.
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 4);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_FALSE(texture->HasMipMap());
}

TEST_F(ContentSkinTest, BadSkinImageReferencesAreRefusedWithTheObjectNamed)
{
    SetContentSourceFolder(s_Folder->Path());
    struct Case
    {
        const char* keys;
        const char* problem;
    };
    // The temporary folder's path is not known beforehand, so the expected texts write FOLDER and
    // the path is passed along with them. The last two rows add a second source of pixels, which a
    // skin image excludes.
    for (const Case& c : {
             Case{R"("skinImage": {"skin": "skin.json", "name": "ring"})",
                  R"("FOLDER/skin.json" has no image "ring" under "images")"},
             Case{R"("skinImage": {"skin": "absent.json", "name": "dot"})",
                  R"(cannot read the skin file "FOLDER/absent.json")"},
             Case{R"("skinImage": {"skin": "skin.json"})", R"("skinImage" must be {"skin": PATH, "name": NAME})"},
             Case{R"("skinImage": {"skin": "skin.json", "name": "dot"}, "png": "dot.png")",
                  R"("skinImage" is for a Texture2D without "png" or "size")"},
             Case{R"("skinImage": {"skin": "skin.json", "name": "dot"}, "size": [4, 4])",
                  R"("skinImage" is for a Texture2D without "png" or "size")"},
         })
    {
        SCOPED_TRACE(c.keys);
        ExpectRefusedObject("Texture2D", c.keys, c.problem, s_Folder->Path());
    }
}

// The built-in resources as the bundle builds them: the skin behaviour reads back as a GUISkin whose styles show
// the drawn images and whose font is the built-in one; its text is light, its box dark and translucent.
TEST_F(ContentSkinTest, TheBuiltInSkinReadsBackOverItsImagesAndTheBuiltInFont)
{
    const EngineString folder = VELMO_CONTENT_SHADERS;
    EngineString description;
    ASSERT_TRUE(ReadStringFromFile(&description, AppendPathName(folder, "DefaultResources.json")));
    // Set before the build, since the description's relative paths are resolved against this
    // folder.
    SetContentSourceFolder(folder);
    ASSERT_TRUE(BuildAndOpen(description));

    auto* behaviour = Load<MonoBehaviour>(11000);
    ASSERT_NE(behaviour, nullptr);
    auto* skin = dynamic_cast<VelmoEngine::GUISkin*>(behaviour->GetInstance());
    ASSERT_NE(skin, nullptr);
    // The font field as stored (this process makes no twins of fonts, so the field reads back empty here).
    const rapidjson::Value* stored = Dumped(11000);
    ASSERT_NE(stored, nullptr);
    // The dump holds the file's local identifiers, so these compare with plain numbers and not
    // through IDOf.
    EXPECT_EQ((*stored)["fields"]["m_Script"]["id"].GetInt(), 12001);
    EXPECT_EQ((*stored)["fields"]["font"]["id"].GetInt(), 10102);

    struct Case
    {
        // A reference into the skin, so the skin has to stay loaded while the table is in use.
        const managed::Ref<VelmoEngine::GUIStyle>& style;
        int state;  // 0 normal, 1 hover, 2 active, 3 focused, 4 on normal
        SInt32 texture;
    };
    for (const Case& c : {Case{skin->m_box, 0, 11001}, Case{skin->m_button, 0, 11006}, Case{skin->m_button, 1, 11003},
                          Case{skin->m_button, 2, 11002}, Case{skin->m_toggle, 4, 11016},
                          Case{skin->m_textField, 3, 11025}, Case{skin->m_window, 0, 11023}})
    {
        SCOPED_TRACE(c.texture);
        ASSERT_TRUE(c.style.Get() != nullptr && c.style->m_Ptr != nullptr);
        const GUIStyle& native = *static_cast<const GUIStyle*>(c.style->m_Ptr);
        // Compares instance IDs, so the texture itself need not be fetched: the button's hover
        // state must hold IDOf(11003).
        EXPECT_EQ(native.GetState(c.state).m_Background.GetInstanceID(), IDOf(c.texture));
    }
    for (const managed::Ref<VelmoEngine::GUIStyle>& style : {skin->m_box, skin->m_button, skin->m_label, skin->m_window})
    {
        const ColorRGBAf text = static_cast<const GUIStyle*>(style->m_Ptr)->m_Normal.m_TextColor;
        // The darkest channel has to reach 0.85, so a text colour of (0.9, 0.9, 0.8) would fail.
        EXPECT_GE(std::min({text.r, text.g, text.b}), 0.85f);
        EXPECT_EQ(text.a, 1.0f);
    }

    Texture2D* box = Load<Texture2D>(11001);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetTextureFormat(), kTexFormatRGBA32);
    const int width = box->GetDataWidth(), height = box->GetDataHeight();
    // Steps to the middle texel of the first level, whose rows follow each other without padding.
    // In a 12x12 image that is (6 * 12 + 6) * 4 = 312 bytes in.
    const UInt8* centre = box->GetRawImageData() + ((height / 2) * width + width / 2) * 4;
    EXPECT_LT(std::max({centre[0], centre[1], centre[2]}), 64);
    EXPECT_GT(centre[3], 0);
    EXPECT_LT(centre[3], 255);
}
} // namespace ContentSkinImageTests
