// The system font catalogue: its fill and lookup, then its band rule over the rows (SystemFontCatalogueRows.def).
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
#define FONT_FACES(name) const SystemFontFaceInfo k##name[] = {
#define FONT_FACE(family, style, styleFlags, faceFlags) {family, style, styleFlags, faceFlags},
#define FONT_BAND(letter) const CatalogueFile kBand##letter[] = {
#define FONT_FILE(baseName, faces) {baseName, k##faces},
#define FONT_END };
#include "Runtime/Fonts/SystemFontCatalogueRows.def"
#undef FONT_FACES
#undef FONT_FACE
#undef FONT_BAND
#undef FONT_FILE
#undef FONT_END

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
