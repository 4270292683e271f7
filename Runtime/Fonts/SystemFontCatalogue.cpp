// The system font catalogue: its band rule, fill and lookup, then its rows.
#include "Runtime/Fonts/SystemFontCatalogue.h"
#include <span>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Platform/Apple/SystemVersion.h"

namespace SystemFontCatalogueRows
{
struct CatalogueFile
{
    const char* baseName;
    std::span<const SystemFontFaceInfo> faces; // face indices 0, 1, ...
};

std::span<const CatalogueFile> ChooseBand();
} // namespace SystemFontCatalogueRows

// Made on first use, destroyed by ClearSystemFontCatalogue (never by a
// static destructor, which could run after the memory manager's).
static SystemFontCatalogue* s_Catalogue = nullptr;

static SystemFontCatalogue& Catalogue()
{
    if (s_Catalogue == nullptr)
        s_Catalogue = VELMO_NEW(SystemFontCatalogue, kMemFont)();
    return *s_Catalogue;
}

void FillSystemFontCatalogue()
{
    SystemFontCatalogue& catalogue = Catalogue();
    if (!catalogue.empty())
        return;
    for (const SystemFontCatalogueRows::CatalogueFile& file : SystemFontCatalogueRows::ChooseBand())
    {
        SystemFontCatalogueFaces& faces = catalogue[file.baseName];
        SInt32 index = 0;
        for (const SystemFontFaceInfo& face : file.faces)
            faces[index++] = face;
    }
}

bool LookupSystemFontCatalogue(std::string_view fileBaseName, SInt32 faceIndex, SInt32& faceCount, bool& faceFound,
                               EngineString& familyName, EngineString& styleName, UInt32& styleFlags,
                               UInt32& faceFlags)
{
    FillSystemFontCatalogue();
    const SystemFontCatalogue& catalogue = Catalogue();
    const auto file = catalogue.find(fileBaseName);
    if (file == catalogue.end() || file->second.empty())
        return false;
    faceCount = file->second.rbegin()->first + 1;
    const auto face = file->second.find(faceIndex);
    faceFound = face != file->second.end();
    if (faceFound)
    {
        familyName = face->second.familyName;
        styleName = face->second.styleName;
        styleFlags = face->second.styleFlags;
        faceFlags = face->second.faceFlags;
    }
    return true;
}

const SystemFontCatalogue& GetSystemFontCatalogue()
{
    return Catalogue();
}

void ClearSystemFontCatalogue()
{
    VELMO_DELETE(s_Catalogue, kMemFont);
    s_Catalogue = nullptr;
}

namespace SystemFontCatalogueRows
{
// ---- rows (what the font engine reports for each face of the platform's own
// font files, per version band)

const SystemFontFaceInfo kAcademyEngraved[] = {
    {"Academy Engraved LET", "Plain", 0, 2073},
};
const SystemFontFaceInfo kAlNile[] = {
    {"Al Nile", "Regular", 0, 2137},
    {"Al Nile", "Bold", 2, 2137},
};
const SystemFontFaceInfo kAppleColorEmoji[] = {
    {"Apple Color Emoji", "Regular", 0, 2073},
};
const SystemFontFaceInfo kAppleColorEmoji_B[] = {
    {"Apple Color Emoji", "Regular", 0, 2105},
};
const SystemFontFaceInfo kAppleGothic[] = {
    {"AppleGothic", "Regular", 0, 2105},
};
const SystemFontFaceInfo kAppleGothic_B[] = {
    {"AppleGothic", "Regular", 0, 537},
};
const SystemFontFaceInfo kAppleSDGothicNeo_Bold[] = {
    {"Apple SD Gothic Neo", "Bold", 2, 2073},
};
const SystemFontFaceInfo kAppleSDGothicNeo_Light[] = {
    {"Apple SD Gothic Neo", "Light", 0, 2073},
};
const SystemFontFaceInfo kAppleSDGothicNeo_Medium[] = {
    {"Apple SD Gothic Neo", "Medium", 0, 2073},
};
const SystemFontFaceInfo kAppleSDGothicNeo_Regular[] = {
    {"Apple SD Gothic Neo", "Regular", 0, 2073},
};
const SystemFontFaceInfo kAppleSDGothicNeo_SemiBold[] = {
    {"Apple SD Gothic Neo", "SemiBold", 2, 2073},
};
const SystemFontFaceInfo kAppleSDGothicNeo_Thin[] = {
    {"Apple SD Gothic Neo", "Thin", 0, 2073},
};
const SystemFontFaceInfo kAppleSDGothicNeo_UltraLight[] = {
    {"Apple SD Gothic Neo", "UltraLight", 0, 2073},
};
const SystemFontFaceInfo kArial[] = {
    {"Arial", "Regular", 0, 2137},
};
const SystemFontFaceInfo kArialBold[] = {
    {"Arial", "Bold", 2, 2137},
};
const SystemFontFaceInfo kArialBoldItalic[] = {
    {"Arial", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kArialHB[] = {
    {"Arial Hebrew", "Regular", 0, 2137},
};
const SystemFontFaceInfo kArialHB_D[] = {
    {"Arial Hebrew", "Regular", 0, 2137},
    {"Arial Hebrew", "Bold", 2, 2137},
    {"Arial Hebrew", "Light", 0, 2137},
};
const SystemFontFaceInfo kArialHBBold[] = {
    {"Arial Hebrew", "Bold", 2, 2137},
};
const SystemFontFaceInfo kArialItalic[] = {
    {"Arial", "Italic", 1, 2137},
};
const SystemFontFaceInfo kArialRoundedMTBold[] = {
    {"Arial Rounded MT Bold", "Regular", 0, 2073},
};
const SystemFontFaceInfo kBanglaSangamMN[] = {
    {"Bangla Sangam MN", "Regular", 0, 2137},
    {"Bangla Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kChalkduster[] = {
    {"Chalkduster", "Regular", 0, 2073},
};
const SystemFontFaceInfo kCopperplate[] = {
    {"Copperplate", "Regular", 0, 2137},
    {"Copperplate", "Bold", 2, 2137},
    {"Copperplate", "Light", 0, 2137},
};
const SystemFontFaceInfo kCourierNew[] = {
    {"Courier New", "Regular", 0, 2077},
};
const SystemFontFaceInfo kCourierNewBold[] = {
    {"Courier New", "Bold", 2, 2077},
};
const SystemFontFaceInfo kCourierNewBoldItalic[] = {
    {"Courier New", "Bold Italic", 3, 2077},
};
const SystemFontFaceInfo kCourierNewItalic[] = {
    {"Courier New", "Italic", 1, 2077},
};
const SystemFontFaceInfo kDB_LCD_Temp_Black[] = {
    {"DB LCD Temp", "Black", 2, 2073},
};
const SystemFontFaceInfo kDINAlternate_bold[] = {
    {"DIN Alternate", "Bold", 2, 2137},
};
const SystemFontFaceInfo kDINCondensed_bold[] = {
    {"DIN Condensed", "Bold", 2, 2137},
};
const SystemFontFaceInfo kDamascus[] = {
    {"Damascus", "Regular", 0, 2137},
    {"Damascus", "Medium", 0, 2137},
    {"Damascus", "SemiBold", 2, 2137},
    {"Damascus", "Bold", 2, 2137},
};
const SystemFontFaceInfo kDevanagariSangamMN[] = {
    {"Devanagari Sangam MN", "Regular", 0, 2137},
    {"Devanagari Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kEuphemiaCAS[] = {
    {"Euphemia UCAS", "Regular", 0, 2137},
    {"Euphemia UCAS", "Bold", 2, 2137},
    {"Euphemia UCAS", "Italic", 1, 2137},
};
const SystemFontFaceInfo kFallback[] = {
    {".PhoneFallback", "Regular", 0, 2073},
};
const SystemFontFaceInfo kFarah[] = {
    {"Farah", "Regular", 0, 2073},
};
const SystemFontFaceInfo kGeezaPro[] = {
    {"Geeza Pro", "Regular", 0, 2137},
};
const SystemFontFaceInfo kGeezaProBold[] = {
    {"Geeza Pro", "Bold", 2, 2137},
};
const SystemFontFaceInfo kGeezaProLight[] = {
    {"Geeza Pro", "Light", 0, 2137},
};
const SystemFontFaceInfo kGeorgia[] = {
    {"Georgia", "Regular", 0, 2137},
};
const SystemFontFaceInfo kGeorgiaBold[] = {
    {"Georgia", "Bold", 2, 2137},
};
const SystemFontFaceInfo kGeorgiaBoldItalic[] = {
    {"Georgia", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kGeorgiaItalic[] = {
    {"Georgia", "Italic", 1, 2137},
};
const SystemFontFaceInfo kGujaratiSangamMN[] = {
    {"Gujarati Sangam MN", "Regular", 0, 2137},
    {"Gujarati Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kGurmukhiMN[] = {
    {"Gurmukhi MN", "Regular", 0, 2137},
    {"Gurmukhi MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kHKGPW3UI[] = {
    {".HKGPW3UI", "Regular", 0, 2073},
};
const SystemFontFaceInfo kHiraginoKakuGothicProNW3[] = {
    {"Hiragino Kaku Gothic ProN", "W3", 0, 2073},
};
const SystemFontFaceInfo kHiraginoKakuGothicProNW6[] = {
    {"Hiragino Kaku Gothic ProN", "W6", 2, 2073},
};
const SystemFontFaceInfo kHiraginoKakuGothicW1[] = {
    {".Hiragino Kaku Gothic Interface", "W1", 0, 57},
};
const SystemFontFaceInfo kHiraginoKakuGothicW2[] = {
    {".Hiragino Kaku Gothic Interface", "W2", 0, 57},
};
const SystemFontFaceInfo kHiraginoMinchoProNW3[] = {
    {"Hiragino Mincho ProN", "W3", 0, 2139},
};
const SystemFontFaceInfo kHiraginoMinchoProNW6[] = {
    {"Hiragino Mincho ProN", "W6", 2, 2139},
};
const SystemFontFaceInfo kIowanOldStyle[] = {
    {"Iowan Old Style", "Roman", 0, 2137},
    {"Iowan Old Style", "Bold", 2, 2137},
    {"Iowan Old Style", "Italic", 1, 2137},
    {"Iowan Old Style", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kKailasa[] = {
    {"Kailasa", "Regular", 0, 2137},
    {"Kailasa", "Bold", 2, 2137},
};
const SystemFontFaceInfo kKannadaSangamMN[] = {
    {"Kannada Sangam MN", "Regular", 0, 2137},
    {"Kannada Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kKeycaps[] = {
    {".Keycaps", "Keys", 2, 2137},
    {".Keycaps", "Keys Bold", 2, 2137},
    {".Keycaps", "Keys Light", 0, 2137},
    {".Keycaps", "Keys Ultra Light", 0, 2137},
};
const SystemFontFaceInfo kKeycaps_E[] = {
    {".Keycaps", "Keys", 0, 2137},
    {".Keycaps", "Keys Bold", 2, 2137},
    {".Keycaps", "Keys Light", 0, 2137},
    {".Keycaps", "Keys Ultra Light", 0, 2137},
};
const SystemFontFaceInfo kKeycapsPad[] = {
    {".Keycaps Pad", "Regular", 0, 2137},
    {".Keycaps Pad", "Bold", 2, 2137},
};
const SystemFontFaceInfo kKhmerSangamMN[] = {
    {"Khmer Sangam MN", "Regular", 0, 2137},
};
const SystemFontFaceInfo kKohinoor[] = {
    {"Kohinoor Devanagari", "Book", 0, 601},
};
const SystemFontFaceInfo kLaoSangamMN[] = {
    {"Lao Sangam MN", "Regular", 0, 2137},
};
const SystemFontFaceInfo kLastResort[] = {
    {".LastResort", "Regular", 0, 2073},
};
const SystemFontFaceInfo kLockClock[] = {
    {".Lock Clock", "Regular", 0, 2073},
};
const SystemFontFaceInfo kMalayalamSangamMN[] = {
    {"Malayalam Sangam MN", "Regular", 0, 2137},
    {"Malayalam Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kMishafi[] = {
    {"Mishafi", "Regular", 0, 2073},
};
const SystemFontFaceInfo kOriyaSangamMN[] = {
    {"Oriya Sangam MN", "Regular", 0, 2137},
    {"Oriya Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kPapyrus[] = {
    {"Papyrus", "Regular", 0, 2137},
    {"Papyrus", "Condensed", 0, 2137},
};
const SystemFontFaceInfo kPhoneKeyCaps[] = {
    {".PhoneKeyCaps", "Regular", 0, 2073},
};
const SystemFontFaceInfo kPhoneKeyCapsThree[] = {
    {".PhoneKeyCapsThree", "Regular", 0, 2073},
};
const SystemFontFaceInfo kPhoneKeyCapsTwo[] = {
    {".PhoneKeyCapsTwo", "Regular", 0, 2073},
};
const SystemFontFaceInfo kPhonepadTwo[] = {
    {".PhonepadTwo", "Regular", 0, 2073},
};
const SystemFontFaceInfo kSTFangsongCore[] = {
    {".STFangsongCore", "Regular", 0, 2073},
};
const SystemFontFaceInfo kSTHeiti_Light[] = {
    {"Heiti TC", "Light", 0, 2075},
    {"Heiti SC", "Light", 0, 2075},
    {"Heiti J", "Light", 0, 2075},
    {"Heiti K", "Light", 0, 2075},
};
const SystemFontFaceInfo kSTHeiti_Light_B[] = {
    {"Heiti TC", "Light", 0, 2075},
    {"Heiti SC", "Light", 0, 2075},
    {"Heiti J", "Light", 0, 2075},
    {"Heiti K", "Light", 0, 2075},
    {".Heiti J", "Light", 0, 2075},
};
const SystemFontFaceInfo kSTHeiti_Light_D[] = {
    {".HeitiUI TC", "Light", 0, 2105},
    {".HeitiUI SC", "Light", 0, 2105},
    {".HeitiUI J", "Light", 0, 2105},
    {".HeitiUI K", "Light", 0, 2105},
    {".HeitiUI GB18030PUA", "Light", 0, 2105},
    {"Heiti TC", "Light", 0, 2105},
    {"Heiti SC", "Light", 0, 2105},
    {"Heiti J", "Light", 0, 2105},
    {"Heiti K", "Light", 0, 2105},
    {".Heiti J", "Light", 0, 2105},
};
const SystemFontFaceInfo kSTHeiti_Light_E[] = {
    {"Heiti TC", "Light", 0, 2105},
    {"Heiti SC", "Light", 0, 2105},
    {"Heiti J", "Light", 0, 2105},
    {"Heiti K", "Light", 0, 2105},
    {".Heiti GB18030PUA", "Light", 0, 2105},
};
const SystemFontFaceInfo kSTHeiti_Medium[] = {
    {"Heiti TC", "Medium", 2, 2075},
    {"Heiti SC", "Medium", 2, 2075},
    {"Heiti J", "Medium", 2, 2075},
    {"Heiti K", "Medium", 2, 2075},
};
const SystemFontFaceInfo kSTHeiti_Medium_B[] = {
    {"Heiti TC", "Medium", 2, 2075},
    {"Heiti SC", "Medium", 2, 2075},
    {"Heiti J", "Medium", 2, 2075},
    {"Heiti K", "Medium", 2, 2075},
    {".Heiti J", "Medium", 2, 2075},
};
const SystemFontFaceInfo kSTHeiti_Medium_D[] = {
    {".HeitiUI TC", "Medium", 2, 2107},
    {".HeitiUI SC", "Medium", 2, 2107},
    {".HeitiUI J", "Medium", 2, 2107},
    {".HeitiUI K", "Medium", 2, 2107},
    {".HeitiUI GB18030PUA", "Medium", 2, 2107},
    {"Heiti TC", "Medium", 2, 2107},
    {"Heiti SC", "Medium", 2, 2107},
    {"Heiti J", "Medium", 2, 2107},
    {"Heiti K", "Medium", 2, 2107},
    {".Heiti K", "Medium", 2, 2107},
};
const SystemFontFaceInfo kSTHeiti_Medium_E[] = {
    {"Heiti TC", "Medium", 2, 2107},
    {"Heiti SC", "Medium", 2, 2107},
    {"Heiti J", "Medium", 2, 2107},
    {"Heiti K", "Medium", 2, 2107},
    {".Heiti GB18030PUA", "Medium", 2, 2107},
};
const SystemFontFaceInfo kSTHeiti_Thin[] = {
    {".HeitiUI TC", "Thin", 0, 2105},
    {".HeitiUI SC", "Thin", 0, 2105},
    {".HeitiUI J", "Thin", 0, 2105},
    {".HeitiUI K", "Thin", 0, 2105},
    {".HeitiUI GB18030PUA", "Thin", 0, 2105},
};
const SystemFontFaceInfo kSTHeiti_UltraLight[] = {
    {".HeitiUI TC", "UltraLight", 0, 2105},
    {".HeitiUI SC", "UltraLight", 0, 2105},
    {".HeitiUI J", "UltraLight", 0, 2105},
    {".HeitiUI K", "UltraLight", 0, 2105},
    {".HeitiUI GB18030PUA", "UltraLight", 0, 2105},
};
const SystemFontFaceInfo kSTKaitiCore[] = {
    {".STKaitiCore", "Regular", 0, 2073},
};
const SystemFontFaceInfo kSTSongCore[] = {
    {".STSongCore", "Regular", 0, 2073},
};
const SystemFontFaceInfo kSavoye[] = {
    {"Savoye LET", "Plain", 0, 2073},
    {".Savoye LET CC.", "Plain", 0, 2073},
};
const SystemFontFaceInfo kSinhalaSangamMN[] = {
    {"Sinhala Sangam MN", "Regular", 0, 2137},
    {"Sinhala Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kSukhumvitSetUI[] = {
    {".Sukhumvit Set UI", "Regular", 0, 2137},
    {".Sukhumvit Set UI", "Medium", 0, 2137},
    {".Sukhumvit Set UI", "Bold", 2, 2137},
};
const SystemFontFaceInfo kSuperClarendon[] = {
    {"Superclarendon", "Regular", 0, 2137},
    {"Superclarendon", "Italic", 1, 2137},
    {"Superclarendon", "Light", 0, 2137},
    {"Superclarendon", "Light Italic", 1, 2137},
    {"Superclarendon", "Bold", 2, 2137},
    {"Superclarendon", "Bold Italic", 3, 2137},
    {"Superclarendon", "Black", 2, 2137},
    {"Superclarendon", "Black Italic", 3, 2137},
};
const SystemFontFaceInfo kSymbol[] = {
    {"Symbol", "Regular", 0, 2073},
};
const SystemFontFaceInfo kTamilSangamMN[] = {
    {"Tamil Sangam MN", "Regular", 0, 2137},
    {"Tamil Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kTeluguSangamMN[] = {
    {"Telugu Sangam MN", "Regular", 0, 2137},
    {"Telugu Sangam MN", "Bold", 2, 2137},
};
const SystemFontFaceInfo kThonburi[] = {
    {"Thonburi", "Regular", 0, 2137},
};
const SystemFontFaceInfo kThonburi_D[] = {
    {"Thonburi", "Regular", 0, 2137},
    {"Thonburi", "Bold", 2, 2137},
    {"Thonburi", "Light", 0, 2137},
};
const SystemFontFaceInfo kThonburiBold[] = {
    {"Thonburi", "Bold", 2, 2137},
};
const SystemFontFaceInfo kTimesNewRoman[] = {
    {"Times New Roman", "Regular", 0, 2137},
};
const SystemFontFaceInfo kTimesNewRomanBold[] = {
    {"Times New Roman", "Bold", 2, 2137},
};
const SystemFontFaceInfo kTimesNewRomanBoldItalic[] = {
    {"Times New Roman", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kTimesNewRomanItalic[] = {
    {"Times New Roman", "Italic", 1, 2137},
};
const SystemFontFaceInfo kTrebuchetMS[] = {
    {"Trebuchet MS", "Regular", 0, 2137},
};
const SystemFontFaceInfo kTrebuchetMSBold[] = {
    {"Trebuchet MS", "Bold", 2, 2137},
};
const SystemFontFaceInfo kTrebuchetMSBoldItalic[] = {
    {"Trebuchet MS", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kTrebuchetMSItalic[] = {
    {"Trebuchet MS", "Italic", 1, 2137},
};
const SystemFontFaceInfo kVerdana[] = {
    {"Verdana", "Regular", 0, 2137},
};
const SystemFontFaceInfo kVerdanaBold[] = {
    {"Verdana", "Bold", 2, 2137},
};
const SystemFontFaceInfo kVerdanaBoldItalic[] = {
    {"Verdana", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kVerdanaItalic[] = {
    {"Verdana", "Italic", 1, 2137},
};
const SystemFontFaceInfo kZapfino[] = {
    {"Zapfino", "Regular", 1, 2073},
};
const SystemFontFaceInfo kH_AmericanTypewriter[] = {
    {"American Typewriter", "Regular", 0, 2137},
    {"American Typewriter", "Bold", 2, 2137},
    {"American Typewriter", "Light", 0, 2137},
    {"American Typewriter", "Condensed", 0, 2137},
    {"American Typewriter", "Condensed Bold", 2, 2137},
    {"American Typewriter", "Condensed Light", 0, 2137},
};
const SystemFontFaceInfo kH_Avenir[] = {
    {"Avenir", "Book", 0, 2137},
    {"Avenir", "Roman", 0, 2137},
    {"Avenir", "Light", 0, 2137},
    {"Avenir", "Medium", 0, 2137},
    {"Avenir", "Heavy", 2, 2137},
    {"Avenir", "Black", 2, 2137},
    {"Avenir", "Book Oblique", 1, 2137},
    {"Avenir", "Oblique", 1, 2137},
    {"Avenir", "Light Oblique", 1, 2137},
    {"Avenir", "Medium Oblique", 1, 2137},
    {"Avenir", "Heavy Oblique", 3, 2137},
    {"Avenir", "Black Oblique", 3, 2137},
};
const SystemFontFaceInfo kH_AvenirNext[] = {
    {"Avenir Next", "Regular", 0, 2137},
    {"Avenir Next", "Italic", 1, 2137},
    {"Avenir Next", "Bold", 2, 2137},
    {"Avenir Next", "Bold Italic", 3, 2137},
    {"Avenir Next", "Demi Bold", 2, 2137},
    {"Avenir Next", "Demi Bold Italic", 3, 2137},
    {"Avenir Next", "Medium", 0, 2137},
    {"Avenir Next", "Medium Italic", 1, 2137},
    {"Avenir Next", "Heavy", 2, 2137},
    {"Avenir Next", "Heavy Italic", 3, 2137},
    {"Avenir Next", "Ultra Light", 0, 2137},
    {"Avenir Next", "Ultra Light Italic", 1, 2137},
};
const SystemFontFaceInfo kH_AvenirNextCondensed[] = {
    {"Avenir Next Condensed", "Regular", 0, 2137},
    {"Avenir Next Condensed", "Italic", 1, 2137},
    {"Avenir Next Condensed", "Bold", 2, 2137},
    {"Avenir Next Condensed", "Bold Italic", 3, 2137},
    {"Avenir Next Condensed", "Demi Bold", 2, 2137},
    {"Avenir Next Condensed", "Demi Bold Italic", 3, 2137},
    {"Avenir Next Condensed", "Medium", 0, 2137},
    {"Avenir Next Condensed", "Medium Italic", 1, 2137},
    {"Avenir Next Condensed", "Heavy", 2, 2137},
    {"Avenir Next Condensed", "Heavy Italic", 3, 2137},
    {"Avenir Next Condensed", "Ultra Light", 0, 2137},
    {"Avenir Next Condensed", "Ultra Light Italic", 1, 2137},
};
const SystemFontFaceInfo kH_Baskerville[] = {
    {"Baskerville", "Regular", 0, 2137},
    {"Baskerville", "Bold", 2, 2137},
    {"Baskerville", "Italic", 1, 2137},
    {"Baskerville", "Bold Italic", 3, 2137},
    {"Baskerville", "SemiBold", 2, 2137},
    {"Baskerville", "SemiBold Italic", 3, 2137},
};
const SystemFontFaceInfo kH_Bodoni_Ornaments[] = {
    {"Bodoni Ornaments", "Regular", 0, 2073},
};
const SystemFontFaceInfo kH_Bodoni72[] = {
    {"Bodoni 72", "Book", 0, 2073},
    {"Bodoni 72", "Bold", 2, 2073},
    {"Bodoni 72", "Book Italic", 1, 2073},
};
const SystemFontFaceInfo kH_Bodoni72_Book_SmallCaps[] = {
    {"Bodoni 72 Smallcaps", "Book", 0, 2073},
};
const SystemFontFaceInfo kH_Bodoni72_OldStyle[] = {
    {"Bodoni 72 Oldstyle", "Book", 0, 2073},
    {"Bodoni 72 Oldstyle", "Bold", 2, 2073},
    {"Bodoni 72 Oldstyle", "Book Italic", 1, 2073},
};
const SystemFontFaceInfo kH_BradleyHand_Bold[] = {
    {"Bradley Hand", "Bold", 2, 2073},
};
const SystemFontFaceInfo kH_ChalkboardSE[] = {
    {"Chalkboard SE", "Regular", 0, 2137},
    {"Chalkboard SE", "Bold", 2, 2137},
    {"Chalkboard SE", "Light", 0, 2137},
};
const SystemFontFaceInfo kH_Cochin[] = {
    {"Cochin", "Regular", 0, 2137},
    {"Cochin", "Bold", 2, 2137},
    {"Cochin", "Italic", 1, 2137},
    {"Cochin", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kH_Courier[] = {
    {"Courier", "Regular", 0, 2079},
    {"Courier", "Bold", 2, 2079},
    {"Courier", "Oblique", 1, 2079},
    {"Courier", "Bold Oblique", 3, 2079},
};
const SystemFontFaceInfo kH_Courier_C[] = {
    {"Courier", "Regular", 0, 2077},
    {"Courier", "Bold", 2, 2077},
    {"Courier", "Oblique", 1, 2077},
    {"Courier", "Bold Oblique", 3, 2077},
};
const SystemFontFaceInfo kH_Didot[] = {
    {"Didot", "Regular", 0, 2073},
    {"Didot", "Bold", 2, 2073},
    {"Didot", "Italic", 1, 2073},
};
const SystemFontFaceInfo kH_Futura[] = {
    {"Futura", "Medium", 0, 2137},
    {"Futura", "Medium Italic", 1, 2137},
    {"Futura", "Condensed Medium", 0, 2137},
    {"Futura", "Condensed ExtraBold", 2, 2137},
};
const SystemFontFaceInfo kH_GillSans[] = {
    {"Gill Sans", "Regular", 0, 2137},
    {"Gill Sans", "Bold", 2, 2137},
    {"Gill Sans", "Italic", 1, 2137},
    {"Gill Sans", "Bold Italic", 3, 2137},
    {"Gill Sans", "Light", 0, 2137},
    {"Gill Sans", "Light Italic", 1, 2137},
};
const SystemFontFaceInfo kH_Helvetica[] = {
    {"Helvetica", "Regular", 0, 2137},
    {"Helvetica", "Bold", 2, 2137},
    {"Helvetica", "Oblique", 1, 2137},
    {"Helvetica", "Bold Oblique", 3, 2137},
    {"Helvetica", "Light", 0, 2137},
    {"Helvetica", "Light Oblique", 1, 2137},
    {".Helvetica Light", "Regular", 0, 2137},
    {".Helvetica Light", "Oblique", 1, 2137},
};
const SystemFontFaceInfo kH_HelveticaNeue[] = {
    {"Helvetica Neue", "Regular", 0, 2073},
    {"Helvetica Neue", "Bold", 2, 2073},
    {"Helvetica Neue", "Italic", 1, 2073},
    {"Helvetica Neue", "Bold Italic", 3, 2073},
    {"Helvetica Neue", "Light", 0, 2073},
    {"Helvetica Neue", "Light Italic", 1, 2073},
    {"Helvetica Neue", "UltraLight", 0, 2073},
    {"Helvetica Neue", "Medium", 0, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeue_C[] = {
    {"Helvetica Neue", "Regular", 0, 2073},
    {"Helvetica Neue", "Italic", 1, 2073},
    {"Helvetica Neue", "Bold", 2, 2073},
    {"Helvetica Neue", "Bold Italic", 3, 2073},
    {"Helvetica Neue", "Light", 0, 2073},
    {"Helvetica Neue", "Light Italic", 1, 2073},
    {"Helvetica Neue", "UltraLight", 0, 2073},
    {"Helvetica Neue", "Medium", 0, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeue_D[] = {
    {"Helvetica Neue", "Regular", 0, 2073},
    {"Helvetica Neue", "Italic", 1, 2073},
    {"Helvetica Neue", "Bold", 2, 2073},
    {"Helvetica Neue", "Bold Italic", 3, 2073},
    {"Helvetica Neue", "Light", 0, 2073},
    {"Helvetica Neue", "Light Italic", 1, 2073},
    {"Helvetica Neue", "UltraLight", 0, 2073},
    {"Helvetica Neue", "Medium", 0, 2073},
    {"Helvetica Neue", "UltraLight Italic", 1, 2073},
    {"Helvetica Neue", "Medium Italic", 1, 2073},
    {"Helvetica Neue", "Thin", 0, 2073},
    {"Helvetica Neue", "Thin Italic", 1, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeue_E[] = {
    {"Helvetica Neue", "Regular", 0, 2073},
    {"Helvetica Neue", "Italic", 1, 2073},
    {"Helvetica Neue", "Bold", 2, 2073},
    {"Helvetica Neue", "Bold Italic", 3, 2073},
    {"Helvetica Neue", "Light", 0, 2073},
    {"Helvetica Neue", "Light Italic", 1, 2073},
    {"Helvetica Neue", "UltraLight", 0, 2073},
    {"Helvetica Neue", "Medium", 0, 2073},
    {"Helvetica Neue", "UltraLight Italic", 1, 2073},
    {"Helvetica Neue", "Medium Italic", 1, 2073},
    {"Helvetica Neue", "Thin", 0, 2073},
    {"Helvetica Neue", "Thin Italic", 1, 2073},
    {"Helvetica Neue", "Condensed Bold", 2, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeueExtras[] = {
    {".Helvetica NeueUI", "Regular", 0, 2073},
    {".Helvetica NeueUI", "Bold", 2, 2073},
    {".Helvetica NeueUI", "Italic", 1, 2073},
    {".Helvetica NeueUI", "Bold Italic", 3, 2073},
    {".Helvetica Neue Interface", "Regular", 0, 2073},
    {".Helvetica Neue Interface", "Bold", 2, 2073},
    {".Helvetica Neue Interface", "Medium", 0, 2073},
    {".Helvetica Neue Interface", "Light", 0, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeueExtras_D[] = {
    {"Helvetica Neue", "Condensed Bold", 2, 2073},
    {"Helvetica Neue", "Condensed Black", 2, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeueExtras_E[] = {
    {"Helvetica Neue", "Condensed Black", 2, 2073},
    {".Helvetica Neue ATV", "Regular", 0, 2073},
    {".Helvetica Neue ATV", "Bold", 2, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeueInterface[] = {
    {".Helvetica NeueUI", "Regular", 0, 2073},
    {".Helvetica NeueUI", "Bold", 2, 2073},
    {".Helvetica NeueUI", "Italic", 1, 2073},
    {".Helvetica NeueUI", "Bold Italic", 3, 2073},
    {".Helvetica Neue Interface", "Regular", 0, 2073},
    {".Helvetica Neue Interface", "Bold", 2, 2073},
    {".Helvetica Neue Interface", "Medium", 0, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeueInterface_E[] = {
    {".Helvetica NeueUI", "Regular", 0, 2073},
    {".Helvetica NeueUI", "Bold", 2, 2073},
    {".Helvetica NeueUI", "Italic", 1, 2073},
    {".Helvetica NeueUI", "Bold Italic", 3, 2073},
    {".Helvetica Neue Interface", "Regular", 0, 2073},
    {".Helvetica Neue Interface", "Medium", 0, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeueLights[] = {
    {".Helvetica Neue Interface", "Light", 0, 2073},
    {".Helvetica Neue Interface", "Thin", 0, 2073},
    {".Helvetica NeueUI", "Light", 0, 2073},
    {".Helvetica NeueUI", "Light Italic", 1, 2073},
    {".Helvetica NeueUI", "Thin", 0, 2073},
    {".Helvetica NeueUI", "Thin Italic", 1, 2073},
    {".Helvetica NeueUI", "UltraLight", 0, 2073},
    {".Helvetica NeueUI", "UltraLight Italic", 1, 2073},
};
const SystemFontFaceInfo kH_HelveticaNeueLights_E[] = {
    {".Helvetica Neue Interface", "Light", 0, 2073},
    {".Helvetica Neue Interface", "Thin", 0, 2073},
    {".Helvetica Neue Interface", "UltraLight", 0, 2073},
    {".Helvetica NeueUI", "Light", 0, 2073},
    {".Helvetica NeueUI", "Light Italic", 1, 2073},
    {".Helvetica NeueUI", "Thin", 0, 2073},
    {".Helvetica NeueUI", "Thin Italic", 1, 2073},
    {".Helvetica NeueUI", "UltraLight", 0, 2073},
    {".Helvetica NeueUI", "UltraLight Italic", 1, 2073},
};
const SystemFontFaceInfo kH_HoeflerText[] = {
    {"Hoefler Text", "Regular", 0, 2137},
    {"Hoefler Text", "Black", 2, 2137},
    {"Hoefler Text", "Italic", 1, 2137},
    {"Hoefler Text", "Black Italic", 3, 2137},
};
const SystemFontFaceInfo kH_Marion[] = {
    {"Marion", "Regular", 0, 2073},
    {"Marion", "Bold", 2, 2073},
    {"Marion", "Italic", 1, 2073},
};
const SystemFontFaceInfo kH_MarkerFeltThin[] = {
    {"Marker Felt", "Thin", 0, 2137},
};
const SystemFontFaceInfo kH_MarkerFeltWide[] = {
    {"Marker Felt", "Wide", 0, 2137},
};
const SystemFontFaceInfo kH_Menlo[] = {
    {"Menlo", "Regular", 0, 2077},
    {"Menlo", "Bold", 2, 2077},
    {"Menlo", "Italic", 1, 2077},
    {"Menlo", "Bold Italic", 3, 2077},
};
const SystemFontFaceInfo kH_Noteworthy[] = {
    {"Noteworthy", "Light", 0, 2137},
    {"Noteworthy", "Bold", 2, 2137},
};
const SystemFontFaceInfo kH_Optima[] = {
    {"Optima", "Regular", 0, 2137},
    {"Optima", "Bold", 2, 2137},
    {"Optima", "Italic", 1, 2137},
    {"Optima", "Bold Italic", 3, 2137},
    {"Optima", "ExtraBlack", 2, 2137},
};
const SystemFontFaceInfo kH_Palatino[] = {
    {"Palatino", "Roman", 0, 2137},
    {"Palatino", "Bold", 2, 2137},
    {"Palatino", "Italic", 1, 2137},
    {"Palatino", "Bold Italic", 3, 2137},
};
const SystemFontFaceInfo kH_PartyLET[] = {
    {"Party LET", "Plain", 0, 2073},
};
const SystemFontFaceInfo kH_SnellRoundhand[] = {
    {"Snell Roundhand", "Regular", 0, 2137},
    {"Snell Roundhand", "Bold", 2, 2137},
    {"Snell Roundhand", "Black", 2, 2137},
};
const SystemFontFaceInfo kH_ZapfDingbats[] = {
    {"Zapf Dingbats", "Regular", 0, 2073},
};

const CatalogueFile kBandA[] = {
    {"AppleColorEmoji", kAppleColorEmoji},
    {"AppleGothic", kAppleGothic},
    {"Arial", kArial},
    {"ArialBold", kArialBold},
    {"ArialBoldItalic", kArialBoldItalic},
    {"ArialHB", kArialHB},
    {"ArialHBBold", kArialHBBold},
    {"ArialItalic", kArialItalic},
    {"ArialRoundedMTBold", kArialRoundedMTBold},
    {"BanglaSangamMN", kBanglaSangamMN},
    {"CourierNew", kCourierNew},
    {"CourierNewBold", kCourierNewBold},
    {"CourierNewBoldItalic", kCourierNewBoldItalic},
    {"CourierNewItalic", kCourierNewItalic},
    {"DB_LCD_Temp-Black", kDB_LCD_Temp_Black},
    {"DevanagariSangamMN", kDevanagariSangamMN},
    {"Fallback", kFallback},
    {"GeezaPro", kGeezaPro},
    {"GeezaProBold", kGeezaProBold},
    {"Georgia", kGeorgia},
    {"GeorgiaBold", kGeorgiaBold},
    {"GeorgiaBoldItalic", kGeorgiaBoldItalic},
    {"GeorgiaItalic", kGeorgiaItalic},
    {"GujaratiSangamMN", kGujaratiSangamMN},
    {"GurmukhiMN", kGurmukhiMN},
    {"HKGPW3UI", kHKGPW3UI},
    {"HiraginoKakuGothicProNW3", kHiraginoKakuGothicProNW3},
    {"HiraginoKakuGothicProNW6", kHiraginoKakuGothicProNW6},
    {"Kailasa", kKailasa},
    {"KannadaSangamMN", kKannadaSangamMN},
    {"LastResort", kLastResort},
    {"LockClock", kLockClock},
    {"MalayalamSangamMN", kMalayalamSangamMN},
    {"OriyaSangamMN", kOriyaSangamMN},
    {"PhoneKeyCaps", kPhoneKeyCaps},
    {"PhoneKeyCapsTwo", kPhoneKeyCapsTwo},
    {"PhonepadTwo", kPhonepadTwo},
    {"STHeiti-Light", kSTHeiti_Light},
    {"STHeiti-Medium", kSTHeiti_Medium},
    {"SinhalaSangamMN", kSinhalaSangamMN},
    {"TamilSangamMN", kTamilSangamMN},
    {"TeluguSangamMN", kTeluguSangamMN},
    {"Thonburi", kThonburi},
    {"ThonburiBold", kThonburiBold},
    {"TimesNewRoman", kTimesNewRoman},
    {"TimesNewRomanBold", kTimesNewRomanBold},
    {"TimesNewRomanBoldItalic", kTimesNewRomanBoldItalic},
    {"TimesNewRomanItalic", kTimesNewRomanItalic},
    {"TrebuchetMS", kTrebuchetMS},
    {"TrebuchetMSBold", kTrebuchetMSBold},
    {"TrebuchetMSBoldItalic", kTrebuchetMSBoldItalic},
    {"TrebuchetMSItalic", kTrebuchetMSItalic},
    {"Verdana", kVerdana},
    {"VerdanaBold", kVerdanaBold},
    {"VerdanaBoldItalic", kVerdanaBoldItalic},
    {"VerdanaItalic", kVerdanaItalic},
    {"Zapfino", kZapfino},
    {"_H_AmericanTypewriter", kH_AmericanTypewriter},
    {"_H_Baskerville", kH_Baskerville},
    {"_H_ChalkboardSE", kH_ChalkboardSE},
    {"_H_Cochin", kH_Cochin},
    {"_H_Courier", kH_Courier},
    {"_H_Futura", kH_Futura},
    {"_H_Helvetica", kH_Helvetica},
    {"_H_HelveticaNeue", kH_HelveticaNeue},
    {"_H_HelveticaNeueExtras", kH_HelveticaNeueExtras},
    {"_H_MarkerFeltThin", kH_MarkerFeltThin},
    {"_H_MarkerFeltWide", kH_MarkerFeltWide},
    {"_H_Noteworthy", kH_Noteworthy},
    {"_H_Palatino", kH_Palatino},
    {"_H_SnellRoundhand", kH_SnellRoundhand},
    {"_H__PO_Bodoni-Ornaments", kH_Bodoni_Ornaments},
    {"_H__PO_Bodoni72", kH_Bodoni72},
    {"_H__PO_Bodoni72-Book-SmallCaps", kH_Bodoni72_Book_SmallCaps},
    {"_H__PO_Bodoni72-OldStyle", kH_Bodoni72_OldStyle},
    {"_H__PO_BradleyHand-Bold", kH_BradleyHand_Bold},
    {"_H__PO_Didot", kH_Didot},
    {"_H__PO_GillSans", kH_GillSans},
    {"_H__PO_HoeflerText", kH_HoeflerText},
    {"_H__PO_Optima", kH_Optima},
    {"_H__PO_PartyLET", kH_PartyLET},
    {"_H__PO_ZapfDingbats", kH_ZapfDingbats},
    {"_PO_AcademyEngraved", kAcademyEngraved},
    {"_PO_Chalkduster", kChalkduster},
    {"_PO_Copperplate", kCopperplate},
    {"_PO_HiraginoMinchoProNW3", kHiraginoMinchoProNW3},
    {"_PO_HiraginoMinchoProNW6", kHiraginoMinchoProNW6},
    {"_PO_Papyrus", kPapyrus},
};
const CatalogueFile kBandB[] = {
    {"AcademyEngraved", kAcademyEngraved},
    {"AppleColorEmoji", kAppleColorEmoji_B},
    {"AppleGothic", kAppleGothic_B},
    {"AppleSDGothicNeoBold", kAppleSDGothicNeo_Bold},
    {"AppleSDGothicNeoMedium", kAppleSDGothicNeo_Medium},
    {"Arial", kArial},
    {"ArialBold", kArialBold},
    {"ArialBoldItalic", kArialBoldItalic},
    {"ArialHB", kArialHB},
    {"ArialHBBold", kArialHBBold},
    {"ArialItalic", kArialItalic},
    {"ArialRoundedMTBold", kArialRoundedMTBold},
    {"BanglaSangamMN", kBanglaSangamMN},
    {"Chalkduster", kChalkduster},
    {"Copperplate", kCopperplate},
    {"CourierNew", kCourierNew},
    {"CourierNewBold", kCourierNewBold},
    {"CourierNewBoldItalic", kCourierNewBoldItalic},
    {"CourierNewItalic", kCourierNewItalic},
    {"DB_LCD_Temp-Black", kDB_LCD_Temp_Black},
    {"DevanagariSangamMN", kDevanagariSangamMN},
    {"EuphemiaCAS", kEuphemiaCAS},
    {"Fallback", kFallback},
    {"GeezaPro", kGeezaPro},
    {"GeezaProBold", kGeezaProBold},
    {"Georgia", kGeorgia},
    {"GeorgiaBold", kGeorgiaBold},
    {"GeorgiaBoldItalic", kGeorgiaBoldItalic},
    {"GeorgiaItalic", kGeorgiaItalic},
    {"GujaratiSangamMN", kGujaratiSangamMN},
    {"GurmukhiMN", kGurmukhiMN},
    {"HKGPW3UI", kHKGPW3UI},
    {"HiraginoKakuGothicProNW3", kHiraginoKakuGothicProNW3},
    {"HiraginoKakuGothicProNW6", kHiraginoKakuGothicProNW6},
    {"HiraginoMinchoProNW3", kHiraginoMinchoProNW3},
    {"HiraginoMinchoProNW6", kHiraginoMinchoProNW6},
    {"Kailasa", kKailasa},
    {"KannadaSangamMN", kKannadaSangamMN},
    {"LastResort", kLastResort},
    {"LockClock", kLockClock},
    {"MalayalamSangamMN", kMalayalamSangamMN},
    {"OriyaSangamMN", kOriyaSangamMN},
    {"Papyrus", kPapyrus},
    {"PhoneKeyCaps", kPhoneKeyCaps},
    {"PhoneKeyCapsTwo", kPhoneKeyCapsTwo},
    {"PhonepadTwo", kPhonepadTwo},
    {"STFangsongCore", kSTFangsongCore},
    {"STHeiti-Light", kSTHeiti_Light_B},
    {"STHeiti-Medium", kSTHeiti_Medium_B},
    {"STKaitiCore", kSTKaitiCore},
    {"STSongCore", kSTSongCore},
    {"SinhalaSangamMN", kSinhalaSangamMN},
    {"TamilSangamMN", kTamilSangamMN},
    {"TeluguSangamMN", kTeluguSangamMN},
    {"Thonburi", kThonburi},
    {"ThonburiBold", kThonburiBold},
    {"TimesNewRoman", kTimesNewRoman},
    {"TimesNewRomanBold", kTimesNewRomanBold},
    {"TimesNewRomanBoldItalic", kTimesNewRomanBoldItalic},
    {"TimesNewRomanItalic", kTimesNewRomanItalic},
    {"TrebuchetMS", kTrebuchetMS},
    {"TrebuchetMSBold", kTrebuchetMSBold},
    {"TrebuchetMSBoldItalic", kTrebuchetMSBoldItalic},
    {"TrebuchetMSItalic", kTrebuchetMSItalic},
    {"Verdana", kVerdana},
    {"VerdanaBold", kVerdanaBold},
    {"VerdanaBoldItalic", kVerdanaBoldItalic},
    {"VerdanaItalic", kVerdanaItalic},
    {"Zapfino", kZapfino},
    {"_UH_AmericanTypewriter", kH_AmericanTypewriter},
    {"_UH_Baskerville", kH_Baskerville},
    {"_UH_Bodoni-Ornaments", kH_Bodoni_Ornaments},
    {"_UH_Bodoni72", kH_Bodoni72},
    {"_UH_Bodoni72-Book-SmallCaps", kH_Bodoni72_Book_SmallCaps},
    {"_UH_Bodoni72-OldStyle", kH_Bodoni72_OldStyle},
    {"_UH_BradleyHand-Bold", kH_BradleyHand_Bold},
    {"_UH_ChalkboardSE", kH_ChalkboardSE},
    {"_UH_Cochin", kH_Cochin},
    {"_UH_Courier", kH_Courier_C},
    {"_UH_Didot", kH_Didot},
    {"_UH_Futura", kH_Futura},
    {"_UH_GillSans", kH_GillSans},
    {"_UH_Helvetica", kH_Helvetica},
    {"_UH_HelveticaNeue", kH_HelveticaNeue},
    {"_UH_HelveticaNeueExtras", kH_HelveticaNeueExtras},
    {"_UH_HoeflerText", kH_HoeflerText},
    {"_UH_Marion", kH_Marion},
    {"_UH_MarkerFeltThin", kH_MarkerFeltThin},
    {"_UH_MarkerFeltWide", kH_MarkerFeltWide},
    {"_UH_Noteworthy", kH_Noteworthy},
    {"_UH_Optima", kH_Optima},
    {"_UH_Palatino", kH_Palatino},
    {"_UH_PartyLET", kH_PartyLET},
    {"_UH_SnellRoundhand", kH_SnellRoundhand},
    {"_UH_ZapfDingbats", kH_ZapfDingbats},
};
const CatalogueFile kBandC[] = {
    {"AcademyEngraved", kAcademyEngraved},
    {"AppleColorEmoji@2x", kAppleColorEmoji_B},
    {"AppleGothic", kAppleGothic_B},
    {"AppleSDGothicNeoBold", kAppleSDGothicNeo_Bold},
    {"AppleSDGothicNeoMedium", kAppleSDGothicNeo_Medium},
    {"Arial", kArial},
    {"ArialBold", kArialBold},
    {"ArialBoldItalic", kArialBoldItalic},
    {"ArialHB", kArialHB},
    {"ArialHBBold", kArialHBBold},
    {"ArialItalic", kArialItalic},
    {"ArialRoundedMTBold", kArialRoundedMTBold},
    {"BanglaSangamMN", kBanglaSangamMN},
    {"Chalkduster", kChalkduster},
    {"Copperplate", kCopperplate},
    {"CourierNew", kCourierNew},
    {"CourierNewBold", kCourierNewBold},
    {"CourierNewBoldItalic", kCourierNewBoldItalic},
    {"CourierNewItalic", kCourierNewItalic},
    {"DB_LCD_Temp-Black", kDB_LCD_Temp_Black},
    {"DevanagariSangamMN", kDevanagariSangamMN},
    {"EuphemiaCAS", kEuphemiaCAS},
    {"Fallback", kFallback},
    {"GeezaPro", kGeezaPro},
    {"GeezaProBold", kGeezaProBold},
    {"Georgia", kGeorgia},
    {"GeorgiaBold", kGeorgiaBold},
    {"GeorgiaBoldItalic", kGeorgiaBoldItalic},
    {"GeorgiaItalic", kGeorgiaItalic},
    {"GujaratiSangamMN", kGujaratiSangamMN},
    {"GurmukhiMN", kGurmukhiMN},
    {"HKGPW3UI", kHKGPW3UI},
    {"HiraginoKakuGothicProNW3", kHiraginoKakuGothicProNW3},
    {"HiraginoKakuGothicProNW6", kHiraginoKakuGothicProNW6},
    {"HiraginoMinchoProNW3", kHiraginoMinchoProNW3},
    {"HiraginoMinchoProNW6", kHiraginoMinchoProNW6},
    {"Kailasa", kKailasa},
    {"KannadaSangamMN", kKannadaSangamMN},
    {"LastResort", kLastResort},
    {"LockClock", kLockClock},
    {"MalayalamSangamMN", kMalayalamSangamMN},
    {"OriyaSangamMN", kOriyaSangamMN},
    {"Papyrus", kPapyrus},
    {"PhoneKeyCaps", kPhoneKeyCaps},
    {"PhoneKeyCapsTwo", kPhoneKeyCapsTwo},
    {"PhonepadTwo", kPhonepadTwo},
    {"STHeiti-Light", kSTHeiti_Light_B},
    {"STHeiti-Medium", kSTHeiti_Medium_B},
    {"SinhalaSangamMN", kSinhalaSangamMN},
    {"Symbol", kSymbol},
    {"TamilSangamMN", kTamilSangamMN},
    {"TeluguSangamMN", kTeluguSangamMN},
    {"Thonburi", kThonburi},
    {"ThonburiBold", kThonburiBold},
    {"TimesNewRoman", kTimesNewRoman},
    {"TimesNewRomanBold", kTimesNewRomanBold},
    {"TimesNewRomanBoldItalic", kTimesNewRomanBoldItalic},
    {"TimesNewRomanItalic", kTimesNewRomanItalic},
    {"TrebuchetMS", kTrebuchetMS},
    {"TrebuchetMSBold", kTrebuchetMSBold},
    {"TrebuchetMSBoldItalic", kTrebuchetMSBoldItalic},
    {"TrebuchetMSItalic", kTrebuchetMSItalic},
    {"Verdana", kVerdana},
    {"VerdanaBold", kVerdanaBold},
    {"VerdanaBoldItalic", kVerdanaBoldItalic},
    {"VerdanaItalic", kVerdanaItalic},
    {"Zapfino", kZapfino},
    {"_H_AmericanTypewriter", kH_AmericanTypewriter},
    {"_H_Avenir", kH_Avenir},
    {"_H_AvenirNext", kH_AvenirNext},
    {"_H_AvenirNextCondensed", kH_AvenirNextCondensed},
    {"_H_Baskerville", kH_Baskerville},
    {"_H_Bodoni-Ornaments", kH_Bodoni_Ornaments},
    {"_H_Bodoni72", kH_Bodoni72},
    {"_H_Bodoni72-Book-SmallCaps", kH_Bodoni72_Book_SmallCaps},
    {"_H_Bodoni72-OldStyle", kH_Bodoni72_OldStyle},
    {"_H_BradleyHand-Bold", kH_BradleyHand_Bold},
    {"_H_ChalkboardSE", kH_ChalkboardSE},
    {"_H_Cochin", kH_Cochin},
    {"_H_Courier", kH_Courier_C},
    {"_H_Didot", kH_Didot},
    {"_H_Futura", kH_Futura},
    {"_H_GillSans", kH_GillSans},
    {"_H_Helvetica", kH_Helvetica},
    {"_H_HelveticaNeue", kH_HelveticaNeue_C},
    {"_H_HelveticaNeueExtras", kH_HelveticaNeueExtras},
    {"_H_HoeflerText", kH_HoeflerText},
    {"_H_Marion", kH_Marion},
    {"_H_MarkerFeltThin", kH_MarkerFeltThin},
    {"_H_MarkerFeltWide", kH_MarkerFeltWide},
    {"_H_Noteworthy", kH_Noteworthy},
    {"_H_Optima", kH_Optima},
    {"_H_Palatino", kH_Palatino},
    {"_H_PartyLET", kH_PartyLET},
    {"_H_SnellRoundhand", kH_SnellRoundhand},
    {"_H_ZapfDingbats", kH_ZapfDingbats},
};
const CatalogueFile kBandD[] = {
    {"AcademyEngraved", kAcademyEngraved},
    {"AlNile", kAlNile},
    {"AppleColorEmoji@2x", kAppleColorEmoji_B},
    {"AppleGothic", kAppleGothic_B},
    {"AppleSDGothicNeo-Light", kAppleSDGothicNeo_Light},
    {"AppleSDGothicNeo-Regular", kAppleSDGothicNeo_Regular},
    {"AppleSDGothicNeo-SemiBold", kAppleSDGothicNeo_SemiBold},
    {"AppleSDGothicNeo-Thin", kAppleSDGothicNeo_Thin},
    {"AppleSDGothicNeoBold", kAppleSDGothicNeo_Bold},
    {"AppleSDGothicNeoMedium", kAppleSDGothicNeo_Medium},
    {"Arial", kArial},
    {"ArialBold", kArialBold},
    {"ArialBoldItalic", kArialBoldItalic},
    {"ArialHB", kArialHB_D},
    {"ArialItalic", kArialItalic},
    {"ArialRoundedMTBold", kArialRoundedMTBold},
    {"BanglaSangamMN", kBanglaSangamMN},
    {"Chalkduster", kChalkduster},
    {"Copperplate", kCopperplate},
    {"CourierNew", kCourierNew},
    {"CourierNewBold", kCourierNewBold},
    {"CourierNewBoldItalic", kCourierNewBoldItalic},
    {"CourierNewItalic", kCourierNewItalic},
    {"DB_LCD_Temp-Black", kDB_LCD_Temp_Black},
    {"DINAlternate-bold", kDINAlternate_bold},
    {"DINCondensed-bold", kDINCondensed_bold},
    {"Damascus", kDamascus},
    {"DevanagariSangamMN", kDevanagariSangamMN},
    {"EuphemiaCAS", kEuphemiaCAS},
    {"Fallback", kFallback},
    {"Farah", kFarah},
    {"GeezaPro", kGeezaPro},
    {"GeezaProBold", kGeezaProBold},
    {"GeezaProLight", kGeezaProLight},
    {"Georgia", kGeorgia},
    {"GeorgiaBold", kGeorgiaBold},
    {"GeorgiaBoldItalic", kGeorgiaBoldItalic},
    {"GeorgiaItalic", kGeorgiaItalic},
    {"GujaratiSangamMN", kGujaratiSangamMN},
    {"GurmukhiMN", kGurmukhiMN},
    {"HKGPW3UI", kHKGPW3UI},
    {"HiraginoKakuGothicW1", kHiraginoKakuGothicW1},
    {"HiraginoKakuGothicW2", kHiraginoKakuGothicW2},
    {"HiraginoKakuGothicW3", kHiraginoKakuGothicProNW3},
    {"HiraginoKakuGothicW6", kHiraginoKakuGothicProNW6},
    {"HiraginoMinchoProNW3", kHiraginoMinchoProNW3},
    {"HiraginoMinchoProNW6", kHiraginoMinchoProNW6},
    {"IowanOldStyle", kIowanOldStyle},
    {"Kailasa", kKailasa},
    {"KannadaSangamMN", kKannadaSangamMN},
    {"Keycaps", kKeycaps},
    {"KeycapsPad", kKeycapsPad},
    {"LastResort", kLastResort},
    {"LockClock", kLockClock},
    {"MalayalamSangamMN", kMalayalamSangamMN},
    {"Mishafi", kMishafi},
    {"OriyaSangamMN", kOriyaSangamMN},
    {"Papyrus", kPapyrus},
    {"PhoneKeyCaps", kPhoneKeyCaps},
    {"PhoneKeyCapsThree", kPhoneKeyCapsThree},
    {"PhoneKeyCapsTwo", kPhoneKeyCapsTwo},
    {"PhonepadTwo", kPhonepadTwo},
    {"STHeiti-Light", kSTHeiti_Light_D},
    {"STHeiti-Medium", kSTHeiti_Medium_D},
    {"STHeiti-Thin", kSTHeiti_Thin},
    {"STHeiti-UltraLight", kSTHeiti_UltraLight},
    {"Savoye", kSavoye},
    {"SinhalaSangamMN", kSinhalaSangamMN},
    {"SukhumvitSetUI", kSukhumvitSetUI},
    {"SuperClarendon", kSuperClarendon},
    {"Symbol", kSymbol},
    {"TamilSangamMN", kTamilSangamMN},
    {"TeluguSangamMN", kTeluguSangamMN},
    {"Thonburi", kThonburi_D},
    {"TimesNewRoman", kTimesNewRoman},
    {"TimesNewRomanBold", kTimesNewRomanBold},
    {"TimesNewRomanBoldItalic", kTimesNewRomanBoldItalic},
    {"TimesNewRomanItalic", kTimesNewRomanItalic},
    {"TrebuchetMS", kTrebuchetMS},
    {"TrebuchetMSBold", kTrebuchetMSBold},
    {"TrebuchetMSBoldItalic", kTrebuchetMSBoldItalic},
    {"TrebuchetMSItalic", kTrebuchetMSItalic},
    {"Verdana", kVerdana},
    {"VerdanaBold", kVerdanaBold},
    {"VerdanaBoldItalic", kVerdanaBoldItalic},
    {"VerdanaItalic", kVerdanaItalic},
    {"Zapfino", kZapfino},
    {"_H_AmericanTypewriter", kH_AmericanTypewriter},
    {"_H_Avenir", kH_Avenir},
    {"_H_AvenirNext", kH_AvenirNext},
    {"_H_AvenirNextCondensed", kH_AvenirNextCondensed},
    {"_H_Baskerville", kH_Baskerville},
    {"_H_Bodoni-Ornaments", kH_Bodoni_Ornaments},
    {"_H_Bodoni72", kH_Bodoni72},
    {"_H_Bodoni72-Book-SmallCaps", kH_Bodoni72_Book_SmallCaps},
    {"_H_Bodoni72-OldStyle", kH_Bodoni72_OldStyle},
    {"_H_BradleyHand-Bold", kH_BradleyHand_Bold},
    {"_H_ChalkboardSE", kH_ChalkboardSE},
    {"_H_Cochin", kH_Cochin},
    {"_H_Courier", kH_Courier_C},
    {"_H_Didot", kH_Didot},
    {"_H_Futura", kH_Futura},
    {"_H_GillSans", kH_GillSans},
    {"_H_Helvetica", kH_Helvetica},
    {"_H_HelveticaNeue", kH_HelveticaNeue_D},
    {"_H_HelveticaNeueExtras", kH_HelveticaNeueExtras_D},
    {"_H_HelveticaNeueInterface", kH_HelveticaNeueInterface},
    {"_H_HelveticaNeueLights", kH_HelveticaNeueLights},
    {"_H_HoeflerText", kH_HoeflerText},
    {"_H_Marion", kH_Marion},
    {"_H_MarkerFeltThin", kH_MarkerFeltThin},
    {"_H_MarkerFeltWide", kH_MarkerFeltWide},
    {"_H_Menlo", kH_Menlo},
    {"_H_Noteworthy", kH_Noteworthy},
    {"_H_Optima", kH_Optima},
    {"_H_Palatino", kH_Palatino},
    {"_H_PartyLET", kH_PartyLET},
    {"_H_SnellRoundhand", kH_SnellRoundhand},
    {"_H_ZapfDingbats", kH_ZapfDingbats},
};
const CatalogueFile kBandE[] = {
    {"AcademyEngraved", kAcademyEngraved},
    {"AlNile", kAlNile},
    {"AppleColorEmoji@2x", kAppleColorEmoji_B},
    {"AppleGothic", kAppleGothic_B},
    {"AppleSDGothicNeo-Bold", kAppleSDGothicNeo_Bold},
    {"AppleSDGothicNeo-Light", kAppleSDGothicNeo_Light},
    {"AppleSDGothicNeo-Medium", kAppleSDGothicNeo_Medium},
    {"AppleSDGothicNeo-Regular", kAppleSDGothicNeo_Regular},
    {"AppleSDGothicNeo-SemiBold", kAppleSDGothicNeo_SemiBold},
    {"AppleSDGothicNeo-Thin", kAppleSDGothicNeo_Thin},
    {"AppleSDGothicNeo-UltraLight", kAppleSDGothicNeo_UltraLight},
    {"Arial", kArial},
    {"ArialBold", kArialBold},
    {"ArialBoldItalic", kArialBoldItalic},
    {"ArialHB", kArialHB_D},
    {"ArialItalic", kArialItalic},
    {"ArialRoundedMTBold", kArialRoundedMTBold},
    {"BanglaSangamMN", kBanglaSangamMN},
    {"Chalkduster", kChalkduster},
    {"Copperplate", kCopperplate},
    {"CourierNew", kCourierNew},
    {"CourierNewBold", kCourierNewBold},
    {"CourierNewBoldItalic", kCourierNewBoldItalic},
    {"CourierNewItalic", kCourierNewItalic},
    {"DB_LCD_Temp-Black", kDB_LCD_Temp_Black},
    {"DINAlternate-bold", kDINAlternate_bold},
    {"DINCondensed-bold", kDINCondensed_bold},
    {"Damascus", kDamascus},
    {"DevanagariSangamMN", kDevanagariSangamMN},
    {"EuphemiaCAS", kEuphemiaCAS},
    {"Fallback", kFallback},
    {"Farah", kFarah},
    {"GeezaPro", kGeezaPro},
    {"GeezaProBold", kGeezaProBold},
    {"GeezaProLight", kGeezaProLight},
    {"Georgia", kGeorgia},
    {"GeorgiaBold", kGeorgiaBold},
    {"GeorgiaBoldItalic", kGeorgiaBoldItalic},
    {"GeorgiaItalic", kGeorgiaItalic},
    {"GujaratiSangamMN", kGujaratiSangamMN},
    {"GurmukhiMN", kGurmukhiMN},
    {"HKGPW3UI", kHKGPW3UI},
    {"HiraginoKakuGothicW1", kHiraginoKakuGothicW1},
    {"HiraginoKakuGothicW2", kHiraginoKakuGothicW2},
    {"HiraginoKakuGothicW3", kHiraginoKakuGothicProNW3},
    {"HiraginoKakuGothicW6", kHiraginoKakuGothicProNW6},
    {"HiraginoMinchoProNW3", kHiraginoMinchoProNW3},
    {"HiraginoMinchoProNW6", kHiraginoMinchoProNW6},
    {"IowanOldStyle", kIowanOldStyle},
    {"Kailasa", kKailasa},
    {"KannadaSangamMN", kKannadaSangamMN},
    {"Keycaps", kKeycaps_E},
    {"KeycapsPad", kKeycapsPad},
    {"KhmerSangamMN", kKhmerSangamMN},
    {"Kohinoor", kKohinoor},
    {"LaoSangamMN", kLaoSangamMN},
    {"LastResort", kLastResort},
    {"LockClock", kLockClock},
    {"MalayalamSangamMN", kMalayalamSangamMN},
    {"Mishafi", kMishafi},
    {"OriyaSangamMN", kOriyaSangamMN},
    {"Papyrus", kPapyrus},
    {"PhoneKeyCaps", kPhoneKeyCaps},
    {"PhoneKeyCapsThree", kPhoneKeyCapsThree},
    {"PhoneKeyCapsTwo", kPhoneKeyCapsTwo},
    {"PhonepadTwo", kPhonepadTwo},
    {"STHeiti-Light", kSTHeiti_Light_E},
    {"STHeiti-Medium", kSTHeiti_Medium_E},
    {"STHeiti-Thin", kSTHeiti_Thin},
    {"STHeiti-UltraLight", kSTHeiti_UltraLight},
    {"Savoye", kSavoye},
    {"SinhalaSangamMN", kSinhalaSangamMN},
    {"SukhumvitSetUI", kSukhumvitSetUI},
    {"SuperClarendon", kSuperClarendon},
    {"Symbol", kSymbol},
    {"TamilSangamMN", kTamilSangamMN},
    {"TeluguSangamMN", kTeluguSangamMN},
    {"Thonburi", kThonburi_D},
    {"TimesNewRoman", kTimesNewRoman},
    {"TimesNewRomanBold", kTimesNewRomanBold},
    {"TimesNewRomanBoldItalic", kTimesNewRomanBoldItalic},
    {"TimesNewRomanItalic", kTimesNewRomanItalic},
    {"TrebuchetMS", kTrebuchetMS},
    {"TrebuchetMSBold", kTrebuchetMSBold},
    {"TrebuchetMSBoldItalic", kTrebuchetMSBoldItalic},
    {"TrebuchetMSItalic", kTrebuchetMSItalic},
    {"Verdana", kVerdana},
    {"VerdanaBold", kVerdanaBold},
    {"VerdanaBoldItalic", kVerdanaBoldItalic},
    {"VerdanaItalic", kVerdanaItalic},
    {"Zapfino", kZapfino},
    {"_H_AmericanTypewriter", kH_AmericanTypewriter},
    {"_H_Avenir", kH_Avenir},
    {"_H_AvenirNext", kH_AvenirNext},
    {"_H_AvenirNextCondensed", kH_AvenirNextCondensed},
    {"_H_Baskerville", kH_Baskerville},
    {"_H_Bodoni-Ornaments", kH_Bodoni_Ornaments},
    {"_H_Bodoni72", kH_Bodoni72},
    {"_H_Bodoni72-Book-SmallCaps", kH_Bodoni72_Book_SmallCaps},
    {"_H_Bodoni72-OldStyle", kH_Bodoni72_OldStyle},
    {"_H_BradleyHand-Bold", kH_BradleyHand_Bold},
    {"_H_ChalkboardSE", kH_ChalkboardSE},
    {"_H_Cochin", kH_Cochin},
    {"_H_Courier", kH_Courier_C},
    {"_H_Didot", kH_Didot},
    {"_H_Futura", kH_Futura},
    {"_H_GillSans", kH_GillSans},
    {"_H_Helvetica", kH_Helvetica},
    {"_H_HelveticaNeue", kH_HelveticaNeue_E},
    {"_H_HelveticaNeueExtras", kH_HelveticaNeueExtras_E},
    {"_H_HelveticaNeueInterface", kH_HelveticaNeueInterface_E},
    {"_H_HelveticaNeueLights", kH_HelveticaNeueLights_E},
    {"_H_HoeflerText", kH_HoeflerText},
    {"_H_Marion", kH_Marion},
    {"_H_MarkerFeltThin", kH_MarkerFeltThin},
    {"_H_MarkerFeltWide", kH_MarkerFeltWide},
    {"_H_Menlo", kH_Menlo},
    {"_H_Noteworthy", kH_Noteworthy},
    {"_H_Optima", kH_Optima},
    {"_H_Palatino", kH_Palatino},
    {"_H_PartyLET", kH_PartyLET},
    {"_H_SnellRoundhand", kH_SnellRoundhand},
    {"_H_ZapfDingbats", kH_ZapfDingbats},
};

// The first band whose range holds the running version; none below "4.2".
std::span<const CatalogueFile> ChooseBand()
{
    using namespace apple;
    if (IsSystemAtLeast(kSystemAtLeast4_2) && !IsSystemAtLeast(kSystemAtLeast5_0))
        return kBandA;
    if (IsSystemAtLeast(kSystemAtLeast5_0) && !IsSystemAtLeast(kSystemAtLeast6_0))
        return kBandB;
    if (IsSystemAtLeast(kSystemAtLeast6_0) && !IsSystemAtLeast(kSystemAtLeast7_0))
        return kBandC;
    if (IsSystemAtLeast(kSystemAtLeast7_0) && !IsSystemAtLeast(kSystemAtLeast8_0))
        return kBandD;
    if (IsSystemAtLeast(kSystemAtLeast8_0))
        return kBandE;
    return {};
}
} // namespace SystemFontCatalogueRows
