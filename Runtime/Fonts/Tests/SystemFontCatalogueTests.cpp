/*
 * Checks the table of system font faces that is filled according to the platform version. A test
 * sets the version flags and empties the catalogue through UseVersion, then fills it directly or
 * lets the first lookup do so, and compares counts, names and flags with fixed rows. The versions
 * fall into five bands, A to E, each with its own set of files. Flags and catalogue are shared by
 * the whole process, so flags changed without a clear have no effect on a catalogue that already
 * holds rows.
 */
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Platform/Apple/SystemVersion.h"
#include "Runtime/Fonts/SystemFontCatalogue.h"

namespace
{
// Each test picks its platform version; the catalogue is refilled from it.
class SystemFontCatalogueTest : public testing::Test
{
protected:
    // Starts each test from band E with an empty catalogue, and TearDown leaves the same state for
    // whatever runs next in the process.
    void SetUp() override { UseVersion("8.0"); }
    void TearDown() override { UseVersion("8.0"); }
    // Both steps are needed. Setting the flags alone would leave the rows of the previous version
    // in place, since a filled catalogue is not filled again.
    static void UseVersion(const char* version)
    {
        apple::ComputeSystemVersionFlags(version);
        ClearSystemFontCatalogue();
    }
};

// One version inside each band, in band order A to E.
const char* const kBandVersions[5] = {"4.2", "5.1", "6.1.3", "7.1", "8.3"};

// The result of one lookup, preset with values that no catalogue row has. An output that still
// holds -7, "old family" or 99 afterwards was not written by the call.
struct Lookup
{
    bool known = false;
    SInt32 faceCount = -7;
    bool faceFound = false;
    EngineString family = "old family";
    EngineString style = "old style";
    UInt32 styleFlags = 99;
    UInt32 faceFlags = 99;
};

// Works without a prior fill because the lookup fills an empty catalogue itself. The outputs start
// from the presets on each call, so nothing carries over from an earlier lookup.
Lookup Find(const std::string& file, SInt32 face)
{
    Lookup result;
    result.known = LookupSystemFontCatalogue(file, face, result.faceCount, result.faceFound, result.family,
                                             result.style, result.styleFlags, result.faceFlags);
    return result;
}

// Counts faces, not files: a file with 13 faces adds 13.
size_t RowCount()
{
    size_t rows = 0;
    for (const auto& file : GetSystemFontCatalogue())
        rows += file.second.size();
    return rows;
}
} // namespace

// The versions include the first of each band and later ones up to the next, so a band limit that
// is off by one shows up as a wrong count. Versions below 4.2 and an empty string give an empty
// catalogue.
TEST_F(SystemFontCatalogueTest, EachBandHasItsRowsFilesAndFamilies)
{
    const struct
    {
        const char* version;
        // The three totals move independently: from 7.1 to 8.0 the faces drop from 301 to 297
        // while the files rise from 119 to 123. "10.2" must land in the last band, which a
        // comparison of the version as text would get wrong.
        size_t rows, files, families;
    } cases[] = {{"4.2", 174, 88, 68},  {"4.3", 174, 88, 68},  {"4.9", 174, 88, 68},    {"5.0", 187, 95, 75},
                 {"5.1", 187, 95, 75},  {"6.0", 221, 96, 76},  {"6.1.3", 221, 96, 76}, {"7.0", 301, 119, 98},
                 {"7.1", 301, 119, 98}, {"8.0", 297, 123, 101}, {"8.3", 297, 123, 101}, {"10.2", 297, 123, 101},
                 {"4.1", 0, 0, 0},      {"3.2", 0, 0, 0},      {"", 0, 0, 0}};
    for (const auto& c : cases)
    {
        UseVersion(c.version);
        FillSystemFontCatalogue();
        std::set<std::string> families;
        for (const auto& file : GetSystemFontCatalogue())
        {
            // Face indices run from 0 without gaps.
            SInt32 expected = 0;
            for (const auto& face : file.second)
            {
                // EXPECT_EQ evaluates its arguments once, so the counter advances by one per face.
                // It depends on the faces being visited in ascending order and starts again at 0
                // for the next file.
                EXPECT_EQ(face.first, expected++) << c.version << " " << file.first;
                // Several files can share a family, as the Arial files do, so a set is needed to
                // count the families.
                families.insert(face.second.familyName);
            }
        }
        EXPECT_EQ(RowCount(), c.rows) << c.version;
        EXPECT_EQ(GetSystemFontCatalogue().size(), c.files) << c.version;
        EXPECT_EQ(families.size(), c.families) << c.version;
    }
}

// Compares the complete list of files in both directions: a file absent from a band, an unexpected
// one, or a wrong face count each make the two maps differ.
TEST_F(SystemFontCatalogueTest, TheBandsTogetherHoldEveryKeyWithItsFaceCounts)
{
    // Face counts per band A to E (0: not in that band).
    const struct
    {
        // One count per band. {1, 1, 1, 3, 3} for ArialHB means one face in bands A to C and three
        // in D and E, where ArialHBBold no longer has a file of its own.
        int faces[5];
        std::vector<std::string> files;
    } groups[] = {
    {{1, 1, 1, 1, 1},
     {"AppleGothic", "Arial", "ArialBold", "ArialBoldItalic", "ArialItalic", "ArialRoundedMTBold",
      "CourierNew", "CourierNewBold", "CourierNewBoldItalic", "CourierNewItalic", "DB_LCD_Temp-Black",
      "Fallback", "GeezaPro", "GeezaProBold", "Georgia", "GeorgiaBold", "GeorgiaBoldItalic",
      "GeorgiaItalic", "HKGPW3UI", "LastResort", "LockClock", "PhoneKeyCaps", "PhoneKeyCapsTwo",
      "PhonepadTwo", "TimesNewRoman", "TimesNewRomanBold", "TimesNewRomanBoldItalic",
      "TimesNewRomanItalic", "TrebuchetMS", "TrebuchetMSBold", "TrebuchetMSBoldItalic",
      "TrebuchetMSItalic", "Verdana", "VerdanaBold", "VerdanaBoldItalic", "VerdanaItalic", "Zapfino"}},
    {{1, 1, 1, 3, 3},
     {"ArialHB", "Thonburi"}},
    {{2, 2, 2, 2, 2},
     {"BanglaSangamMN", "DevanagariSangamMN", "GujaratiSangamMN", "GurmukhiMN", "Kailasa",
      "KannadaSangamMN", "MalayalamSangamMN", "OriyaSangamMN", "SinhalaSangamMN", "TamilSangamMN",
      "TeluguSangamMN"}},
    {{4, 5, 5, 10, 5},
     {"STHeiti-Light", "STHeiti-Medium"}},
    {{1, 0, 1, 1, 1},
     {"_H_MarkerFeltThin", "_H_MarkerFeltWide"}},
    {{2, 0, 2, 2, 2},
     {"_H_Noteworthy"}},
    {{3, 0, 3, 3, 3},
     {"_H_ChalkboardSE", "_H_SnellRoundhand"}},
    {{4, 0, 4, 4, 4},
     {"_H_Cochin", "_H_Courier", "_H_Futura", "_H_Palatino"}},
    {{6, 0, 6, 6, 6},
     {"_H_AmericanTypewriter", "_H_Baskerville"}},
    {{8, 0, 8, 2, 3},
     {"_H_HelveticaNeueExtras"}},
    {{8, 0, 8, 8, 8},
     {"_H_Helvetica"}},
    {{8, 0, 8, 12, 13},
     {"_H_HelveticaNeue"}},
    {{0, 1, 1, 1, 1},
     {"AcademyEngraved", "Chalkduster", "HiraginoMinchoProNW3", "HiraginoMinchoProNW6"}},
    {{0, 2, 2, 2, 2},
     {"Papyrus"}},
    {{0, 3, 3, 3, 3},
     {"Copperplate", "EuphemiaCAS"}},
    {{1, 1, 1, 0, 0},
     {"ArialHBBold", "HiraginoKakuGothicProNW3", "HiraginoKakuGothicProNW6", "ThonburiBold"}},
    {{0, 1, 1, 1, 0},
     {"AppleSDGothicNeoBold", "AppleSDGothicNeoMedium"}},
    {{0, 0, 1, 1, 1},
     {"AppleColorEmoji@2x", "Symbol", "_H_Bodoni-Ornaments", "_H_Bodoni72-Book-SmallCaps",
      "_H_BradleyHand-Bold", "_H_PartyLET", "_H_ZapfDingbats"}},
    {{0, 0, 3, 3, 3},
     {"_H_Bodoni72", "_H_Bodoni72-OldStyle", "_H_Didot", "_H_Marion"}},
    {{0, 0, 4, 4, 4},
     {"_H_HoeflerText"}},
    {{0, 0, 5, 5, 5},
     {"_H_Optima"}},
    {{0, 0, 6, 6, 6},
     {"_H_GillSans"}},
    {{0, 0, 12, 12, 12},
     {"_H_Avenir", "_H_AvenirNext", "_H_AvenirNextCondensed"}},
    {{1, 1, 0, 0, 0},
     {"AppleColorEmoji"}},
    {{0, 0, 0, 1, 1},
     {"AppleSDGothicNeo-Light", "AppleSDGothicNeo-Regular", "AppleSDGothicNeo-SemiBold",
      "AppleSDGothicNeo-Thin", "DINAlternate-bold", "DINCondensed-bold", "Farah", "GeezaProLight",
      "HiraginoKakuGothicW1", "HiraginoKakuGothicW2", "HiraginoKakuGothicW3", "HiraginoKakuGothicW6",
      "Mishafi", "PhoneKeyCapsThree"}},
    {{0, 0, 0, 2, 2},
     {"AlNile", "KeycapsPad", "Savoye"}},
    {{0, 0, 0, 3, 3},
     {"SukhumvitSetUI"}},
    {{0, 0, 0, 4, 4},
     {"Damascus", "IowanOldStyle", "Keycaps", "_H_Menlo"}},
    {{0, 0, 0, 5, 5},
     {"STHeiti-Thin", "STHeiti-UltraLight"}},
    {{0, 0, 0, 7, 6},
     {"_H_HelveticaNeueInterface"}},
    {{0, 0, 0, 8, 8},
     {"SuperClarendon"}},
    {{0, 0, 0, 8, 9},
     {"_H_HelveticaNeueLights"}},
    {{1, 0, 0, 0, 0},
     {"_H__PO_Bodoni-Ornaments", "_H__PO_Bodoni72-Book-SmallCaps", "_H__PO_BradleyHand-Bold",
      "_H__PO_PartyLET", "_H__PO_ZapfDingbats", "_PO_AcademyEngraved", "_PO_Chalkduster",
      "_PO_HiraginoMinchoProNW3", "_PO_HiraginoMinchoProNW6"}},
    {{2, 0, 0, 0, 0},
     {"_PO_Papyrus"}},
    {{3, 0, 0, 0, 0},
     {"_H__PO_Bodoni72", "_H__PO_Bodoni72-OldStyle", "_H__PO_Didot", "_PO_Copperplate"}},
    {{4, 0, 0, 0, 0},
     {"_H__PO_HoeflerText"}},
    {{5, 0, 0, 0, 0},
     {"_H__PO_Optima"}},
    {{6, 0, 0, 0, 0},
     {"_H__PO_GillSans"}},
    {{0, 1, 0, 0, 0},
     {"STFangsongCore", "STKaitiCore", "STSongCore", "_UH_Bodoni-Ornaments",
      "_UH_Bodoni72-Book-SmallCaps", "_UH_BradleyHand-Bold", "_UH_MarkerFeltThin", "_UH_MarkerFeltWide",
      "_UH_PartyLET", "_UH_ZapfDingbats"}},
    {{0, 2, 0, 0, 0},
     {"_UH_Noteworthy"}},
    {{0, 3, 0, 0, 0},
     {"_UH_Bodoni72", "_UH_Bodoni72-OldStyle", "_UH_ChalkboardSE", "_UH_Didot", "_UH_Marion",
      "_UH_SnellRoundhand"}},
    {{0, 4, 0, 0, 0},
     {"_UH_Cochin", "_UH_Courier", "_UH_Futura", "_UH_HoeflerText", "_UH_Palatino"}},
    {{0, 5, 0, 0, 0},
     {"_UH_Optima"}},
    {{0, 6, 0, 0, 0},
     {"_UH_AmericanTypewriter", "_UH_Baskerville", "_UH_GillSans"}},
    {{0, 8, 0, 0, 0},
     {"_UH_Helvetica", "_UH_HelveticaNeue", "_UH_HelveticaNeueExtras"}},
    {{0, 0, 0, 0, 1},
     {"AppleSDGothicNeo-Bold", "AppleSDGothicNeo-Medium", "AppleSDGothicNeo-UltraLight", "KhmerSangamMN",
      "Kohinoor", "LaoSangamMN"}},
    };
    std::map<std::string, std::vector<int>> expected;
    // Gives each file of a group its own copy of the five counts, in the same form as the map
    // collected from the catalogue.
    for (const auto& group : groups)
        for (const std::string& file : group.files)
            expected[file] = std::vector<int>(group.faces, group.faces + 5);
    // Guards the table itself. A name that repeats another by mistake would overwrite the same key
    // and leave fewer than 176.
    ASSERT_EQ(expected.size(), 176u);

    std::map<std::string, std::vector<int>> found;
    std::set<std::string> families;
    for (int band = 0; band < 5; ++band)
    {
        // Clears the catalogue before the next fill, so each count belongs to this band alone and
        // not to the one before.
        UseVersion(kBandVersions[band]);
        FillSystemFontCatalogue();
        for (const auto& file : GetSystemFontCatalogue())
        {
            std::vector<int>& counts = found[std::string(file.first)];
            // The first time a file is seen its vector is empty and gets five zeros. Later calls
            // change nothing, so bands without the file keep the 0 that the table expects.
            counts.resize(5, 0);
            counts[band] = static_cast<int>(file.second.size());
            for (const auto& face : file.second)
                families.insert(face.second.familyName);
        }
    }
    EXPECT_EQ(found, expected);
    // More than the 101 of the largest band, because some families occur in the older bands and
    // not in the newest.
    EXPECT_EQ(families.size(), 106u);
}

// Picks rows where neighbouring bands differ or where the names would suggest other flags, as
// these are the easiest to get wrong when the table is edited.
TEST_F(SystemFontCatalogueTest, TellingRowsAnswerExactly)
{
    const struct
    {
        const char* bands; // letters of the bands the row holds in
        const char* file;
        SInt32 face;
        const char* family;
        const char* style;
        // In the Arial and Helvetica Neue rows 1 goes with italic, 2 with bold and 3 with both.
        // The style name does not decide it, though: Zapfino is "Regular" with 1, and the "Keys"
        // face of Keycaps has 2 in band D and 0 in band E.
        UInt32 styleFlags, faceFlags;
    } rows[] = {
        {"A", "AppleColorEmoji", 0, "Apple Color Emoji", "Regular", 0, 2073},
        {"B", "AppleColorEmoji", 0, "Apple Color Emoji", "Regular", 0, 2105},
        {"CDE", "AppleColorEmoji@2x", 0, "Apple Color Emoji", "Regular", 0, 2105},
        {"A", "AppleGothic", 0, "AppleGothic", "Regular", 0, 2105},
        {"BCDE", "AppleGothic", 0, "AppleGothic", "Regular", 0, 537},
        {"ABCDE", "Arial", 0, "Arial", "Regular", 0, 2137},
        {"ABCDE", "ArialBoldItalic", 0, "Arial", "Bold Italic", 3, 2137},
        {"ABCDE", "LastResort", 0, ".LastResort", "Regular", 0, 2073},
        {"ABCDE", "Fallback", 0, ".PhoneFallback", "Regular", 0, 2073},
        {"ABCDE", "Zapfino", 0, "Zapfino", "Regular", 1, 2073},
        {"A", "_H_Helvetica", 4, "Helvetica", "Light", 0, 2137},
        {"A", "_H_Helvetica", 6, ".Helvetica Light", "Regular", 0, 2137},
        {"A", "_H_HelveticaNeue", 1, "Helvetica Neue", "Bold", 2, 2073},
        {"C", "_H_HelveticaNeue", 1, "Helvetica Neue", "Italic", 1, 2073},
        {"A", "STHeiti-Light", 0, "Heiti TC", "Light", 0, 2075},
        {"D", "STHeiti-Light", 0, ".HeitiUI TC", "Light", 0, 2105},
        {"D", "Keycaps", 0, ".Keycaps", "Keys", 2, 2137},
        {"E", "Keycaps", 0, ".Keycaps", "Keys", 0, 2137},
        {"DE", "_H_Menlo", 3, "Menlo", "Bold Italic", 3, 2077},
        {"E", "Kohinoor", 0, "Kohinoor Devanagari", "Book", 0, 601},
    };
    for (const auto& row : rows)
    {
        for (const char* band = row.bands; *band != '\0'; ++band)
        {
            // The band letter becomes an index: 'C' - 'A' = 2 selects "6.1.3". The switch also
            // empties the catalogue, so the lookup on the next line refills it for this band.
            UseVersion(kBandVersions[*band - 'A']);
            const Lookup found = Find(row.file, row.face);
            const std::string where = std::string(1, *band) + " " + row.file;
            // Without the file the remaining comparisons would just repeat the presets, so the
            // test stops here.
            ASSERT_TRUE(found.known) << where;
            EXPECT_TRUE(found.faceFound) << where;
            EXPECT_EQ(found.family, row.family) << where;
            EXPECT_EQ(found.style, row.style) << where;
            EXPECT_EQ(found.styleFlags, row.styleFlags) << where;
            EXPECT_EQ(found.faceFlags, row.faceFlags) << where;
        }
    }
}

// A broad check over all rows of the five bands that catches a mistyped number in a row no other
// test names. It does not demand that each allowed value occurs.
TEST_F(SystemFontCatalogueTest, FaceFlagsAreTheOnesTheFilesCarry)
{
    const std::set<UInt32> allowed = {57, 537, 601, 2073, 2075, 2077, 2079, 2105, 2107, 2137, 2139};
    for (const char* version : kBandVersions)
    {
        UseVersion(version);
        FillSystemFontCatalogue();
        for (const auto& file : GetSystemFontCatalogue())
            for (const auto& face : file.second)
            {
                EXPECT_TRUE(allowed.count(face.second.faceFlags)) << version << " " << file.first;
                // Style flags use the two lowest bits, so 3, bold and italic together, is the
                // highest value.
                EXPECT_LE(face.second.styleFlags, 3u) << version << " " << file.first;
            }
    }
}

// Separates three outcomes: an unknown file writes no face count, a known file without the
// requested face still reports its count, and a found face fills in everything.
TEST_F(SystemFontCatalogueTest, LookupsByBandAndFace)
{
    const struct
    {
        const char* version;
        const char* file;
        SInt32 face;
        // File names must match exactly. "arial", "ARIAL" and "Arial.ttf" are all unknown while
        // "Arial" is found, so callers have to strip the extension and keep the case.
        bool known;
        SInt32 faceCount; // -7: not written
        // Valid faces run from 0 to the count less one. Face 12 of _H_HelveticaNeue is missing in
        // 7.1, which has 12 faces, and is the last of 13 in 8.3. Negative numbers, down to the
        // lowest integer, are missing faces and not errors.
        bool faceFound;
    } cases[] = {
        {"7.1", "_H_HelveticaNeue", 12, true, 12, false},
        {"8.3", "_H_HelveticaNeue", 12, true, 13, true},
        {"8.0", "_H_HelveticaNeue", 0, true, 13, true},
        {"7.1", "_H_HelveticaNeue", -1, true, 12, false},
        {"8.0", "Arial", 1, true, 1, false},
        {"8.0", "Arial", -2147483647 - 1, true, 1, false},
        {"8.0", "arial", 0, false, -7, false},
        {"8.0", "ARIAL", 0, false, -7, false},
        {"8.0", "Arial.ttf", 0, false, -7, false},
        {"8.0", "", 0, false, -7, false},
        {"4.3", "AppleColorEmoji", 0, true, 1, true},
        {"5.1", "AppleColorEmoji", 0, true, 1, true},
        {"6.0", "AppleColorEmoji", 0, false, -7, false},
        {"6.0", "AppleColorEmoji@2x", 0, true, 1, true},
        {"5.1", "AppleColorEmoji@2x", 0, false, -7, false},
        {"7.1", "STHeiti-Light", 9, true, 10, true},
        {"8.3", "STHeiti-Light", 9, true, 5, false},
        {"4.1", "Arial", 0, false, -7, false},
    };
    for (const auto& c : cases)
    {
        UseVersion(c.version);
        const Lookup found = Find(c.file, c.face);
        const std::string where = std::string(c.version) + " " + c.file + " " + std::to_string(c.face);
        EXPECT_EQ(found.known, c.known) << where;
        EXPECT_EQ(found.faceCount, c.faceCount) << where;
        EXPECT_EQ(found.faceFound, c.faceFound) << where;
        // Covers unknown files as well as missing faces. The values of a found face are left to
        // TellingRowsAnswerExactly.
        if (!c.faceFound)
        {
            // A missing face leaves the caller's names and flags as they were.
            EXPECT_EQ(found.family, "old family") << where;
            EXPECT_EQ(found.style, "old style") << where;
            EXPECT_EQ(found.styleFlags, 99u) << where;
            EXPECT_EQ(found.faceFlags, 99u) << where;
        }
    }
}

// Once the catalogue holds rows it stays as it is until it is cleared, whatever the version flags
// say later.
TEST_F(SystemFontCatalogueTest, FilledOncePerProcessAndNeverGrows)
{
    UseVersion("7.1");
    FillSystemFontCatalogue();
    ASSERT_EQ(RowCount(), 301u);
    // Later flag changes do not refill a filled catalogue; lookups add nothing.
    apple::ComputeSystemVersionFlags("8.3");
    // The flags were changed directly because UseVersion would also clear the catalogue. If this
    // call filled it again, the counts would move away from the 301 rows and 119 files of band D.
    FillSystemFontCatalogue();
    // One unknown file and two missing faces: a lookup that inserted on a miss, as the index
    // operator of a map does, would raise the totals below.
    Find("NoSuchFile", 0);
    Find("Arial", 5);
    Find("_H_HelveticaNeue", 12);
    EXPECT_EQ(RowCount(), 301u);
    EXPECT_EQ(GetSystemFontCatalogue().size(), 119u);
    // This file exists in band E alone, so failing to find it shows that band D is still loaded
    // although the flags now say 8.3.
    EXPECT_FALSE(Find("Kohinoor", 0).known);
}

// An empty catalogue counts as not filled. A version below the first band therefore does not lock
// in the empty result, and each lookup repeats the attempt.
TEST_F(SystemFontCatalogueTest, BelowTheOldestBandEveryLookupTriesAgain)
{
    UseVersion("4.1");
    // This lookup did try to fill, but 4.1 has no rows, so the file stays unknown and the
    // catalogue empty.
    EXPECT_FALSE(Find("Arial", 0).known);
    EXPECT_TRUE(GetSystemFontCatalogue().empty());
    // Still empty, so a lookup after the flags change fills from the new band.
    apple::ComputeSystemVersionFlags("6.0");
    // No clear and no explicit fill come before this lookup, so it must have filled the catalogue
    // itself. The 221 rows below are those of band C, which begins at 6.0.
    EXPECT_TRUE(Find("Arial", 0).known);
    EXPECT_EQ(RowCount(), 221u);
}
