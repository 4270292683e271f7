// Stand-in bodies until the system-font lookup lands: only the font's own
// faces and those of its fallback fonts are searched.
#include "Runtime/Fonts/Font.h"

void CreateSystemFontContainers() {}
void DestroySystemFontContainers() {}

FT_Face ResolveFontFace(FontFaceTable& faces, const std::vector<EngineString>& names,
                        const dynamic_array<PPtr<Font>>& fallbackFonts, UInt32 style, UInt32 character)
{
    for (const EngineString& name : names)
    {
        const FontFaceKey key(name, style);
        auto found = faces.find(key);
        if (found != faces.end() && found->second != nullptr && FT_Get_Char_Index(found->second, character) != 0)
            return found->second;
        for (const PPtr<Font>& fallback : fallbackFonts)
            if (Font* font = fallback)
            {
                auto other = font->GetFaceTable().find(key);
                if (other != font->GetFaceTable().end() && other->second != nullptr &&
                    FT_Get_Char_Index(other->second, character) != 0)
                    return other->second;
            }
    }
    return nullptr;
}
