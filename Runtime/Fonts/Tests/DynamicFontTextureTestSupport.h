#pragma once
// Test support of the dynamic font texture: the modules' classes (once per
// process), dynamic fonts over fresh textures, destroyed after the test.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <vector>
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace fonttexturetest
{
inline void DeclareFontTextureTestModules()
{
    DeclareTexturesClasses();
    DeclareFontsClasses();
}
inline void EnsureFontTextureRuntime() { scenetest::EnsureModuleRuntime<&DeclareFontTextureTestModules>(); }

inline const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

inline dynamic_array<UInt8> ReadFontFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    dynamic_array<UInt8> data(kMemFont);
    data.assign(reinterpret_cast<const UInt8*>(bytes.data()),
                reinterpret_cast<const UInt8*>(bytes.data()) + bytes.size());
    return data;
}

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
        font.SetFontData(ReadFontFile(path));
        font.PostLoad(1);
        return font;
    }

    Texture2D* m_Texture = nullptr;
};
} // namespace fonttexturetest
