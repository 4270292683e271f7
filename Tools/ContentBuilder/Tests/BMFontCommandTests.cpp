// The bmfont command over a Debian font: the glyphs, their places on the page, the metrics, the files written and
// every refused argument; and field values a description takes from JSON files (the font's fields among them),
// from beside the description or from the folder of generated sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <rapidjson/document.h>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Tools/ContentBuilder/BMFontCommand.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// A namespace of its own: the tests build as one unity source.
namespace BMFontCommandTests
{
// The tests need this font installed at this path, and their checks depend on its contents: it
// must have glyphs for é and €, and kerning that draws V closer to A.
const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Taking 1 away flips the lowest set bit and those below it, so the result is zero when there was
// a single bit: 64 & 63 is 0, but 48 & 47 is 32. Zero would pass that test too, hence the check
// for a positive value.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The engine start and the temporary folder are shared by the whole suite. Files written by one
// test are still there for the next, so the tests use different names inside the folder.
class BMFontCommandTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartContentTestEngine();
        s_Folder = new TemporaryFolder("content-bmfont");
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    // The two content folders are set outside the fixture and outlast a test. Resetting them here
    // works even when an ASSERT has ended the test early, since TearDown still runs.
    void TearDown() override
    {
        SetContentSourceFolder("");
        SetContentGeneratedFolder("");
    }
    static EngineString InFolder(const char* name) { return AppendPathName(s_Folder->Path(), name); }
    static void WriteText(const EngineString& path, const std::string& text)
    {
        // A failed ASSERT_TRUE returns from this helper, not from the calling test, which goes on
        // with the failure recorded.
        ASSERT_TRUE(WriteBytesToFile(text.data(), static_cast<SInt32>(text.size()), path)) << path;
    }
    // The command's exit code and what it printed on standard error.
    static int Run(const std::vector<EngineString>& arguments, std::string& printed)
    {
        // Both streams are captured, but what went to standard output is dropped. Both captures
        // must be ended before Run is called again, as gtest allows one capture of a stream at a
        // time.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int result = RunBMFontCommand(arguments);
        testing::internal::GetCapturedStdout();
        printed = testing::internal::GetCapturedStderr();
        return result;
    }

    static inline TemporaryFolder* s_Folder = nullptr;
};

TEST_F(BMFontCommandTest, EveryCharacterGetsAGlyphInsideThePageWithoutOverlap)
{
    const std::string chars = "AaBbQgjy 0123?!W\xC3\xA9\xE2\x82\xAC";  // ... é €
    // The code points of chars in the same order, since glyphs are expected in the order of the
    // text: 21 bytes give 18 characters. The bytes C3 A9 are 0xE9, and E2 82 AC are 0x20AC.
    const std::vector<int32_t> codes = {'A', 'a', 'B', 'b', 'Q', 'g', 'j', 'y', ' ', '0', '1',
                                        '2', '3', '?', '!', 'W', 0xE9, 0x20AC};
    for (int size : {8, 24, 64})
    {
        SCOPED_TRACE(size);
        BMFontPage page;
        std::vector<EngineString> errors;
        ASSERT_TRUE(RenderBMFont(kDejaVuSans, size, chars, page, errors)) << (errors.empty() ? "" : errors[0]);
        EXPECT_TRUE(page.warnings.empty());
        ASSERT_EQ(page.glyphs.size(), codes.size());
        EXPECT_TRUE(IsPowerOfTwo(page.textureWidth));
        EXPECT_TRUE(IsPowerOfTwo(page.textureHeight));
        // The line holds the ascender and the descender; the baseline lies inside it.
        EXPECT_GE(page.size, size);
        // At size 24 this accepts line heights from 24 to 47 pixels.
        EXPECT_LT(page.size, 2 * size);
        EXPECT_GT(page.baseOffset, 0);
        EXPECT_LT(page.baseOffset, page.size);
        for (size_t i = 0; i < page.glyphs.size(); ++i)
        {
            const BMFontGlyph& g = page.glyphs[i];
            SCOPED_TRACE(g.index);
            EXPECT_EQ(g.index, codes[i]);
            EXPECT_GT(g.advance, 0);
            EXPECT_EQ(g.channel, 15);
            EXPECT_GE(g.x, 0);
            EXPECT_GE(g.y, 0);
            // The sum is one past the last column, so equality is allowed: x 120 with width 8 just
            // fits a page 128 wide.
            EXPECT_LE(g.x + g.width, page.textureWidth);
            EXPECT_LE(g.y + g.height, page.textureHeight);
            if (g.index == ' ')
                EXPECT_EQ(g.width * g.height, 0);  // nothing to draw, only an advance
            else
                EXPECT_GT(g.width * g.height, 0);
            // Looks at earlier glyphs only, so a pair is compared once and a glyph is not compared
            // with itself.
            for (size_t k = 0; k < i; ++k)
            {
                const BMFontGlyph& o = page.glyphs[k];
                // Two boxes are apart when one ends before the other begins, across or down.
                // Touching edges count as apart: x 0 with width 10 beside x 10. A box without
                // width, such as the space, cannot overlap anything.
                const bool apart = g.width == 0 || o.width == 0 || g.x + g.width <= o.x || o.x + o.width <= g.x ||
                                   g.y + g.height <= o.y || o.y + o.height <= g.y;
                EXPECT_TRUE(apart) << "overlaps " << o.index;
            }
        }
        // A capital sits on the baseline: its picture ends there; a descender goes below it.
        EXPECT_EQ(page.glyphs[0].offsetY + page.glyphs[0].height, page.baseOffset);
        EXPECT_GT(page.glyphs[5].offsetY + page.glyphs[5].height, page.baseOffset);
        // Ink only inside the pictures.
        std::vector<bool> inside(page.coverage.size(), false);
        // Marks the pixels inside the glyph boxes. Pixel (x, y) has index y * textureWidth + x, so
        // (3, 2) on a page 128 wide is 259.
        for (const BMFontGlyph& g : page.glyphs)
            for (int y = g.y; y < g.y + g.height; ++y)
                for (int x = g.x; x < g.x + g.width; ++x)
                    inside[size_t(y) * size_t(page.textureWidth) + size_t(x)] = true;
        // strayed counts ink that lies in no box. inked is needed as well, because a blank page
        // would have no stray ink either.
        size_t inked = 0, strayed = 0;
        for (size_t p = 0; p < page.coverage.size(); ++p)
            if (page.coverage[p] != 0)
                ++(inside[p] ? inked : strayed);
        EXPECT_GT(inked, 0u);
        EXPECT_EQ(strayed, 0u);
    }
}

TEST_F(BMFontCommandTest, RepeatsAreIgnoredAndMissingCharactersLeftOutWithAWarning)
{
    // The text passed below is split before its last "a": written together, the letter would be
    // read as another hex digit of the \xBF escape.
    BMFontPage page;
    std::vector<EngineString> errors;
    // "b", "a", "b", U+FFFF (no glyph in any font), "a".
    ASSERT_TRUE(RenderBMFont(kDejaVuSans, 16, "bab\xEF\xBF\xBF" "a", page, errors));
    // Two glyphs from five characters, in the order of first appearance: b before a.
    ASSERT_EQ(page.glyphs.size(), 2u);
    EXPECT_EQ(page.glyphs[0].index, 'b');
    EXPECT_EQ(page.glyphs[1].index, 'a');
    // A missing character costs a warning, not the whole page, as long as the font has some of the
    // others. A text with none of its characters in the font is refused, as the bad argument cases
    // show.
    ASSERT_EQ(page.warnings.size(), 1u);
    EXPECT_NE(page.warnings[0].find("U+FFFF"), EngineString::npos);
}

// What the face's kerning table corrects is stored with the second character, once per pair.
TEST_F(BMFontCommandTest, KerningPairsAreStoredWithTheSecondCharacter)
{
    BMFontPage page;
    std::vector<EngineString> errors;
    ASSERT_TRUE(RenderBMFont(kDejaVuSans, 48, "AVTo.", page, errors));
    size_t pairs = 0;
    for (const BMFontGlyph& glyph : page.glyphs)
        for (const BMFontKerning& pair : glyph.kerning)
        {
            ++pairs;
            // A pair that needs no correction must not be stored at all.
            EXPECT_NE(pair.amount, 0);
            // The previous character must have a glyph on this page too.
            EXPECT_NE(std::find_if(page.glyphs.begin(), page.glyphs.end(),
                                   [&](const BMFontGlyph& g) { return g.index == pair.previousChar; }),
                      page.glyphs.end());
            // The count includes the pair itself, so 1 means that no other entry names the same
            // previous character.
            EXPECT_EQ(std::count_if(glyph.kerning.begin(), glyph.kerning.end(),
                                    [&](const BMFontKerning& k) { return k.previousChar == pair.previousChar; }),
                      1);
        }
    // Glyph 1 is V, the second character of the text. Its entry for A must be negative, which
    // moves V to the left. The number of pairs in the failure message tells a face without any
    // kerning from one where just this pair is absent.
    const auto& v = page.glyphs[1];
    const bool avKerned = std::any_of(v.kerning.begin(), v.kerning.end(),
                                      [](const BMFontKerning& k) { return k.previousChar == 'A' && k.amount < 0; });
    EXPECT_TRUE(avKerned) << pairs << " pairs";
}

TEST_F(BMFontCommandTest, CommandWritesThePageAndTheFields)
{
    // A path without an extension: the command adds ".png" and ".json" to it.
    const EngineString out = InFolder("fonts/Sans");  // the folder is made
    std::string printed;
    ASSERT_EQ(Run({kDejaVuSans, "20", "Hello, world", out}, printed), 0) << printed;

    EngineString pngBytes;
    ASSERT_TRUE(ReadStringFromFile(&pngBytes, out + ".png"));
    Image image;
    ASSERT_TRUE(DecodePNGToImage(pngBytes.data(), pngBytes.size(), image));
    EngineString jsonText;
    ASSERT_TRUE(ReadStringFromFile(&jsonText, out + ".json"));
    rapidjson::Document json;
    json.Parse(jsonText.c_str(), jsonText.size());
    ASSERT_FALSE(json.HasParseError());
    EXPECT_EQ(image.GetWidth(), json["textureWidth"].GetInt());
    EXPECT_EQ(image.GetHeight(), json["textureHeight"].GetInt());
    EXPECT_GT(json["size"].GetInt(), 0);
    EXPECT_GT(json["baseOffset"].GetInt(), 0);
    ASSERT_TRUE(json["symbols"].IsArray());
    // Without symbols the member is still written, as an empty array.
    EXPECT_EQ(json["symbols"].Size(), 0u);
    const rapidjson::Value& glyphs = json["glyphs"];
    ASSERT_TRUE(glyphs.IsArray());
    // The text has twelve characters; the repeats of l and o take away three.
    EXPECT_EQ(glyphs.Size(), 9u);  // H e l o , space w r d
    // Each picture's ink is the page's alpha (white pixels, the file's top row first: the image's last).
    size_t inked = 0;
    for (const rapidjson::Value& glyph : glyphs.GetArray())
    {
        // HasMember is asked first because rapidjson asserts when an absent member is read with
        // [].
        for (const char* name : {"index", "x", "y", "width", "height", "offsetX", "offsetY", "advance", "channel"})
            EXPECT_TRUE(glyph.HasMember(name) && glyph[name].IsInt()) << name;
        EXPECT_TRUE(glyph["kerning"].IsArray());
        EXPECT_GT(glyph["advance"].GetInt(), 0);
        for (int y = glyph["y"].GetInt(); y < glyph["y"].GetInt() + glyph["height"].GetInt(); ++y)
            for (int x = glyph["x"].GetInt(); x < glyph["x"].GetInt() + glyph["width"].GetInt(); ++x)
            {
                // y counts down from the top of the page, but the image's first row in memory is
                // the bottom one: with a height of 64, y 0 is row 63. A pixel takes four bytes,
                // hence x * 4.
                const UInt8* pixel = image.GetData() + (image.GetHeight() - 1 - y) * image.GetRowBytes() + x * 4;
                inked += pixel[0] != 0;  // ARGB: alpha first
                // Holds for fully transparent pixels too: the colour does not follow the shape,
                // the alpha does.
                EXPECT_EQ(pixel[1], 255);
            }
    }
    EXPECT_GT(inked, 0u);
}

TEST_F(BMFontCommandTest, BadArgumentsAreRefusedWithAClearErrorAndNothingIsWritten)
{
    // This file can be read, so its case gets past the reading error and fails where the font is
    // opened.
    WriteText(InFolder("notafont.ttf"), "plain text, no font");
    const struct
    {
        // Null stands for the real font, so that the argument under test is the one thing wrong. A
        // name with a leading slash is used as it is, and others are looked for in the test
        // folder.
        const char* font;
        const char* size;
        const char* chars;
        // Part of the message is enough. Byte positions count from 0 and name the start of the bad
        // sequence: in "a\xC0\x80" that is byte 1.
        const char* expected;
    } cases[] = {
        {"/nonexistent/Missing.ttf", "16", "abc", "cannot read the font file \"/nonexistent/Missing.ttf\""},
        {"notafont.ttf", "16", "abc", "is not a font FreeType opens"},
        {nullptr, "0", "abc", "SIZE must be a whole number of pixels from 1 to 512, not \"0\""},
        {nullptr, "-4", "abc", "not \"-4\""},
        {nullptr, "12px", "abc", "not \"12px\""},
        {nullptr, "513", "abc", "not \"513\""},
        {nullptr, "", "abc", "not \"\""},
        {nullptr, "16", "", "CHARS is empty"},
        {nullptr, "16", "ab\xFF", "CHARS is not UTF-8 (byte 2)"},
        {nullptr, "16", "a\xC0\x80", "CHARS is not UTF-8 (byte 1)"},              // an overlong NUL
        {nullptr, "16", "\xED\xA0\x80", "CHARS is not UTF-8 (byte 0)"},           // a surrogate
        {nullptr, "16", "a\xF0\x9F\x98\x80", "U+1F600 in CHARS lies outside the 16 bits"},
        {nullptr, "16", "\xEF\xBF\xBF", "the font has none of the characters of CHARS"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const EngineString font = c.font == nullptr ? EngineString(kDejaVuSans)
                                  : c.font[0] == '/' ? EngineString(c.font)
                                                     : InFolder(c.font);
        // All cases share one output name, and neither file may exist after any of them.
        const EngineString out = InFolder("refused");
        std::string printed;
        // A refused argument gives exit code 1; a wrong number of arguments, tested at the end,
        // gives 2.
        EXPECT_EQ(Run({font, c.size, c.chars, out}, printed), 1);
        EXPECT_NE(printed.find(c.expected), std::string::npos) << printed;
        // rfind with position 0 can match only at the very start, so nothing may be printed before
        // this prefix.
        EXPECT_EQ(printed.rfind("velmo-content bmfont: ", 0), 0u) << printed;
        EXPECT_FALSE(IsFileCreated(out + ".png"));
        EXPECT_FALSE(IsFileCreated(out + ".json"));
    }
    std::string printed;
    // Three arguments: the output path is left out.
    EXPECT_EQ(Run({kDejaVuSans, "16", "abc"}, printed), 2);  // the usage
}

// A value {"jsonFile": PATH} anywhere under "fields" is the file's value: beside the description first, then in
// the generated folder.
TEST_F(BMFontCommandTest, FieldValuesComeFromJsonFiles)
{
    const EngineString sources = InFolder("sources");
    const EngineString generated = InFolder("generated");
    ASSERT_TRUE(CreateDirectoryRecursive(sources));
    ASSERT_TRUE(CreateDirectoryRecursive(generated));
    // Both folders hold a point.json with different values, so the result shows which one was
    // taken. points.json exists only in the generated folder and tests the fallback. The comment
    // after the first object must not make the file unreadable.
    WriteText(AppendPathName(sources, "point.json"), R"({"x": 3, "y": 4, "label": "beside"} // a comment)");
    WriteText(AppendPathName(generated, "point.json"), R"({"x": 30, "y": 40, "label": "generated"})");
    WriteText(AppendPathName(generated, "points.json"), R"([{"x": 1}, {"y": 2, "label": "made"}])");
    SetContentSourceFolder(sources);
    SetContentGeneratedFolder(generated);
    const char* description = R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {
        "m_Point": {"jsonFile": "point.json"}, "m_Points": {"jsonFile": "points.json"}}}]})";
    // The description is built to binary and dumped again, so the values checked below have been
    // through the serialized form.
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(description, bytes, &errors)) << errors[0];
    EngineString dumped;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), dumped, &errors));
    rapidjson::Document dump;
    dump.Parse(dumped.c_str(), dumped.size());
    const rapidjson::Value& fields = dump["objects"][0]["fields"];
    // 3 and not 30: the file in the source folder wins.
    EXPECT_EQ(fields["m_Point"]["x"].GetFloat(), 3.0f);
    EXPECT_STREQ(fields["m_Point"]["label"].GetString(), "beside");
    // A file can supply a whole array as well as a single object.
    ASSERT_EQ(fields["m_Points"].Size(), 2u);
    EXPECT_EQ(fields["m_Points"][0]["x"].GetFloat(), 1.0f);
    EXPECT_STREQ(fields["m_Points"][1]["label"].GetString(), "made");
}

// The command's page is a texture source like any PNG: found in the generated folder when not beside the
// description, at the size the fields give.
TEST_F(BMFontCommandTest, ThePageBuildsIntoATextureFromTheGeneratedFolder)
{
    const EngineString generated = InFolder("made");
    std::string printed;
    ASSERT_EQ(Run({kDejaVuSans, "12", "0123456789", AppendPathName(generated, "Digits")}, printed), 0) << printed;
    // The tests do not create this folder, so the search has to carry on when the source folder
    // itself is absent.
    SetContentSourceFolder(InFolder("descriptions"));  // no page there
    SetContentGeneratedFolder(generated);
    const char* description = R"({"objects": [{"class": "Texture2D", "id": 1, "png": "Digits.png", "mipmaps": false,
        "fields": {"m_Name": "Digits"}}]})";
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(description, bytes, &errors)) << errors[0];
    EngineString dumped;
    ASSERT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), dumped, &errors));
    rapidjson::Document dump;
    dump.Parse(dumped.c_str(), dumped.size());
    EngineString jsonText;
    ASSERT_TRUE(ReadStringFromFile(&jsonText, AppendPathName(generated, "Digits.json")));
    rapidjson::Document json;
    json.Parse(jsonText.c_str(), jsonText.size());
    const rapidjson::Value& fields = dump["objects"][0]["fields"];
    // The expected size comes from the command's own JSON file, not from fixed numbers, so the
    // test holds however the page is packed.
    EXPECT_EQ(fields["m_Width"].GetInt(), json["textureWidth"].GetInt());
    EXPECT_EQ(fields["m_Height"].GetInt(), json["textureHeight"].GetInt());

    // Without the generated folder the source is looked for beside the description only.
    SetContentGeneratedFolder("");
    LogCapture log;
    EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors));
}

// Long mantissas with exponents far below the smallest double, in the description and in a file it names: read
// as 0, not overrun (the JSON reader's full-precision path reads past its digits on them; seen with a sanitizer).
TEST_F(BMFontCommandTest, LongMantissasWithTinyExponentsAreRead)
{
    // x must be read as 0. y differs from 6.9998 by about 1e-12, far less than the step between
    // neighbouring floats there, which is about 5e-7.
    WriteText(InFolder("tiny.json"), R"({"x": 6.9999999999949999932E-333, "y": 6.999800000000999949993399999999})");
    SetContentSourceFolder(s_Folder->Path());
    const char* description = R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {
        "m_Float": 6.99999999999499999999999999999999999999999999333333333932E-339,
        "m_Double": 6.9999999999949999932E-333, "m_Point": {"jsonFile": "tiny.json"}}}]})";
    // The same object with the expected values written out plainly. Comparing the two built files
    // byte for byte checks all the fields at once, without a dump.
    const char* plain = R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {
        "m_Float": 0, "m_Double": 0, "m_Point": {"x": 0, "y": 6.9998}}}]})";
    std::vector<UInt8> bytes, plainBytes;
    std::vector<EngineString> errors;
    ASSERT_TRUE(BuildSerializedFileInMemory(description, bytes, &errors)) << errors[0];
    ASSERT_TRUE(BuildSerializedFileInMemory(plain, plainBytes, &errors)) << errors[0];
    EXPECT_EQ(bytes, plainBytes);
}

TEST_F(BMFontCommandTest, JsonFileProblemsAreReportedWithTheirPlace)
{
    // The text ends where a value should follow, so the file can be read but not parsed.
    WriteText(InFolder("broken.json"), "{\"x\": ");
    SetContentSourceFolder(s_Folder->Path());
    const struct
    {
        const char* value;
        // The start of the first error, which must name the place in the description. The
        // broken.json case stops after the opening quote and leaves the rest of the message free.
        const char* expected;
    } cases[] = {
        {R"({"jsonFile": "absent.json"})", "objects[0].fields.m_Point: cannot read the JSON file"},
        {R"({"jsonFile": "broken.json"})", "objects[0].fields.m_Point: \""},
        {R"({"jsonFile": 5})", "objects[0].fields.m_Point: \"jsonFile\" must be a path"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const EngineString description =
            R"({"objects": [{"class": "ContentTestThing", "id": 1, "fields": {"m_Point": )" + EngineString(c.value) +
            "}}]}";
        std::vector<UInt8> bytes;
        // New for each case, so errors[0] cannot be left over from the one before.
        std::vector<EngineString> errors;
        LogCapture log;
        EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors));
        // Must be an ASSERT: the next line reads errors[0], which an empty vector does not have.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << errors[0];
    }
}

} // namespace BMFontCommandTests
