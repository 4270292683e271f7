// Font files in content descriptions: the bytes are taken as they are (the
// engine's FreeType glue reads them at load); only the file's signature is
// checked, so a wrong path fails at build time rather than in the player.
#include "Tools/ContentBuilder/Internal/ContentFonts.h"
#include <cstring>
#include "Runtime/Fonts/Font.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Internal/ContentTextAssets.h"

namespace
{
// TrueType (1.0 and "true"), OpenType with outlines ("OTTO"), collections ("ttcf").
bool HasFontSignature(const EngineString& bytes)
{
    static const char kSignatures[][4] = {{0, 1, 0, 0}, {'t', 'r', 'u', 'e'}, {'O', 'T', 'T', 'O'}, {'t', 't', 'c', 'f'}};
    if (bytes.size() < 4)
        return false;
    for (const char* signature : kSignatures)
        if (std::memcmp(bytes.data(), signature, 4) == 0)
            return true;
    return false;
}
} // namespace

bool IsContentFontFileKey(const char* key)
{
    return std::strcmp(key, "fontFile") == 0;
}

void ApplyContentFontFile(Object& object, const rapidjson::Value& value, const EngineString& where,
                          std::vector<EngineString>& errors)
{
    Font* font = dynamic_cast<Font*>(&object);
    if (font == nullptr)
    {
        errors.push_back(where + ": \"fontFile\" belongs to a Font");
        return;
    }
    EngineString bytes, path;
    if (!ReadContentSourceFile(value, "fontFile", "the font file", where, errors, bytes, path))
        return;
    if (!HasFontSignature(bytes))
    {
        errors.push_back(where + ": \"" + path + "\" is not a TrueType or OpenType file");
        return;
    }
    dynamic_array<char> data(kMemFont);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    font->SetFontData(data);
}
