#pragma once
// The layout tests' static font, made from code: size 10, line spacing 12,
// ascent 8, and glyphs with known boxes and advances ('W' stored turned).
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"

namespace imguitest
{
// Size 10, line spacing 12, ascent 8; every character from the blank to
// last 7 pixels wide, its box 6 x 8.
inline void SetMonospaceGlyphs(Font& font, UInt32 last)
{
    font.SetFontSize(10);
    font.SetLineSpacing(12.0f);
    font.SetAscent(8.0f);
    dynamic_array<CharacterInfo> entries(kMemFont);
    for (UInt32 code = ' '; code <= last; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
        info.vert = Rectf(0.0f, 0.0f, 6.0f, -8.0f);
        info.width = 7.0f;
        entries.push_back(info);
    }
    font.SetCharacterInfo(entries);
}

class StaticFontTest : public fonttest::FontTest
{
protected:
    Font& StaticFont()
    {
        Font& font = MakeFont();
        font.SetFontSize(10);
        font.SetLineSpacing(12.0f);
        font.SetAscent(8.0f);
        font.AddCharacterInfoEntry(Rectf(0.1f, 0.2f, 0.3f, 0.4f), Rectf(1, -1, 5, -8), 7.0f, 'a', false, 0, 0);
        font.AddCharacterInfoEntry(Rectf(0.5f, 0.5f, 0.25f, 0.25f), Rectf(0, -2, 4, -7), 6.0f, 'b', false, 0, 0);
        font.AddCharacterInfoEntry(Rectf(0.0f, 0.0f, 0.5f, 0.5f), Rectf(0, 0, 11, -9), 11.0f, 'W', true, 0, 0);
        font.AddCharacterInfoEntry(Rectf(), Rectf(0.4f, -0.6f, 2.5f, -3.4f), 4.6f, 'r', false, 0, 0);
        font.AddCharacterInfoEntry(Rectf(), Rectf(), 3.0f, ' ', false, 0, 0);
        return font;
    }
};
} // namespace imguitest
