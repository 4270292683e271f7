/*
 * Checks how installed fonts are found, from scanning folders through the name table to picking
 * the face that draws a character. The fixture points VELMO_FONT_PATH at a temporary folder, which
 * the tests fill with links to Liberation and DejaVu fonts under names of their own choosing. A
 * catalogue answers for some file names without opening the file, so a link's name and its content
 * can give different families, which tells the two sources apart. The name table is process-wide
 * and is recreated around each test, while opened faces live in face tables that must be closed.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "Platform/Apple/SystemVersion.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/Fonts/SystemFontCatalogue.h"
#include "Runtime/Fonts/SystemFonts.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace
{
// Both folders end in a slash because file names are appended directly. Link does not check its
// target, so a font missing here shows up only when a face is opened.
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const UInt32 kSnowman = 0x2603;  // in DejaVu Sans, not in Liberation Sans
const UInt32 kNoGlyph = 0x10FFFD; // in no installed font

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Link(const std::string& path, const std::string& target)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Throws if the path already exists, so a test that swaps a file for a link has to remove the
    // file first.
    std::filesystem::create_symlink(target, path);
}

// A copy of a font whose names have every "Regular" (as bytes and as
// UTF-16BE) turned into "Regulas": the same face under a style name that is
// not the canonical one.
void CopyWithStyleRegulas(const std::string& path, const std::string& source)
{
    std::string bytes = ReadFile(source);
    const std::string ascii = "Regular";
    std::string wide;
    // Puts a zero byte before each letter, so 'R' becomes 00 52. A "\0" literal would convert to
    // an empty string, hence the count-and-character constructor.
    for (char c : ascii)
        wide += std::string(1, '\0') + c;
    // Only the last byte of a match changes: offset 6 in the 7-byte form, offset 13 in the 14-byte
    // one. The file keeps its length, so the offsets stored inside the font still point at the
    // right places.
    for (const std::string& word : {ascii, wide})
        for (size_t at = bytes.find(word); at != std::string::npos; at = bytes.find(word, at + 1))
            bytes[at + word.size() - 1] = 's';
    WriteFile(path, bytes);
}

FT_Face OpenFace(const std::string& path)
{
    FT_Face face = nullptr;
    return FT_New_Face(GetFreeTypeLibrary(), path.c_str(), 0, &face) == 0 ? face : nullptr;
}

std::string Describe(FT_Face face)
{
    if (face == nullptr)
        return "none";
    return std::string(face->family_name) + " / " + face->style_name;
}

class SystemFontLookupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fonttest::EnsureFontsRuntime(); // one runtime for the whole executable
        if (!IsFontEngineStarted())
            InitializeFontEngine();
        ASSERT_NE(GetFreeTypeLibrary(), nullptr);
        ASSERT_FALSE(m_Root.Path().empty());
        apple::ComputeSystemVersionFlags("8.0"); // band E
        // The flags above come first, so the new tables are made under 8.0. The folder itself does
        // not exist until a test writes or links a file into it.
        UseFolders(m_Root / "fonts");
    }
    void TearDown() override
    {
        // Closes faces opened by lookups as well as those a test put in by hand. Some tests leave
        // null entries in the table, so the call must cope with them.
        CloseFontFaces(m_Faces);
        Restart();
    }
    // Fresh process-wide tables over the given font path.
    void UseFolders(const std::string& fontPath)
    {
        // The tables are recreated before the variable is set, which works only as long as the
        // path is read when a scan or build runs, not when the containers are created.
        Restart();
        m_Environment.Set("VELMO_FONT_PATH", fontPath.c_str());
    }
    static void Restart()
    {
        DestroySystemFontContainers();
        CreateSystemFontContainers();
    }
    std::string Fonts(const std::string& leaf) const { return m_Root / ("fonts/" + leaf); }
    // The fixture most lookups use.
    void MakeStandardFolder()
    {
        // The name table enters this as Arial although its content is Liberation Sans, so a face
        // found under "Arial" describes itself as "Liberation Sans / Regular".
        Link(Fonts("Arial.ttf"), kLiberation + "LiberationSans-Regular.ttf"); // the catalogue's "Arial"
        Link(Fonts("AppleGothic.ttf"), kDejaVu + "DejaVuSans.ttf");          // its "AppleGothic"
        Link(Fonts("sans-bold.ttf"), kLiberation + "LiberationSans-Bold.ttf");
        Link(Fonts("sans-bolditalic.TTF"), kLiberation + "LiberationSans-BoldItalic.ttf");
        Link(Fonts("sans-italic.ttf"), kLiberation + "LiberationSans-Italic.ttf");
        Link(Fonts("sans.ttf"), kLiberation + "LiberationSans-Regular.ttf");
        // A real font behind an extension the scan skips, so DejaVu Sans Bold must not be found.
        // AppleGothic.ttf is no help there, being known only by its catalogue name.
        Link(Fonts("dejavu-bold.ttf.bak"), kDejaVu + "DejaVuSans-Bold.ttf");
    }

    TemporaryFolder m_Root{"sysfonts"};
    ScopedEnvironment m_Environment;
    FontFaceTable m_Faces;
    dynamic_array<PPtr<Font>> m_NoFallbacks{kMemFont};
};
} // namespace

TEST_F(SystemFontLookupTest, FallbackNamesInOrder)
{
    const std::vector<EngineString> expected = {
        "Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic",
        "Hiragino Kaku Gothic ProN", "Heiti TC", "AppleGothic", ".LastResort", "LastResort"};
    EXPECT_EQ(GetFallbackFontNames(), expected);
    EXPECT_EQ(&GetFallbackFontNames(), &GetFallbackFontNames());
}

TEST_F(SystemFontLookupTest, ScanKeepsFontExtensionsInFolderThenByteOrder)
{
    // "none" is not created. It adds no files but still counts as a folder, and it keeps its place
    // between the other two although it sorts before "one".
    const std::string one = m_Root / "one", two = m_Root / "two", none = m_Root / "none";
    UseFolders(one + ":" + none + ":" + two);
    // Only the last extension counts, whatever its letter case: "i.ttf.otf" is listed and
    // "x.ttf.bak" is not. A leading dot hides a file even with a font extension, and "ttf" without
    // a dot has no extension.
    const struct
    {
        const char* name;
        bool listed;
    } entries[] = {{"b.ttf", true},        {"A.TTF", true},       {"c.Otf", true},     {"d.ttc", true},
                   {"e.dfont", true},      {"h.DFont", true},     {"x.ttf.bak", false}, {"notes.txt", false},
                   {".hidden.ttf", false}, {"f.ttf~", false},     {"g.ttf.tmp", false}, {"noext", false},
                   {"ttf", false},         {"i.ttf.otf", true},   {"j.", false}};
    std::vector<EngineString> expected;
    for (const auto& entry : entries)
    {
        WriteFile(one + "/" + entry.name, "not read");
        if (entry.listed)
            expected.push_back(one + "/" + entry.name);
    }
    std::sort(expected.begin(), expected.end());
    WriteFile(two + "/z.otf", "");
    WriteFile(two + "/a.ttf", "");
    expected.push_back(two + "/a.ttf");
    expected.push_back(two + "/z.otf");

    // The old entry must be gone afterwards: the scan replaces the list instead of adding to it.
    std::vector<EngineString> paths = {"stale"};
    ScanSystemFontFiles(paths);
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(GetSystemFontFolders(), (std::vector<EngineString>{one, none, two}));
}

TEST_F(SystemFontLookupTest, FaceInfoFromTheCatalogueOrTheFile)
{
    WriteFile(Fonts("junk.ttf"), "no font here");
    // This folder does not exist, so a successful answer for a path in it can come only from the
    // catalogue.
    const std::string nowhere = m_Root / "nowhere/";
    const struct
    {
        std::string path;
        SInt32 face;
        bool result;
        const char* family; // "-": left as it was
        const char* style;
        // These are FreeType's bits, italic 1 and bold 2. The style in a FontFaceKey has them the
        // other way round, bold 1 and italic 2, so the two must not be mixed without converting.
        UInt32 styleFlags;
        // The catalogue writes the count even for a face index it refuses: index 1 of Arial.ttf
        // fails and still reports 1 face. A file that cannot be opened at the given index leaves
        // it unwritten.
        SInt32 faceCount; // -7: not written
    } cases[] = {
        // Known to the catalogue: answered without the file.
        {nowhere + "Arial.ttf", 0, true, "Arial", "Regular", 0, 1},
        {nowhere + "Arial", 0, true, "Arial", "Regular", 0, 1},
        {nowhere + "Arial.ttf", 1, false, "-", "-", 99, 1},
        {nowhere + "Arial.ttf", -1, false, "-", "-", 99, 1},
        {nowhere + "_H_HelveticaNeue.ttc", 12, true, "Helvetica Neue", "Condensed Bold", 2, 13},
        {nowhere + "Kohinoor.ttc", 0, true, "Kohinoor Devanagari", "Book", 0, 1},
        // Unknown: the file is opened.
        {nowhere + "arial.ttf", 0, false, "-", "-", 99, -7},
        {kLiberation + "LiberationSans-Regular.ttf", 0, true, "Liberation Sans", "Regular", 0, 1},
        {kLiberation + "LiberationSans-Regular.ttf", 1, false, "-", "-", 99, -7},
        // FreeType opens index -1 only to count the faces: no names.
        {kLiberation + "LiberationSans-Regular.ttf", -1, false, "-", "-", 99, 1},
        {kDejaVu + "DejaVuSans-Bold.ttf", 0, true, "DejaVu Sans", "Bold", 2, 1},
        {kDejaVu + "DejaVuSans-Oblique.ttf", 0, true, "DejaVu Sans", "Oblique", 1, 1},
        {Fonts("junk.ttf"), 0, false, "-", "-", 99, -7},
    };
    for (const auto& c : cases)
    {
        EngineString family = "-", style = "-";
        UInt32 styleFlags = 99, faceFlags = 99;
        SInt32 faceCount = -7;
        const bool result = GetFontFaceInfo(c.path, c.face, family, style, styleFlags, faceFlags, faceCount);
        const std::string where = c.path + " " + std::to_string(c.face);
        EXPECT_EQ(result, c.result) << where;
        EXPECT_EQ(family, c.family) << where;
        EXPECT_EQ(style, c.style) << where;
        EXPECT_EQ(styleFlags, c.styleFlags) << where;
        EXPECT_EQ(faceCount, c.faceCount) << where;
        if (c.result)
        {
            EXPECT_EQ(faceFlags & FT_FACE_FLAG_SCALABLE, UInt32(FT_FACE_FLAG_SCALABLE)) << where;
        }
    }
}

TEST_F(SystemFontLookupTest, NameTableIsKeyedByFamilyNamesAndBuiltOnce)
{
    MakeStandardFolder();
    // The linked file holds one face, yet entries for indices 0 to 3 are expected, which shows
    // that neither the count nor the styles come from the file.
    Link(Fonts("_H_Menlo.ttc"), kLiberation + "LiberationMono-Regular.ttf"); // four faces by the catalogue
    WriteFile(Fonts("LastResort.otf"), "never opened");
    WriteFile(Fonts("junk.ttf"), "no font here");
    Link(Fonts("serif.ttf.bak"), kLiberation + "LiberationSerif-Regular.ttf");
    EXPECT_EQ(GetSystemFontNameTable(), nullptr);
    BuildSystemFontNameTable();
    ASSERT_NE(GetSystemFontNameTable(), nullptr);

    typedef std::map<std::pair<std::string, UInt32>, std::pair<std::string, SInt32>> Entries;
    Entries found;
    for (const auto& entry : *GetSystemFontNameTable())
        found[{entry.first.name, entry.first.style}] = {entry.second.first, entry.second.second};
    const Entries expected = {
        {{"Arial", 0}, {Fonts("Arial.ttf"), 0}},
        {{"AppleGothic", 0}, {Fonts("AppleGothic.ttf"), 0}},
        {{".LastResort", 0}, {Fonts("LastResort.otf"), 0}},
        {{"Liberation Sans", 0}, {Fonts("sans.ttf"), 0}},
        {{"Liberation Sans", 1}, {Fonts("sans-bold.ttf"), 0}},
        {{"Liberation Sans", 2}, {Fonts("sans-italic.ttf"), 0}},
        {{"Liberation Sans", 3}, {Fonts("sans-bolditalic.TTF"), 0}},
        {{"Menlo", 0}, {Fonts("_H_Menlo.ttc"), 0}},
        {{"Menlo", 1}, {Fonts("_H_Menlo.ttc"), 1}},
        {{"Menlo", 2}, {Fonts("_H_Menlo.ttc"), 2}},
        {{"Menlo", 3}, {Fonts("_H_Menlo.ttc"), 3}},
    };
    EXPECT_EQ(found, expected);

    // Fonts installed later are not seen.
    Link(Fonts("serif.ttf"), kLiberation + "LiberationSerif-Regular.ttf");
    const SystemFontNameTable* table = GetSystemFontNameTable();
    // Building again is expected to do nothing. The equal pointer alone would not prove it, since
    // a table refilled in place keeps its address, so the missing serif key is checked too.
    BuildSystemFontNameTable();
    EXPECT_EQ(GetSystemFontNameTable(), table);
    EXPECT_EQ(table->count(FontFaceKey("Liberation Serif", 0)), 0u);
}

TEST_F(SystemFontLookupTest, OnlyACanonicalStyleNameTakesOverAKey)
{
    enum Kind { kReal, kRenamed };
    const struct
    {
        std::vector<std::pair<const char*, Kind>> files; // in path order
        const char* holder;
    } cases[] = {
        {{{"a.ttf", kRenamed}, {"b.ttf", kReal}}, "b.ttf"},
        {{{"a.ttf", kReal}, {"b.ttf", kRenamed}}, "a.ttf"},
        {{{"a.ttf", kRenamed}, {"b.ttf", kRenamed}}, "a.ttf"},
        {{{"a.ttf", kReal}, {"b.ttf", kReal}}, "b.ttf"},
        {{{"a.ttf", kRenamed}, {"b.ttf", kReal}, {"c.ttf", kRenamed}, {"d.ttf", kReal}}, "d.ttf"},
    };
    const std::string source = kLiberation + "LiberationSans-Regular.ttf";
    int folderNumber = 0;
    for (const auto& c : cases)
    {
        const std::string folder = m_Root / ("case" + std::to_string(folderNumber++));
        // A folder and a table per case: a table already built would not be built again, and files
        // of an earlier case would take part in the scan.
        UseFolders(folder);
        for (const auto& file : c.files)
        {
            if (file.second == kReal)
                Link(folder + "/" + file.first, source);
            else
                CopyWithStyleRegulas(folder + "/" + file.first, source);
        }
        // The renamed copy is the same family and style under another name.
        EngineString family, style;
        UInt32 styleFlags = 9, faceFlags = 0;
        SInt32 faceCount = 0;
        for (const auto& file : c.files)
        {
            // Confirms what the case rests on: both kinds share family and flags, so they compete
            // for one key and differ only in style name.
            ASSERT_TRUE(GetFontFaceInfo(folder + "/" + file.first, 0, family, style, styleFlags, faceFlags, faceCount));
            EXPECT_EQ(family, "Liberation Sans");
            EXPECT_EQ(style, file.second == kReal ? "Regular" : "Regulas");
            EXPECT_EQ(styleFlags, 0u);
        }
        BuildSystemFontNameTable();
        const auto& table = *GetSystemFontNameTable();
        ASSERT_EQ(table.size(), 1u) << c.holder;
        EXPECT_EQ(table.at(FontFaceKey("Liberation Sans", 0)).first, folder + "/" + c.holder);
    }
}

TEST_F(SystemFontLookupTest, FindsOwnThenFallbackThenInstalledFaces)
{
    MakeStandardFolder();
    const FontFaceKey regular("Liberation Sans", 0), bold("Liberation Sans", 1), absent("No Such Family", 0);

    // An own entry answers, even a null one.
    m_Faces[regular] = nullptr;
    EXPECT_EQ(FindFontFace(m_Faces, regular, m_NoFallbacks), nullptr);
    EXPECT_EQ(GetSystemFontNameTable(), nullptr); // not needed yet

    // A fallback font's entry answers next, null included; nothing enters ours.
    Font* fallback = CreateObjectFromCode<Font>();
    ASSERT_NE(fallback, nullptr);
    FT_Face fallbackFace = OpenFace(kLiberation + "LiberationSans-Bold.ttf");
    ASSERT_NE(fallbackFace, nullptr);
    // The fallback font now owns the face, so it must not also end up in m_Faces, which TearDown
    // closes.
    fallback->GetFaceTable()[bold] = fallbackFace;
    fallback->GetFaceTable()[FontFaceKey("Liberation Sans", 2)] = nullptr;
    dynamic_array<PPtr<Font>> fallbacks(kMemFont);
    fallbacks.push_back(PPtr<Font>());  // resolves to none: skipped
    fallbacks.push_back(PPtr<Font>(fallback));
    EXPECT_EQ(FindFontFace(m_Faces, bold, fallbacks), fallbackFace);
    EXPECT_EQ(FindFontFace(m_Faces, FontFaceKey("Liberation Sans", 2), fallbacks), nullptr);
    EXPECT_EQ(m_Faces.count(bold), 0u);
    EXPECT_EQ(m_Faces.count(FontFaceKey("Liberation Sans", 2)), 0u);

    // Then the installed fonts: opened once into our table.
    FT_Face installed = FindFontFace(m_Faces, bold, m_NoFallbacks);
    ASSERT_NE(installed, nullptr);
    // Both are Liberation Sans Bold, so only the pointer tells the newly opened face from the
    // fallback's.
    EXPECT_NE(installed, fallbackFace);
    EXPECT_EQ(Describe(installed), "Liberation Sans / Bold");
    EXPECT_EQ(m_Faces.at(bold), installed);
    EXPECT_EQ(FindFontFace(m_Faces, bold, m_NoFallbacks), installed);
    EXPECT_EQ(Describe(FindFontFace(m_Faces, FontFaceKey("Liberation Sans", 3), m_NoFallbacks)),
              "Liberation Sans / Bold Italic");

    // A key nobody has: none, and no entry.
    EXPECT_EQ(FindFontFace(m_Faces, absent, fallbacks), nullptr);
    EXPECT_EQ(m_Faces.count(absent), 0u);
    // Keys compare names exactly.
    EXPECT_EQ(FindFontFace(m_Faces, FontFaceKey("liberation sans", 1), m_NoFallbacks), nullptr);
    DeleteObject(fallback); // closes its faces
}

TEST_F(SystemFontLookupTest, AFailedOpenIsRememberedPerTable)
{
    WriteFile(Fonts("Arial.ttf"), "not a font yet"); // listed by the catalogue, so in the name table
    const FontFaceKey arial("Arial", 0);
    EXPECT_EQ(FindFontFace(m_Faces, arial, m_NoFallbacks), nullptr);
    ASSERT_EQ(m_Faces.count(arial), 1u);
    EXPECT_EQ(m_Faces.at(arial), nullptr);

    std::filesystem::remove(Fonts("Arial.ttf"));
    Link(Fonts("Arial.ttf"), kLiberation + "LiberationSans-Regular.ttf");
    // The file is a good font now, but the null entry from the first attempt counts as an own
    // entry and ends the search, so the open is not tried again.
    EXPECT_EQ(FindFontFace(m_Faces, arial, m_NoFallbacks), nullptr);
    // An empty table has no such entry. The name table still holds the same path, so this lookup
    // opens the file that is there now.
    FontFaceTable other;
    FT_Face opened = FindFontFace(other, arial, m_NoFallbacks);
    EXPECT_EQ(Describe(opened), "Liberation Sans / Regular");
    // TearDown does not cover a local table, so its face is closed here.
    CloseFontFaces(other);
}

TEST_F(SystemFontLookupTest, AStyledFaceWithoutTheCharacterGivesWayToStyleZero)
{
    MakeStandardFolder();
    FT_Face liberationBoldItalic = OpenFace(kLiberation + "LiberationSans-BoldItalic.ttf");
    FT_Face dejaVu = OpenFace(kDejaVu + "DejaVuSans.ttf");
    ASSERT_NE(liberationBoldItalic, nullptr);
    ASSERT_NE(dejaVu, nullptr);
    // Glyph index 0 means that the font lacks the character. These checks hold the cases to their
    // premise should the installed fonts differ.
    ASSERT_EQ(FT_Get_Char_Index(liberationBoldItalic, kSnowman), 0u);
    ASSERT_NE(FT_Get_Char_Index(dejaVu, kSnowman), 0u);
    ASSERT_EQ(FT_Get_Char_Index(dejaVu, kNoGlyph), 0u);
    m_Faces[FontFaceKey("Mix", 3)] = liberationBoldItalic;
    m_Faces[FontFaceKey("Mix", 0)] = dejaVu;

    const struct
    {
        UInt32 style;
        UInt32 character;
        FT_Face expected;
    } cases[] = {
        {3, 'A', liberationBoldItalic},
        {3, kSnowman, dejaVu},
        {0, kSnowman, dejaVu},
        {3, kNoGlyph, nullptr},
        {1, 'A', dejaVu}, // no ("Mix", 1): style 0 draws it
        {0, kNoGlyph, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFontFaceWithCharacter(m_Faces, FontFaceKey("Mix", c.style), m_NoFallbacks, c.character),
                  c.expected)
            << c.style << " " << c.character;

    // Before the next name: "AppleGothic" would draw the snowman too.
    const std::vector<EngineString> names = {"Mix", "AppleGothic"};
    // Both would be DejaVu Sans, but AppleGothic would be a face opened anew, so comparing
    // pointers shows which one was chosen.
    EXPECT_EQ(ResolveFontFace(m_Faces, names, m_NoFallbacks, 3, kSnowman), dejaVu);
}

TEST_F(SystemFontLookupTest, ResolvesNamesThenStrippedStylesThenFallbackNames)
{
    MakeStandardFolder();
    // Style words after the first word of a name are taken out and added to the style asked for:
    // "Liberation Sans Italic" with style 1 gives "Liberation Sans" with 1 | 2 = 3. They may come
    // in either order or in the middle, but a leading "Bold" stays, so that name is not found and
    // Arial answers.
    const struct
    {
        std::vector<EngineString> names;
        UInt32 style;
        // For the snowman with "Liberation Sans" and style 3, styles 3 and 0 both lack it, then
        // Arial does too, and AppleGothic is the next installed fallback name that has it.
        UInt32 character;
        const char* face;     // family / style of the face found
        const char* entryKey; // the table entry that holds it ("" for none)
        UInt32 entryStyle;
    } cases[] = {
        {{}, 0, 'A', "Liberation Sans / Regular", "Arial", 0},
        {{}, 0, kSnowman, "DejaVu Sans / Book", "AppleGothic", 0},
        {{}, 2, 'A', "Liberation Sans / Regular", "Arial", 0},
        {{"Liberation Sans"}, 3, 'A', "Liberation Sans / Bold Italic", "Liberation Sans", 3},
        {{"Liberation Sans Bold Italic"}, 0, 'A', "Liberation Sans / Bold Italic", "Liberation Sans", 3},
        {{"Liberation Sans Italic Bold"}, 0, 'A', "Liberation Sans / Bold Italic", "Liberation Sans", 3},
        {{"Liberation Bold Sans"}, 0, 'A', "Liberation Sans / Bold", "Liberation Sans", 1},
        {{"Liberation Sans Italic"}, 1, 'A', "Liberation Sans / Bold Italic", "Liberation Sans", 3},
        {{"Bold Liberation Sans"}, 0, 'A', "Liberation Sans / Regular", "Arial", 0},
        {{"Nothing", "Liberation Sans"}, 1, 'A', "Liberation Sans / Bold", "Liberation Sans", 1},
        {{"Liberation Sans"}, 3, kSnowman, "DejaVu Sans / Book", "AppleGothic", 0},
        {{"DejaVu Sans"}, 1, 'A', "Liberation Sans / Regular", "Arial", 0}, // its file is a ".bak"
        {{"Liberation Sans"}, 0, kNoGlyph, "none", "", 0},
    };
    for (const auto& c : cases)
    {
        const std::string where = (c.names.empty() ? std::string("(none)") : c.names[0]) + " " +
                                  std::to_string(c.style) + " " + std::to_string(c.character);
        FT_Face face = ResolveFontFace(m_Faces, c.names, m_NoFallbacks, c.style, c.character);
        EXPECT_EQ(Describe(face), c.face) << where;
        if (c.entryKey[0] != '\0')
        {
            const auto entry = m_Faces.find(FontFaceKey(c.entryKey, c.entryStyle));
            ASSERT_NE(entry, m_Faces.end()) << where;
            EXPECT_EQ(entry->second, face) << where;
        }
    }
    // Only keys that the installed fonts have entered the table.
    for (const auto& entry : m_Faces)
        EXPECT_NE(entry.second, nullptr) << entry.first.name;
    EXPECT_EQ(m_Faces.count(FontFaceKey("Bold Liberation Sans", 0)), 0u);
}

TEST_F(SystemFontLookupTest, CatalogueBandFollowsTheVersionFlags)
{
    // Below 4.2 the catalogue is empty, so a catalogue-named file is opened.
    apple::ComputeSystemVersionFlags("4.1");
    // The font path stays the same, so Restart is enough. It follows the flag change so that no
    // table from 8.0 is left; the next SetUp sets 8.0 again.
    Restart();
    Link(Fonts("Arial.ttf"), kDejaVu + "DejaVuSans.ttf");
    BuildSystemFontNameTable();
    EXPECT_EQ(GetSystemFontNameTable()->count(FontFaceKey("Arial", 0)), 0u);
    // The key comes from inside the file. With the catalogue in force the same link would be
    // entered as "Arial".
    EXPECT_EQ(GetSystemFontNameTable()->count(FontFaceKey("DejaVu Sans", 0)), 1u);
}
