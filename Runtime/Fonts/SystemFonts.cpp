// The system font lookup.
#include "Runtime/Fonts/SystemFonts.h"
#include <set>
#include "Platform/Apple/FontFolders.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/SystemFontCatalogue.h"

static std::vector<EngineString> s_SystemFontFolders;
static std::vector<EngineString> s_FallbackFontNames;
// Made by the first build, destroyed at clean-up.
static SystemFontNameTable* s_SystemFontNameTable = nullptr;

const std::vector<EngineString>& GetFallbackFontNames()
{
    if (s_FallbackFontNames.empty())
        s_FallbackFontNames = {"Arial",
                               "Arial Unicode MS",
                               "Microsoft Sans Serif",
                               "Microsoft YaHei",
                               "Gulim",
                               "MS Gothic",
                               "Hiragino Kaku Gothic ProN",
                               "Heiti TC",
                               "AppleGothic",
                               ".LastResort",
                               "LastResort"};
    return s_FallbackFontNames;
}

const std::vector<EngineString>& GetSystemFontFolders()
{
    return s_SystemFontFolders;
}

void ScanSystemFontFiles(std::vector<EngineString>& paths)
{
    paths.clear();
    s_SystemFontFolders.clear();
    for (std::string& folder : apple::GetSystemFontFolders())
        s_SystemFontFolders.push_back(std::move(folder));
    for (const EngineString& folder : s_SystemFontFolders)
    {
        std::set<EngineString> entries;
        if (!GetFolderContentsAtPath(folder, entries))
            continue;
        for (const EngineString& path : entries)
        {
            const EngineString extension = ToLower(GetPathNameExtension(path));
            if (extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont")
                paths.push_back(path);
        }
    }
}

bool GetFontFaceInfo(const EngineString& path, SInt32 faceIndex, EngineString& familyName,
                     EngineString& styleName, UInt32& styleFlags, UInt32& faceFlags, SInt32& faceCount)
{
    const EngineString baseName = DeletePathNameExtension(GetLastPathNameComponent(path));
    bool faceFound = false;
    if (LookupSystemFontCatalogue(baseName, faceIndex, faceCount, faceFound, familyName, styleName, styleFlags,
                                  faceFlags))
        return faceFound;

    FT_Face face = nullptr;
    if (FT_New_Face(GetFreeTypeLibrary(), path.c_str(), faceIndex, &face) != 0 || face == nullptr)
        return false;
    // FT_Long is 64-bit here; a real count fits in 32 bits, saturate the rest.
    const FT_Long faces = face->num_faces;
    faceCount = faces < 0 ? 0 : faces > 0x7fffffff ? 0x7fffffff : static_cast<SInt32>(faces);
    bool named = false;
    if (face->family_name != nullptr)
    {
        familyName = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = static_cast<UInt32>(face->style_flags);
        faceFlags = static_cast<UInt32>(face->face_flags);
        named = true;
    }
    FT_Done_Face(face);
    return named;
}

// The style name that lets a face take over a key another face holds.
static const char* CanonicalStyleName(UInt32 style)
{
    static const char* const kNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return kNames[style & 3];
}

void BuildSystemFontNameTable()
{
    if (s_SystemFontNameTable != nullptr)
        return;
    s_SystemFontNameTable = VELMO_NEW(SystemFontNameTable, kMemFont)();
    SystemFontNameTable& table = *s_SystemFontNameTable;
    std::vector<EngineString> paths;
    ScanSystemFontFiles(paths);
    for (const EngineString& path : paths)
    {
        SInt32 faceCount = 1;
        for (SInt32 j = 0; j < faceCount; ++j)
        {
            EngineString family, styleName;
            UInt32 styleFlags = 0, faceFlags = 0;
            if (!GetFontFaceInfo(path, j, family, styleName, styleFlags, faceFlags, faceCount) ||
                (faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            const UInt32 style = ((styleFlags & FT_STYLE_FLAG_BOLD) != 0 ? 1 : 0) |
                              ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0 ? 2 : 0);
            const FontFaceKey key(family, style);
            const auto found = table.find(key);
            if (found == table.end())
                table.emplace(key, std::make_pair(path, j));
            else if (found->second.first == path && found->second.second == j)
                continue;
            else if (styleName == CanonicalStyleName(style))
                found->second = std::make_pair(path, j);
        }
    }
}

const SystemFontNameTable* GetSystemFontNameTable()
{
    return s_SystemFontNameTable;
}

FT_Face FindFontFace(FontFaceTable& faceTable, const FontFaceKey& key, const FallbackFontList& fallbackFonts)
{
    const auto own = faceTable.find(key);
    if (own != faceTable.end())
        return own->second;
    for (const PPtr<Font>& reference : fallbackFonts)
    {
        Font* fallback = reference;
        if (fallback == nullptr)
            continue;
        const FontFaceTable& theirs = fallback->GetFaceTable();
        const auto found = theirs.find(key);
        if (found != theirs.end())
            return found->second;
    }
    BuildSystemFontNameTable();
    const auto installed = s_SystemFontNameTable->find(key);
    if (installed == s_SystemFontNameTable->end() || installed->second.first.empty())
        return nullptr;
    // The entry is made first, so a failed open is remembered as null.
    FT_Face& face = faceTable[key];
    face = nullptr;
    if (FT_New_Face(GetFreeTypeLibrary(), installed->second.first.c_str(), installed->second.second, &face) != 0)
        face = nullptr;
    return face;
}

static bool MapsCharacter(FT_Face face, UInt32 character)
{
    return face != nullptr && FT_Get_Char_Index(face, character) != 0;
}

FT_Face FindFontFaceWithCharacter(FontFaceTable& faceTable, const FontFaceKey& key,
                                  const FallbackFontList& fallbackFonts, UInt32 character)
{
    FT_Face face = FindFontFace(faceTable, key, fallbackFonts);
    if (MapsCharacter(face, character))
        return face;
    if (key.style == 0)
        return nullptr;
    face = FindFontFace(faceTable, FontFaceKey(key.name, 0), fallbackFonts);
    return MapsCharacter(face, character) ? face : nullptr;
}

// Takes the first " Bold" and then the first " Italic" out of the name as
// style bits.
static FontFaceKey StripStyleWords(const EngineString& name, UInt32 style)
{
    EngineString stripped = name;
    size_t at = stripped.find(" Bold");
    if (at != EngineString::npos)
    {
        stripped.erase(at, 5);
        style |= 1;
    }
    at = stripped.find(" Italic");
    if (at != EngineString::npos)
    {
        stripped.erase(at, 7);
        style |= 2;
    }
    return FontFaceKey(stripped, style);
}

FT_Face ResolveFontFace(FontFaceTable& faceTable, const std::vector<EngineString>& names,
                        const FallbackFontList& fallbackFonts, UInt32 style, UInt32 character)
{
    for (const EngineString& name : names)
    {
        if (FT_Face face = FindFontFaceWithCharacter(faceTable, FontFaceKey(name, style), fallbackFonts, character))
            return face;
        if (FT_Face face = FindFontFaceWithCharacter(faceTable, StripStyleWords(name, style), fallbackFonts, character))
            return face;
    }
    for (const EngineString& name : GetFallbackFontNames())
        if (FT_Face face = FindFontFaceWithCharacter(faceTable, FontFaceKey(name, style), fallbackFonts, character))
            return face;
    return nullptr;
}

void CreateSystemFontContainers()
{
    s_SystemFontFolders.clear();
    s_FallbackFontNames.clear();
    ClearSystemFontCatalogue();
}

void DestroySystemFontContainers()
{
    VELMO_DELETE(s_SystemFontNameTable, kMemFont);
    s_SystemFontNameTable = nullptr;
    ClearSystemFontCatalogue();
    std::vector<EngineString>().swap(s_SystemFontFolders);
    std::vector<EngineString>().swap(s_FallbackFontNames);
}
