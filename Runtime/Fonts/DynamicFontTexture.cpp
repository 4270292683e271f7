// Stand-in bodies until the dynamic texture lands: no glyph is ever added.
#include "Runtime/Fonts/Font.h"

void ApplyFormatChange(std::vector<FormatEntry>& stack, const FormatChange& change) {}

bool Font::CacheFontForText(const UInt16* text, int length, int size, UInt32 style,
                            const std::vector<FormatChange>& changes)
{
    return !IsDynamic();
}
bool Font::ResetCachedTexture()
{
    if (IsDynamic())
    {
        m_CharacterRects.clear();
        RebuildCharacterLookup();
    }
    return true;
}
bool Font::AddCharacterToTexture(UInt32 code, int size, UInt32 style) { return false; }
void Font::GrowTexture(int largestSize) {}
bool Font::IsRectFree(SInt32 x, SInt32 y, SInt32 width, SInt32 height) const { return false; }
void Font::ResetPacking() {}
void Font::CombineWithCharactersUsedThisFrame(const UInt16* text, int length, dynamic_array<UInt16>& outText,
                                              dynamic_array<SInt32>& outSizes, dynamic_array<SInt32>& outStyles) const
{
}
