#pragma once
// Test support of the dynamic font texture: the font tests' start of the
// classes, dynamic fonts over fresh textures, destroyed after the test.
#include <gtest/gtest.h>
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace fonttexturetest
{
// One start of the classes for every test of the executable.
inline void EnsureFontTextureRuntime() { fonttest::EnsureFontsRuntime(); }

// Fonts and textures made by a test.
class FontTextureObjects : public texturetest::TextureObjects
{
public:
    // A dynamic font over a fresh texture. Without data every glyph it is
    // asked for has no pixels and no advance, and takes a box of spacing plus
    // twice the padding on each side.
    Font& MakeFont(int fontSize, int spacing = 1, int padding = 0)
    {
        Font& font = Make<Font>();
        font.SetConvertCase(kDynamicFontConvertCase);
        font.SetFontSize(fontSize);
        font.SetCharacterSpacing(spacing);
        font.SetCharacterPadding(padding);
        m_Texture = &Make<Texture2D>();
        font.SetTexture(m_Texture);
        return font;
    }
    // The same over a font file, post-loaded as after a file read (faces opened, texture reset).
    Font& MakeFontWithData(const char* path, int fontSize, int spacing = 1, int padding = 0)
    {
        Font& font = MakeFont(fontSize, spacing, padding);
        font.SetFontData(fonttest::ReadFile(path));
        font.PostLoad(1);
        return font;
    }

    Texture2D* m_Texture = nullptr;
};
} // namespace fonttexturetest
